#include "jobs/FileJobs.h"
#include "platform/Translate.h"

#include "age/Errors.h"
#include "cipher/RC5.h"
#include "platform/SysUtils.h"
#include "streams/CryptographyStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Large files and streams of unknown length go in large steps, which the cipher shares among
// the processors; a file is still copied in at least 64 steps, each of which moves the bar.
int32_t CopyStep(TJobSource& Source)
{
    if (!Source.Measured())
        return TStream::LargeCopyChunkSize;
    const int64_t Step = Source.Size() / 64 / (64 << 10) * (64 << 10);
    return static_cast<int32_t>(std::clamp<int64_t>(Step, TStream::CopyChunkSize, TStream::LargeCopyChunkSize));
}

void Report(const TJobProgress& Progress, int Percent)
{
    if (Progress)
        Progress(Percent);
}

// Hears the copy's steps: reports 41..79 to the job's progress in proportion to the bytes
// copied, each value once, and every step to the byte progress. Total is -1 when unknown; steps
// past it are not reported, as the job fails.
class TCopyReporter {
public:
    TCopyReporter(const TJobProgress& Progress, const TByteProgress& OnBytes, int64_t Total)
        : FProgress(Progress), FOnBytes(OnBytes), FTotal(Total)
    {
    }
    void operator()(int64_t Done)
    {
        if (FTotal >= 0 && Done > FTotal)
            return;
        if (FOnBytes)
            FOnBytes(Done, FTotal);
        if (FTotal <= 0)
            return;
        const int Percent = 40 + static_cast<int>(Done * 40 / FTotal);
        if (Percent > FLast && Percent < 80) {
            FLast = Percent;
            Report(FProgress, Percent);
        }
    }

private:
    const TJobProgress& FProgress;
    const TByteProgress& FOnBytes;
    int64_t FTotal;
    int FLast = 40;
};

// Passes a stream's reads on and keeps the first bytes read.
class THeadTap : public TStream {
public:
    THeadTap(TStream& Inner, std::string& Head, size_t Limit) : FInner(Inner), FHead(Head), FLimit(Limit) {}
    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int32_t Got = FInner.Read(Buffer, Count);
        if (Got > 0 && FHead.size() < FLimit)
            FHead.append(static_cast<const char*>(Buffer), std::min(static_cast<size_t>(Got), FLimit - FHead.size()));
        return Got;
    }
    int32_t Write(const void* Buffer, int32_t Count) override { return FInner.Write(Buffer, Count); }
    int64_t Seek(int64_t Offset, int Origin) override { return FInner.Seek(Offset, Origin); }

private:
    TStream& FInner;
    std::string& FHead;
    size_t FLimit;
};

// The first bytes of a source, read to tell an age file from a .vlq one, and given again
// before the rest; counts what is read, for the progress of jobs that do not copy in steps.
class TSniffedSource : public TStream {
public:
    TSniffedSource(TStream& Inner, size_t HeadSize) : FInner(Inner)
    {
        FHead.resize(HeadSize);
        FHead.resize(static_cast<size_t>(std::max(Inner.Read(FHead.data(), static_cast<int32_t>(HeadSize)), 0)));
    }
    std::string_view Head() const { return FHead; }
    int64_t Read() const { return FRead; }
    std::function<void(int64_t Done)> OnRead;

    int32_t Read(void* Buffer, int32_t Count) override
    {
        auto* Out = static_cast<char*>(Buffer);
        int32_t Done = 0;
        if (FAt < FHead.size() && Count > 0) {
            Done = static_cast<int32_t>(std::min(FHead.size() - FAt, static_cast<size_t>(Count)));
            std::memcpy(Out, FHead.data() + FAt, static_cast<size_t>(Done));
            FAt += static_cast<size_t>(Done);
        }
        if (Done < Count)
            Done += std::max(FInner.Read(Out + Done, Count - Done), 0);
        FRead += Done;
        if (Done > 0 && OnRead)
            OnRead(FRead);
        return Done;
    }
    int32_t Write(const void* Buffer, int32_t Count) override { return FInner.Write(Buffer, Count); }
    int64_t Seek(int64_t Offset, int Origin) override { return FInner.Seek(Offset, Origin); }

private:
    TStream& FInner;
    std::string FHead;
    size_t FAt = 0;
    int64_t FRead = 0;
};

// An age job: the whole source read through Sniffed, the target committed only once every
// byte was sealed, or (decrypting) authenticated.
void RunAgeJob(bool Encrypting, TJobSource& Source, TSniffedSource& Sniffed, TTargetFile& Target,
               const std::string& Password, const TJobProgress& Progress, const TJobOptions& Options)
{
    const int64_t Total = Source.Measured() ? Source.Size() : -1;
    TCopyReporter Reporter(Progress, Options.OnBytes, Total);
    Sniffed.OnRead = [&Reporter](int64_t Done) { Reporter(Done); };
    Report(Progress, 40);
    if (Encrypting) {
        TAgeEncryption How = *Options.Age;
        if (How.Recipients.empty())
            How.Passphrase = Password;
        AgeEncrypt(Sniffed, Target.Stream(), How);
    } else {
        TAgeDecryption How;
        How.Passphrase = Options.AgePassphrase.value_or(Password);
        How.Identities = Options.AgeIdentities;
        AgeDecrypt(Sniffed, Target.Stream(), How);
    }
    if (Source.Measured() && Sniffed.Read() != Source.Size())
        throw ESourceChanged(Source.Name());
    Report(Progress, 80);
    Report(Progress, 90);
    Target.Commit(Options.SyncLater);
}

// Hashes what passes: what is read from Inner, or (without Inner) what is written to it.
class TDigestStream : public TStream {
public:
    explicit TDigestStream(TStream* Inner = nullptr) : FInner(Inner) {}
    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int32_t Got = FInner ? std::max(FInner->Read(Buffer, Count), 0) : 0;
        FDigest.Update(static_cast<const uint8_t*>(Buffer), static_cast<size_t>(Got));
        return Got;
    }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        FDigest.Update(static_cast<const uint8_t*>(Buffer), static_cast<size_t>(std::max(Count, 0)));
        return Count;
    }
    int64_t Seek(int64_t, int) override { return -1; }
    std::array<uint8_t, 32> Digest() { return FDigest.Final(); }

private:
    TStream* FInner;
    TDigest FDigest;
};

// Removes the file at Path and syncs its folder, so that the removal outlives a crash only after
// what replaced it did.
void RemoveSynced(const std::string& Path)
{
    if (::unlink(Path.c_str()) != 0)
        throw EUpgradeRefused(Tr("cannot remove %1", {Path}), errno);
    const auto Slash = Path.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);
        ::close(Fd);
    }
}

// An upgrade: the .vlq decryption, looked at first, sealed for the new passphrase, then the new
// file opened again from the disk and its bytes compared with what was sealed before it is put in
// place. A wrong password, a failed check or a failure anywhere leaves the .vlq and no new file.
void RunUpgradeJob(TJobSource& Source, TTargetFile& Target, const std::string& Password, const TJobProgress& Progress,
                   const TJobOptions& Options)
{
    const TUpgrade& U = *Options.Upgrade;
    const std::string Name = Source.Shown();
    TSniffedSource Sniffed(Source.Stream(), 64);
    if (LooksLikeAge(Sniffed.Head()))
        throw EUpgradeRefused(Tr("%1 is an age file already; not upgraded", {Name}));
    const int64_t Total = Source.Measured() ? Source.Size() : -1;
    TCopyReporter Reporter(Progress, Options.OnBytes, Total);
    Sniffed.OnRead = [&Reporter](int64_t Done) { Reporter(Done); };
    Report(Progress, 40);
    std::array<uint8_t, 32> Sealed;
    {
        TRC5 Cipher(Password);
        TDecryptionStream Decrypted(&Sniffed, &Cipher, false, false);
        // A wrong password must not be sealed into a file that then passes every check.
        TSniffedSource Plain(Decrypted, HeadCheckBytes + 1);
        const std::string_view Head = Plain.Head();
        if (!U.Force && LooksScrambled(reinterpret_cast<const uint8_t*>(Head.data()), std::min(Head.size(), HeadCheckBytes),
                                       Head.size() <= HeadCheckBytes, U.Describe))
            throw EPasswordLooksWrong(Name);
        TDigestStream Hashed(&Plain);
        AgeEncrypt(Hashed, Target.Stream(), U.Age);
        Sealed = Hashed.Digest();
    }
    if (Source.Measured() && Sniffed.Read() != Source.Size())
        throw ESourceChanged(Source.Name());
    Report(Progress, 80);
    TDigestStream Opened;
    TAgeDecryption How;
    How.Passphrase = U.Age.Passphrase;
    try {
        AgeDecrypt(Target.ReadBack(), Opened, How);
    } catch (const EAgeError& E) {
        throw EUpgradeRefused(Tr("the age file made of %1 did not verify (%2); %1 is kept", {Name, E.Message()}));
    }
    if (Opened.Digest() != Sealed)
        throw EUpgradeRefused(Tr("the age file made of %1 did not verify; %1 is kept", {Name}));
    Report(Progress, 90);
    // The original goes only once the new file is on the disk.
    Target.Commit(U.RemoveOriginal ? nullptr : Options.SyncLater);
    if (U.RemoveOriginal)
        RemoveSynced(Source.Name());
}

}  // namespace

namespace {

// Files of the kernel's own filesystems (/proc, /sys and the like) say a size that is not what
// they hold (0, or a page): they are read to their end.
bool OnPseudoFilesystem(int Fd)
{
    static constexpr unsigned long Pseudo[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x62656570,  // configfs
        0xcafe4a11,  // bpf
        0xde5e81e4,  // efivarfs
        0x6165676c,  // pstore
    };
    struct statfs Fs {};
    if (::fstatfs(Fd, &Fs) != 0)
        return false;
    return std::find(std::begin(Pseudo), std::end(Pseudo), static_cast<unsigned long>(Fs.f_type)) != std::end(Pseudo);
}

}  // namespace

TJobSource::TJobSource(const std::string& Path) : FStream(std::make_unique<TFileStream>(Path, fmOpenRead)), FName(Path)
{
    const struct stat& St = static_cast<const TFileStream&>(*FStream).OpenStat();
    if (S_ISREG(St.st_mode)) {
        FNewTargetMode = St.st_mode & 0777;
        // A file with blocks on a disk is no kernel's pseudo file: no need to ask its filesystem.
        if (St.st_blocks > 0 || !OnPseudoFilesystem(FStream->Handle())) {
            FSize = St.st_size;  // a regular file's, as a seek to its end would find it
            FMeasured = FSize > 0;
        }
    }
}

TJobSource::TJobSource(std::unique_ptr<THandleStream> Stream) : FStream(std::move(Stream)) {}

void RunJob(TJobDirection Direction, TJobSource& Source, TTargetFile& Target, const std::string& Password,
            const TJobProgress& Progress, const TJobOptions& Options)
{
    const bool Encrypting = Direction == TJobDirection::Encrypt;
    if (!Encrypting && Options.Upgrade)
        return RunUpgradeJob(Source, Target, Password, Progress, Options);
    if (Encrypting && Options.Age) {
        TSniffedSource Whole(Source.Stream(), 0);
        return RunAgeJob(true, Source, Whole, Target, Password, Progress, Options);
    }
    // What is decrypted is an age file by its first bytes, whatever its name.
    std::optional<TSniffedSource> Sniffed;
    if (!Encrypting) {
        Sniffed.emplace(Source.Stream(), 64);
        if (LooksLikeAge(Sniffed->Head()))
            return RunAgeJob(false, Source, *Sniffed, Target, Password, Progress, Options);
        if (Options.NoPassword)
            throw ENeedsPassword(Source.Shown());
    }
    auto Cipher = std::make_unique<TRC5>(Password);
    // Encryption writes through the cipher stream; decryption reads through it.
    std::unique_ptr<TBasicCryptographyStream> Filter;
    if (Encrypting)
        Filter = std::make_unique<TEncryptionStream>(&Target.Stream(), Cipher.get(), false, false);
    else
        Filter = std::make_unique<TDecryptionStream>(&*Sniffed, Cipher.get(), false, false);
    std::optional<THeadTap> Tap;
    if (!Encrypting && Options.Head) {
        Options.Head->clear();
        Tap.emplace(*Filter, *Options.Head, Options.HeadBytes);
    }
    TStream& From = Encrypting ? static_cast<TStream&>(Source.Stream()) : Tap ? static_cast<TStream&>(*Tap) : *Filter;
    TStream& To = Encrypting ? static_cast<TStream&>(*Filter) : Target.Stream();
    Report(Progress, 40);
    // Decryption hands out whole blocks: a trailing fragment of the source is left out.
    const int64_t Size = Source.Size();
    const int64_t Total = !Source.Measured() ? -1 : Encrypting ? Size : Size - Size % Cipher->BlockSize();
    // A measured source is read one byte past its size at most: enough to see that it grew.
    const int64_t Copied = To.CopyUpTo(From, Source.Measured() ? Size + 1 : -1,
                                       TCopyReporter(Progress, Options.OnBytes, Total), CopyStep(Source));
    const int32_t Fragment = Encrypting ? 0 : static_cast<TDecryptionStream&>(*Filter).FragmentLength();
    if (Source.Measured() && Copied + Fragment != Size)
        throw ESourceChanged(Source.Name());
    Report(Progress, 80);
    if (Encrypting)
        static_cast<TEncryptionStream&>(*Filter).Finish();  // pads and writes the last block; raises when it cannot
    Filter.reset();
    Cipher.reset();
    Report(Progress, 90);
    Target.Commit(Options.SyncLater);
    if (Fragment > 0 && Options.OnFragment)
        Options.OnFragment(Fragment);
}

void RunFileJob(TJobDirection Direction, const std::string& SourcePath, const std::string& TargetPath,
                const std::string& Password, const TJobProgress& Progress, const TJobOptions& Options)
{
    Report(Progress, 10);
    const bool FromHandle = SourcePath == "-" && Options.InputHandle >= 0;
    const bool ToHandle = TargetPath == "-" && Options.OutputHandle >= 0;
    // The window takes files only: opening a FIFO would wait for a writer with the window frozen.
    struct stat St {};
    if (Options.FilesOnly && ::stat(SourcePath.c_str(), &St) == 0 && !S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode))
        throw EFOpenError(Format(NotAFile, SourcePath));
    {
        TJobSource Source = FromHandle ? TJobSource(std::make_unique<THandleStream>(Options.InputHandle))
                                       : TJobSource(SourcePath);
        std::unique_ptr<TTargetFile> Target =
            ToHandle ? std::make_unique<TTargetFile>(std::make_unique<THandleStream>(Options.OutputHandle))
                     : std::make_unique<TTargetFile>(TargetPath, Source.NewTargetMode(), Options.Replace);
        // Also /dev/tty, or a name that leads to a terminal.
        if (Direction == TJobDirection::Encrypt && Target->IsTerminal())
            throw ETerminalTarget();
        Report(Progress, 20);
        RunJob(Direction, Source, *Target, Password, Progress, Options);
    }  // the target's file, then the source's, are closed before the end is reported
    Report(Progress, 100);
}

void EncryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    TJobOptions Files = Options;
    Files.FilesOnly = true;
    RunFileJob(TJobDirection::Encrypt, Source, Target, Password, Progress, Files);
}

void DecryptFile(const std::string& Source, const std::string& Target, const std::string& Password,
                 const TJobProgress& Progress, const TJobOptions& Options)
{
    TJobOptions Files = Options;
    Files.FilesOnly = true;
    RunFileJob(TJobDirection::Decrypt, Source, Target, Password, Progress, Files);
}

TEncryptedKind EncryptedKindOf(const std::string& Path)
{
    struct stat St {};
    // Not a FIFO, whose open would wait for a writer.
    if (::stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
        return TEncryptedKind::Vlq;
    std::optional<TFileStream> File;
    try {
        File.emplace(Path, fmOpenRead);
    } catch (const EFOpenError&) {
        return TEncryptedKind::Vlq;
    }
    TSniffedSource Sniffed(*File, 64);
    if (!LooksLikeAge(Sniffed.Head()))
        return TEncryptedKind::Vlq;
    return AgeFileIsForPassphrase(Sniffed) ? TEncryptedKind::AgeForPassphrase : TEncryptedKind::AgeForKeys;
}

std::string TargetName(const std::string& Name, bool Encrypt, bool Age)
{
    static constexpr std::string_view Ending = ".vlq", AgeEnding = ".age";
    if (Encrypt)
        return Name + std::string(Age ? AgeEnding : Ending);
    for (const std::string_view E : {Ending, AgeEnding}) {
        if (Name.size() <= E.size() || (E == AgeEnding && !Age))
            continue;
        const std::string Stem = Name.substr(0, Name.size() - E.size());
        if (SameText(Name.substr(Stem.size()), std::string(E)))
            return Stem;
    }
    return {};
}
