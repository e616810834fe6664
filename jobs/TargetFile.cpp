#include "TargetFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t CurrentUmask()
{
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return Mask;
}

void SyncDirectory(const std::string& Dir)
{
    const int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);  // best effort: the data itself was synced before the rename
        ::close(Fd);
    }
}

}  // namespace

TTargetFile::TTargetFile(const std::string& Path, bool StdStreams) : FPath(Path)
{
    if (StdStreams && Path == "-") {
        FStream = std::make_unique<THandleStream>(STDOUT_FILENO);
        FBuffered = std::make_unique<TBufferedWriteStream>(*FStream);
        return;
    }
    auto Fail = [&] { throw EFCreateError(Format(Msg::FCreateError, Path)); };

    // Write through a symlink as a plain create would, to the file it names.
    std::error_code Ec;
    fs::path Final = fs::weakly_canonical(fs::absolute(Path, Ec), Ec);
    if (Ec || Path.empty())
        Fail();
    FFinalPath = Final.string();

    struct stat St {};
    const bool Exists = ::stat(FFinalPath.c_str(), &St) == 0;
    if (Exists && !S_ISREG(St.st_mode)) {
        // A FIFO or a device: nothing to rename over, so it is written directly.
        FStream = std::make_unique<TFileStream>(Path, fmCreate);
        FBuffered = std::make_unique<TBufferedWriteStream>(*FStream);
        return;
    }
    if (Exists && FileIsHeld(FFinalPath))
        Fail();  // the target is the open source: refuse before anything is written

    std::string Templ = (Final.parent_path() / ("." + Final.filename().string() + ".XXXXXX")).string();
    const int Fd = ::mkostemp(Templ.data(), O_CLOEXEC);
    if (Fd < 0)
        Fail();
    FTempPath = Templ;
    // The permissions a plain create would give: those of the file it replaces, else 0666 less umask.
    const mode_t Mode = Exists ? (St.st_mode & 07777) : (0666 & ~CurrentUmask());
    const bool ModeSet = ::fchmod(Fd, Mode) == 0;
    ::close(Fd);
    if (!ModeSet) {
        ::unlink(FTempPath.c_str());
        Fail();
    }
    try {
        FStream = std::make_unique<TFileStream>(FTempPath, fmCreate);
    } catch (const Exception&) {
        ::unlink(FTempPath.c_str());
        Fail();
    }
    FBuffered = std::make_unique<TBufferedWriteStream>(*FStream);
}

TTargetFile::~TTargetFile()
{
    FBuffered.reset();  // what is gathered goes nowhere without a Commit
    FStream.reset();
    if (!FCommitted && !FTempPath.empty())
        ::unlink(FTempPath.c_str());
}

void TTargetFile::Commit()
{
    FBuffered->Flush();
    FBuffered.reset();
    if (FTempPath.empty()) {
        FStream.reset();
        FCommitted = true;
        return;
    }
    auto* File = static_cast<TFileStream*>(FStream.get());
    if (::fsync(File->Handle()) != 0)
        throw EWriteError(Msg::WriteError);
    FStream.reset();
    if (::rename(FTempPath.c_str(), FFinalPath.c_str()) != 0)
        throw EFCreateError(Format(Msg::FCreateError, FPath));
    FCommitted = true;
    SyncDirectory(fs::path(FFinalPath).parent_path().string());
}
