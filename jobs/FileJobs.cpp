#include "FileJobs.h"

#include "CryptographyStream.h"
#include "RC5.h"
#include "SysUtils.h"
#include "TargetFile.h"

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void Report(const TJobProgress& Progress, int Percent)
{
    if (Progress)
        Progress(Percent);
}

// Reports 41..79 in proportion to the bytes copied, each value once.
class TCopyProgress {
public:
    explicit TCopyProgress(const TJobProgress& Progress) : FProgress(Progress) {}
    void operator()(int64_t Done, int64_t Total)
    {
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
    int FLast = 40;
};

std::unique_ptr<TStream> OpenSource(const std::string& Path, const TJobOptions& Options)
{
    if (Options.StdStreams && Path == "-")
        return std::make_unique<THandleStream>(STDIN_FILENO);
    return std::make_unique<TFileStream>(Path, fmOpenRead);
}

bool IsStdIn(const std::string& Path, const TJobOptions& Options) { return Options.StdStreams && Path == "-"; }

// A pipe cannot be rewound or measured: copy whatever arrives until its end.
void CopyToEnd(TStream& Target, TStream& Source)
{
    std::vector<uint8_t> Buffer(TStream::CopyChunkSize);
    for (;;) {
        const int32_t N = Source.Read(Buffer.data(), TStream::CopyChunkSize);
        if (N <= 0)
            break;
        Target.WriteBuffer(Buffer.data(), N);
    }
}

}  // namespace

void EncryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    Report(Progress, 10);
    auto SourceStream = OpenSource(Source, Options);
    TTargetFile TargetFile(Target, Options.StdStreams);
    Report(Progress, 20);
    auto Cipher = std::make_unique<TRC5>(Password);
    auto Encryption = std::make_unique<TEncryptionStream>(&TargetFile.Stream(), Cipher.get(), false, false);
    Report(Progress, 40);
    if (IsStdIn(Source, Options))
        CopyToEnd(*Encryption, *SourceStream);
    else
        Encryption->CopyFrom(*SourceStream, 0, TCopyProgress(Progress));
    Report(Progress, 80);
    Encryption->Finish();  // pads and writes the last block; raises when it cannot
    Encryption.reset();
    Cipher.reset();
    Report(Progress, 90);
    TargetFile.Commit();
    SourceStream.reset();
    Report(Progress, 100);
}

void DecryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    Report(Progress, 10);
    auto SourceStream = OpenSource(Source, Options);
    TTargetFile TargetFile(Target, Options.StdStreams);
    Report(Progress, 20);
    auto Cipher = std::make_unique<TRC5>(Password);
    auto Decryption = std::make_unique<TDecryptionStream>(SourceStream.get(), Cipher.get(), false, false);
    Report(Progress, 40);
    if (IsStdIn(Source, Options))
        CopyToEnd(TargetFile.Stream(), *Decryption);
    else
        TargetFile.Stream().CopyFrom(*Decryption, 0, TCopyProgress(Progress));
    Report(Progress, 80);
    Decryption.reset();
    Cipher.reset();
    Report(Progress, 90);
    TargetFile.Commit();
    SourceStream.reset();
    Report(Progress, 100);
}
