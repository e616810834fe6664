// The exception family of the class library: every failure is an exception carrying its message.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/Translate.h"

class Exception : public std::exception {
public:
    // Error: the system's error number behind the failure, 0 when there is none. It travels
    // beside the message, which stays the class library's own text.
    explicit Exception(std::string Message, int Error = 0) : FMessage(std::move(Message)), FError(Error) {}
    const std::string& Message() const noexcept { return FMessage; }
    int Error() const noexcept { return FError; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
    int FError;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception(Tr("Out of memory")) {}
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EFilerError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

class EWriteError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// The new file is in place, but its folder could not be synced: the new name may not survive a
// crash.
class EFolderSyncError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// The class library's message texts; %s stands for a path or a name.
namespace Msg {
inline constexpr const char* ReadError = TrNoop("Stream read error");
inline constexpr const char* WriteError = TrNoop("Stream write error");
inline constexpr const char* FOpenError = TrNoop("Cannot open file %s");
inline constexpr const char* FCreateError = TrNoop("Cannot create file %s");
inline constexpr const char* FolderSyncError = TrNoop("%s was written, but its folder could not be synced");
}  // namespace Msg

// Replaces the first "%s" of Pattern, in the user's language, with Arg (the only format the
// classic messages use).
std::string Format(const std::string& Pattern, const std::string& Arg);

// Text to a 32-bit integer as the class library converts it: leading blanks, a sign, and
// hexadecimal digits after "$", "x" or "0x" are accepted; anything else gives Default.
int32_t StrToIntDef(const std::string& S, int32_t Default);
std::string IntToStr(int64_t Value);

// Equal but for the case of ASCII letters.
bool SameText(const std::string& A, const std::string& B);
