// TTargetFile: where a job writes. A regular file is written as a TAtomicFile, so a failed job
// leaves an existing target as it was and nothing of the new one behind.
#pragma once

#include "platform/AtomicFile.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <memory>
#include <string>
#include <sys/types.h>

// The target is a file this process holds open, the job's source: "Cannot create file Path",
// error EBUSY.
class ETargetIsSource : public EFCreateError {
public:
    explicit ETargetIsSource(const std::string& Path) : EFCreateError(Format(Msg::FCreateError, Path), EBUSY) {}
};

class TTargetFile {
public:
    // The file at Path; a FIFO or a device is written directly. NewMode: the permission bits of
    // a target that does not exist yet, less the umask. Raises EFCreateError naming Path when
    // the target cannot be created, ETargetIsSource when it is a file this process holds open;
    // without Replace ETargetExists when it is an existing regular file, now or when the job
    // commits.
    explicit TTargetFile(const std::string& Path, mode_t NewMode = 0666, bool Replace = true);
    // A stream opened by the caller (standard output), written as it is.
    explicit TTargetFile(std::unique_ptr<TStream> Stream);
    // Without a Commit: nothing new is left behind (what is gathered goes nowhere).
    ~TTargetFile() = default;
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    // Whether the target is a terminal (written directly, as devices are).
    bool IsTerminal() const;
    // Writes are gathered into large ones; Commit writes out the rest.
    TStream& Stream() { return *FBuffered; }
    // Writes out what is gathered, syncs the file and puts it in place; raises EWriteError or
    // EFCreateError. With Later, a new file's syncs are left to the end of the run.
    void Commit(TSyncLater* Later = nullptr);
    // What was written so far, read again from its start (a new regular file only, before
    // Commit): for a check of what the disk holds. Writing stops here.
    TStream& ReadBack();

private:
    std::unique_ptr<THandleStream> FReadBack;
    // Destroyed from the last: the buffer's writer ends before the file beneath is closed.
    std::unique_ptr<TAtomicFile> FAtomic;  // a regular file's new version
    std::unique_ptr<TStream> FStream;
    std::unique_ptr<TBufferedWriteStream> FBuffered;  // over FStream
    bool FReplace = true;
};
