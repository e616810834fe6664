// The two file jobs, shared by the window and the command line so they never disagree on a byte.
#pragma once

#include <functional>
#include <string>

inline constexpr const char* EncryptionFinished = "Encryption Finished";
inline constexpr const char* DecryptionFinished = "Decryption Finished";

// Hears the progress points in order: 10, 20, 40, then 41..79 as the copy advances, 80, 90, 100.
using TJobProgress = std::function<void(int Percent)>;

// Hears the bytes of the source copied so far and the total, -1 when the source cannot tell.
using TByteProgress = std::function<void(int64_t Done, int64_t Total)>;

struct TJobOptions {
    // "-" as source or target means standard input or output.
    bool StdStreams = false;
    // False: an existing target is left as it is and the job fails with EFCreateError and the
    // error EEXIST (also when it appears while the job runs).
    bool ReplaceExisting = true;
    TByteProgress OnBytes;
    // Decryption: hears the length of a trailing fragment of the source that is no whole block
    // and so is left out.
    std::function<void(int32_t Bytes)> OnFragment;
};

// Each raises the platform's exception with its message on failure, after releasing everything
// it made and removing its temporary file; an existing target then stays as it was. Returning
// means the whole target was written.
void EncryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options = {});
void DecryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options = {});
