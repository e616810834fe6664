#include "jobs/TargetFile.h"
#include "platform/Translate.h"

#include "platform/SysUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Buffers written by the writer thread while the next one fills: 4 MiB in all with the one
// that fills, enough to keep reading, encrypting and writing going at once.
constexpr int32_t BuffersBehind = 3;
}  // namespace

TTargetFile::TTargetFile(const std::string& Path, mode_t NewMode, bool Replace) : FReplace(Replace)
{
    // Most targets are new: one look at the name tells, and the link it may be is followed only
    // when it is one.
    struct stat St {};
    const bool Named = ::lstat(Path.c_str(), &St) == 0;
    const bool Exists = Named && (!S_ISLNK(St.st_mode) || ::stat(Path.c_str(), &St) == 0);
    if (Exists && FileIsHeld(Path))  // the source, a FIFO or device too: refuse before writing
        throw ETargetIsSource(Path);
    if (Exists && !S_ISREG(St.st_mode)) {
        // A FIFO or a device: nothing to rename over, so it is written directly.
        FStream = std::make_unique<TFileStream>(Path, fmCreate);
    } else {
        if (Exists && !Replace)
            throw ETargetExists(Path);
        FAtomic = std::make_unique<TAtomicFile>(Path, NewMode, !Named);
        FStream = std::make_unique<THandleStream>(FAtomic->Handle());
    }
    FBuffered = std::make_unique<TBufferedWriteStream>(*FStream, TBufferedWriteStream::DefaultBufferSize, BuffersBehind);
}

TTargetFile::TTargetFile(std::unique_ptr<TStream> Stream)
    : FStream(std::move(Stream)),
      FBuffered(std::make_unique<TBufferedWriteStream>(*FStream, TBufferedWriteStream::DefaultBufferSize, BuffersBehind))
{
}

bool TTargetFile::IsTerminal() const
{
    const auto* Direct = dynamic_cast<const THandleStream*>(FStream.get());
    return !FAtomic && Direct && ::isatty(Direct->Handle()) == 1;
}

TStream& TTargetFile::ReadBack()
{
    if (!FAtomic)
        throw EReadError(Tr(Msg::ReadError), EINVAL);
    FBuffered->Flush();
    if (::lseek(FAtomic->Handle(), 0, SEEK_SET) != 0)
        throw EReadError(Tr(Msg::ReadError), errno);
    FReadBack = std::make_unique<THandleStream>(FAtomic->Handle());
    return *FReadBack;
}

void TTargetFile::Commit(TSyncLater* Later)
{
    FBuffered->Flush();
    if (FAtomic)
        FAtomic->Commit(FReplace, Later);
}
