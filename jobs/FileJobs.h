// The file jobs, shared by the window and the command line so they never disagree on a byte.
#pragma once

#include "age/AgeFile.h"
#include "platform/Translate.h"
#include "jobs/FileKind.h"
#include "jobs/TargetFile.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr const char* EncryptionFinished = TrNoop("Encryption Finished");
inline constexpr const char* DecryptionFinished = TrNoop("Decryption Finished");
// The window's jobs read files only; %s is the path.
inline constexpr const char* NotAFile =
    TrNoop("Cannot open file %s: it is not a file but a pipe, a device or a socket (veltrane-cli reads those)");

// Hears the progress points in order: 10, 20, 40, then 41..79 as the copy advances, 80, 90, 100.
using TJobProgress = std::function<void(int Percent)>;

// Hears the bytes of the source copied so far and the total, -1 when the source cannot tell.
using TByteProgress = std::function<void(int64_t Done, int64_t Total)>;

// An upgrade: a .vlq file decrypted with the job's password, sealed into an age file for a new
// passphrase, and the new file opened again and compared with what was sealed before it is put
// in place (TJobOptions::Upgrade).
struct TUpgrade {
    TAgeEncryption Age;           // the new file's settings, its passphrase among them
    TDescribe Describe;           // the closer look of the "looks scrambled" hint; may be empty
    bool Force = false;           // upgrades even a decryption that looks scrambled
    bool RemoveOriginal = false;  // removes the .vlq file once the new one verified and was synced
};

struct TJobOptions {
    TByteProgress OnBytes;
    // Decryption: hears the length of a trailing fragment of the source that is no whole block
    // and so is left out.
    std::function<void(int32_t Bytes)> OnFragment;
    // Decryption: when given, receives the first HeadBytes bytes written (all of them when there
    // are fewer), for a look at what kind of file they start.
    std::string* Head = nullptr;
    size_t HeadBytes = 4096;
    // RunFileJob: whether an existing target is replaced; without, the job raises ETargetExists.
    bool Replace = true;
    // RunFileJob: only regular files are read (the window's jobs): anything else raises
    // EFOpenError with NotAFile before it is opened.
    bool FilesOnly = false;
    // RunFileJob: the handles that "-" stands for as source and target; -1: "-" is a name.
    int InputHandle = -1, OutputHandle = -1;
    // RunFileJob, in a run of many: where a new target's syncs are left for the run's end.
    TSyncLater* SyncLater = nullptr;
    // Encrypting: an age file is made instead of a .vlq one, for the job's password as its
    // passphrase when the settings name no recipients.
    const TAgeEncryption* Age = nullptr;
    // Decrypting: a source that is an age file (by its first bytes, whatever its name) is opened
    // with these identities, or with the job's password as its passphrase when there are none.
    std::vector<const TX25519Identity*> AgeIdentities;
    // Decrypting: an age file's passphrase, when it is not the job's password (the window asks
    // for each apart).
    std::optional<std::string_view> AgePassphrase;
    // No password was given (age keys only): a .vlq source fails instead of being decrypted.
    bool NoPassword = false;
    // Decrypting: the source is upgraded to an age file instead.
    const TUpgrade* Upgrade = nullptr;
};

class EUpgradeRefused : public Exception {
public:
    using Exception::Exception;
};

// The decryption of a .vlq file to be upgraded looks like a wrong password's.
class EPasswordLooksWrong : public EUpgradeRefused {
public:
    explicit EPasswordLooksWrong(const std::string& Path)
        : EUpgradeRefused(Tr("the password looks wrong for %1; not upgraded", {Path})) {}
};

// A .vlq source in a job that was given age keys and no password.
class ENeedsPassword : public Exception {
public:
    explicit ENeedsPassword(const std::string& Path)
        : Exception(Tr("%1 is no age file: a .vlq file needs its password (--password-file), not -i", {Path})) {}
};

// A source that grew or shrank while it was read; the message names it.
class ESourceChanged : public EReadError {
public:
    explicit ESourceChanged(const std::string& Path)
        : EReadError(Format("File %s changed size while it was read", Path)) {}
};

// Encrypted data that would go to a terminal.
class ETerminalTarget : public Exception {
public:
    ETerminalTarget() : Exception(Tr("refusing to write encrypted data to a terminal")) {}
};

// A job's source, open. A regular file that says how long it is is copied as measured;
// anything else (standard input, a pipe, a device, a /proc file that says 0) is read to its end.
class TJobSource {
public:
    // Opens the file at Path for reading without sharing; raises EFOpenError.
    explicit TJobSource(const std::string& Path);
    // A stream opened by the caller (standard input), read from where it stands to its end.
    explicit TJobSource(std::unique_ptr<THandleStream> Stream);

    THandleStream& Stream() { return *FStream; }
    const std::string& Name() const { return FName; }  // for messages; empty for a stream
    std::string Shown() const { return FName.empty() ? std::string(Tr("standard input")) : FName; }
    bool Measured() const { return FMeasured; }
    int64_t Size() const { return FSize; }
    // The permission bits cp would give a new copy: the source's, or 0666 for a stream.
    mode_t NewTargetMode() const { return FNewTargetMode; }

private:
    std::unique_ptr<THandleStream> FStream;
    std::string FName;
    bool FMeasured = false;
    int64_t FSize = -1;
    mode_t FNewTargetMode = 0666;
};

enum class TJobDirection { Encrypt, Decrypt };

// Encrypts or decrypts Source into Target and commits Target, reporting the points from 40 on.
// Raises the platform's exception with its message on failure, after releasing everything it
// made; Target, not committed, then leaves an existing file as it was.
void RunJob(TJobDirection Direction, TJobSource& Source, TTargetFile& Target, const std::string& Password,
            const TJobProgress& Progress, const TJobOptions& Options = {});

// One file's whole job, by path (or "-" for a handle, as Options say): opens both, reports 10
// and 20, runs the job, closes both and reports 100. Returning means the whole target was written.
// Encrypted data is never written to a terminal (ETerminalTarget).
void RunFileJob(TJobDirection Direction, const std::string& Source, const std::string& Target,
                const std::string& Password, const TJobProgress& Progress, const TJobOptions& Options);

// The window's jobs, by path: RunFileJob with files only. An existing target is replaced when the
// job succeeds (unless Options say otherwise).
void EncryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options = {});
void DecryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options = {});

// The name a file's output takes beside it: NAME.vlq when encrypting; NAME from NAME.vlq (".vlq"
// in any case) when decrypting, and empty when the name does not end so.
// What a file to decrypt is, by its first bytes: an age file, for a passphrase or for age keys,
// or, like anything else, a .vlq file. An age file whose header is damaged, or that is for neither,
// raises EAgeError saying so; what is no regular file or cannot be read counts as .vlq, and its
// job then says why.
enum class TEncryptedKind { Vlq, AgeForPassphrase, AgeForKeys };
TEncryptedKind EncryptedKindOf(const std::string& Path);

// With Age: NAME.age when encrypting, and NAME from NAME.age too when decrypting.
std::string TargetName(const std::string& Name, bool Encrypt, bool Age = false);
