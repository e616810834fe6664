// How veltrane-cli obtains a password: from a file, or typed at the terminal without echo.
#pragma once

#include "platform/SysUtils.h"
#include "platform/Translate.h"

#include <cstdint>
#include <functional>
#include <string>

// A password for its whole life: its storage is reserved once, so it never moves, and every
// byte is wiped when it goes, on every path.
class TSecret {
public:
    static constexpr size_t Capacity = 64 * 1024;
    TSecret();
    ~TSecret();
    TSecret(const TSecret&) = delete;
    TSecret& operator=(const TSecret&) = delete;

    const std::string& Text() const { return FText; }
    // False, taking nothing, when the text would grow beyond Capacity.
    bool Append(const char* At, size_t Count);
    void PopBack() { FText.back() = '\0'; FText.pop_back(); }
    void Clear();

private:
    std::string FText;
};

// The first line of what ReadSome delivers (up to "\n" or "\r\n"; all of it when there is no
// line end), reading no further than needed. ReadSome fills up to Count bytes and returns how
// many, 0 at the end; it raises on a read error. Raises EPasswordTooLong when the line is longer
// than TSecret::Capacity.
void ReadFirstLine(const std::function<int32_t(char* Buffer, int32_t Count)>& ReadSome, TSecret& Password);
inline constexpr const char* PasswordLineTooLong = TrNoop("the password file's first line is longer than 64 KiB");

// A password, read or typed, longer than TSecret::Capacity.
class EPasswordTooLong : public Exception {
public:
    using Exception::Exception;
};

// The first line of the file at Path. Raises EFOpenError, EReadError or EPasswordTooLong.
void ReadPasswordFile(const std::string& Path, TSecret& Password);

// The controlling terminal, for the prompt: standard input may carry the data.
class TTerminal {
public:
    TTerminal();  // opens /dev/tty
    ~TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;
    bool IsOpen() const { return FFd >= 0; }
    int Handle() const { return FFd; }
    void Say(const std::string& Text);

private:
    int FFd;
};

enum class TPrompt { Typed, Ended };

// Prompts on Terminal with echo off (off again after a stop and continue) and reads one line
// of any length up to TSecret::Capacity, key by key, with the terminal's erase, kill and word
// erase keys; Ended when input ended (Ctrl-D on an empty line). Raises Exception when echo
// cannot be turned off, EPasswordTooLong when more was typed.
TPrompt PromptPassword(TTerminal& Terminal, const char* Prompt, TSecret& Password);

// Characters of a UTF-8 text, as the window's edits count them.
size_t CharacterCount(const std::string& Text);
