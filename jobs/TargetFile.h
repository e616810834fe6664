// TTargetFile: where a job writes. A regular file is written to a temporary file beside it and
// renamed over it only by Commit, so a failed job leaves an existing target as it was.
#pragma once

#include "Classes.h"

#include <memory>
#include <string>

class TTargetFile {
public:
    // Path "-" with StdStreams writes standard output. Raises EFCreateError naming Path when
    // the target cannot be created or is a file this process holds open (the source).
    TTargetFile(const std::string& Path, bool StdStreams);
    // Without a Commit: closes and removes the temporary file.
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    // Writes are gathered into large ones; Commit writes out the rest.
    TStream& Stream() { return *FBuffered; }
    // Writes out what is gathered, syncs and closes the file and puts it in place; raises
    // EWriteError or EFCreateError.
    void Commit();

private:
    std::string FPath;        // as the user named it, for messages
    std::string FFinalPath;   // the file the rename replaces (symlinks resolved)
    std::string FTempPath;    // empty when written directly
    std::unique_ptr<TStream> FStream;
    std::unique_ptr<TBufferedWriteStream> FBuffered;  // over FStream
    bool FCommitted = false;
};
