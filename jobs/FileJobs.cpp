#include "FileJobs.h"

#include "CryptographyStream.h"
#include "RC5.h"
#include "SysUtils.h"
#include "TargetFile.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Report(const TJobProgress& Progress, int Percent)
{
    if (Progress)
        Progress(Percent);
}

// Hears the copy's steps: reports 41..79 to the job's progress in proportion to the bytes
// copied, each value once, and every step to the byte progress.
class TCopyProgress {
public:
    TCopyProgress(const TJobProgress& Progress, const TByteProgress& OnBytes) : FProgress(Progress), FOnBytes(OnBytes) {}
    void operator()(int64_t Done, int64_t Total)
    {
        if (FOnBytes)
            FOnBytes(Done, Total);
        if (Total <= 0)
            return;
        const int Percent = 40 + static_cast<int>(Done * 40 / Total);
        if (Percent > FLast && Percent < 80) {
            FLast = Percent;
            Report(FProgress, Percent);
        }
    }

private:
    const TJobProgress& FProgress;
    const TByteProgress& FOnBytes;
    int FLast = 40;
};

// The job's source and what the copy needs to know of it.
struct TSource {
    std::unique_ptr<THandleStream> Stream;
    // A regular file that says how long it is is copied as measured; anything else (a pipe,
    // standard input, a device, a /proc file that says 0) is read to its end.
    bool Measured = false;
    int64_t Size = -1;
    mode_t NewTargetMode = 0666;  // as cp gives a new file: the source's bits, less the umask
};

TSource OpenSource(const std::string& Path, const TJobOptions& Options)
{
    TSource S;
    const bool StdIn = Options.StdStreams && Path == "-";
    if (StdIn)
        S.Stream = std::make_unique<THandleStream>(STDIN_FILENO);
    else
        S.Stream = std::make_unique<TFileStream>(Path, fmOpenRead);
    struct stat St {};
    if (!StdIn && ::fstat(S.Stream->Handle(), &St) == 0 && S_ISREG(St.st_mode)) {
        S.NewTargetMode = St.st_mode & 0777;
        S.Size = S.Stream->Size();
        S.Measured = S.Size > 0;
    }
    return S;
}

// A measured source must not have grown while it was copied: its end would be missing.
void CheckUnchanged(const std::string& Path, TSource& Source)
{
    if (Source.Measured && Source.Stream->Size() != Source.Size)
        throw EReadError(Format("File %s changed size while it was read", Path));
}

void CopyToEnd(TStream& Target, TStream& Source, TCopyProgress Progress)
{
    std::vector<uint8_t> Buffer(TStream::CopyChunkSize);
    int64_t Done = 0;
    for (;;) {
        const int32_t N = Source.Read(Buffer.data(), TStream::CopyChunkSize);
        if (N <= 0)
            break;
        Target.WriteBuffer(Buffer.data(), N);
        Done += N;
        Progress(Done, -1);
    }
}

}  // namespace

void EncryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    Report(Progress, 10);
    TSource In = OpenSource(Source, Options);
    TTargetFile TargetFile(Target, Options.StdStreams, In.NewTargetMode, Options.ReplaceExisting);
    Report(Progress, 20);
    auto Cipher = std::make_unique<TRC5>(Password);
    auto Encryption = std::make_unique<TEncryptionStream>(&TargetFile.Stream(), Cipher.get(), false, false);
    Report(Progress, 40);
    if (In.Measured) {
        Encryption->CopyFrom(*In.Stream, 0, TCopyProgress(Progress, Options.OnBytes));
        CheckUnchanged(Source, In);
    } else {
        CopyToEnd(*Encryption, *In.Stream, TCopyProgress(Progress, Options.OnBytes));
    }
    Report(Progress, 80);
    Encryption->Finish();  // pads and writes the last block; raises when it cannot
    Encryption.reset();
    Cipher.reset();
    Report(Progress, 90);
    TargetFile.Commit();
    In.Stream.reset();
    Report(Progress, 100);
}

void DecryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    Report(Progress, 10);
    TSource In = OpenSource(Source, Options);
    TTargetFile TargetFile(Target, Options.StdStreams, In.NewTargetMode, Options.ReplaceExisting);
    Report(Progress, 20);
    auto Cipher = std::make_unique<TRC5>(Password);
    auto Decryption = std::make_unique<TDecryptionStream>(In.Stream.get(), Cipher.get(), false, false);
    Report(Progress, 40);
    int32_t Fragment;
    if (In.Measured) {
        TargetFile.Stream().CopyFrom(*Decryption, 0, TCopyProgress(Progress, Options.OnBytes));
        CheckUnchanged(Source, In);
        Fragment = static_cast<int32_t>(In.Size % Cipher->BlockSize());
    } else {
        CopyToEnd(TargetFile.Stream(), *Decryption, TCopyProgress(Progress, Options.OnBytes));
        Fragment = Decryption->FragmentLength();
    }
    Report(Progress, 80);
    Decryption.reset();
    Cipher.reset();
    Report(Progress, 90);
    TargetFile.Commit();
    In.Stream.reset();
    if (Fragment > 0 && Options.OnFragment)
        Options.OnFragment(Fragment);
    Report(Progress, 100);
}
