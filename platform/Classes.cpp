#include "platform/Classes.h"
#include "platform/Translate.h"

#include "platform/SysUtils.h"
#include "platform/WriteBehind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <system_error>
#include <new>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

uint8_t* TStream::WriteArea(int32_t) { return nullptr; }

void TStream::WriteAreaDone(int32_t) {}

int64_t TStream::Size()
{
    const int64_t Saved = Seek(0, soCurrent);
    const int64_t Result = Seek(0, soEnd);
    Seek(Saved, soBeginning);
    return Result;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(Tr(Msg::ReadError));
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    ClearStreamError();
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(Tr(Msg::WriteError), LastStreamError());
}

namespace {
thread_local int StreamError = 0;
}  // namespace

int LastStreamError() { return StreamError; }
void ClearStreamError() { StreamError = 0; }
void NoteStreamError(int Error) { StreamError = Error; }

int64_t TStream::CopyUpTo(TStream& Source, int64_t Limit, const std::function<void(int64_t Done)>& OnChunk,
                          int32_t Step)
{
    Step = std::max(Step, 1);
    std::vector<uint8_t> Buffer;
    int64_t Done = 0;
    while (Limit < 0 || Done < Limit) {
        const auto Want = static_cast<int32_t>(Limit < 0 ? Step : std::min<int64_t>(Limit - Done, Step));
        int32_t N;
        if (uint8_t* Area = WriteArea(Want)) {
            // Read straight into the place the bytes are written from.
            N = std::clamp(Source.Read(Area, Want), 0, Want);
            WriteAreaDone(N);
        } else {
            if (Buffer.size() < static_cast<size_t>(Want))
                Buffer.resize(static_cast<size_t>(Want));
            N = std::clamp(Source.Read(Buffer.data(), Want), 0, Want);
            WriteBuffer(Buffer.data(), N);
        }
        Done += N;
        if (N > 0 && OnChunk)
            OnChunk(Done);
        if (N < Want)
            break;  // the end of the source
    }
    return Done;
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count, const TCopyProgress& OnChunk)
{
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    if (Count <= 0)
        return Count;
    std::function<void(int64_t)> OnStep;
    if (OnChunk)
        OnStep = [&](int64_t Done) { OnChunk(Done, Count); };
    if (CopyUpTo(Source, Count, OnStep) != Count)
        throw EReadError(Tr(Msg::ReadError));
    return Count;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A descriptor someone made non-blocking: wait until it can move bytes instead of failing.
void WaitFor(int Handle, short Events)
{
    pollfd P{Handle, Events, 0};
    while (::poll(&P, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

int32_t THandleStream::Read(void* Buffer, int32_t Count)
{
    // Pipes and terminals deliver in pieces: keep reading until Count or the end of data. An
    // error is never taken for the end: that would pass a truncated source off as whole.
    auto* At = static_cast<uint8_t*>(Buffer);
    int32_t Done = 0;
    while (Done < Count && !FAtEnd) {
        const ssize_t N = ::read(FHandle, At + Done, static_cast<size_t>(Count - Done));
        if (N > 0) {
            Done += static_cast<int32_t>(N);
        } else if (N == 0) {
            FAtEnd = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(FHandle, POLLIN);
        } else if (errno != EINTR) {
            throw EReadError(Tr(Msg::ReadError), errno);
        }
    }
    return Done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count)
{
    const auto* At = static_cast<const uint8_t*>(Buffer);
    int32_t Done = 0;
    while (Done < Count) {
        const ssize_t N = ::write(FHandle, At + Done, static_cast<size_t>(Count - Done));
        if (N > 0) {
            Done += static_cast<int32_t>(N);
        } else if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitFor(FHandle, POLLOUT);
        } else if (N == 0 || errno != EINTR) {
            NoteStreamError(N == 0 ? EIO : errno);
            break;  // the short count becomes "Stream write error"
        }
    }
    return Done;
}

int64_t THandleStream::Seek(int64_t Offset, int Origin)
{
    int Whence;
    switch (Origin) {
    case soBeginning: Whence = SEEK_SET; break;
    case soCurrent: Whence = SEEK_CUR; break;
    case soEnd: Whence = SEEK_END; break;
    default: return -1;
    }
    const int64_t P = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
    if (P >= 0)
        FAtEnd = false;
    return P;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Files held by live TFileStream objects of this process, by device and inode: how many read
// each. A file being written is held by its writer alone (-1).
std::mutex HeldMutex;
std::map<std::pair<dev_t, ino_t>, int> HeldFiles;

}  // namespace

bool FileIsHeld(const std::string& Path)
{
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0)
        return false;
    std::lock_guard Lock(HeldMutex);
    return HeldFiles.count({St.st_dev, St.st_ino}) != 0;
}

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(-1), FFileName(FileName)
{
    const bool Creating = Mode == fmCreate;
    auto Fail = [&](int Fd, int Error) {
        if (Fd >= 0)
            ::close(Fd);
        if (Creating)
            throw EFCreateError(Format(Msg::FCreateError, FileName), Error);
        throw EFOpenError(Format(Msg::FOpenError, FileName), Error);
    };
    if (Mode != fmOpenRead && Mode != fmCreate)
        Fail(-1, EINVAL);

    // A FIFO opened for reading too would swallow what is written when no reader comes.
    struct stat Existing {};
    const bool Fifo = Creating && ::stat(FileName.c_str(), &Existing) == 0 && S_ISFIFO(Existing.st_mode);
    const int CreateFlags = (Fifo ? O_WRONLY : O_RDWR) | O_CREAT | O_CLOEXEC;
    const int Fd = Creating ? ::open(FileName.c_str(), CreateFlags, 0666)
                            : ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        Fail(Fd, errno);
    struct stat St {};
    if (::fstat(Fd, &St) != 0)
        Fail(Fd, errno);
    if (S_ISDIR(St.st_mode))
        Fail(Fd, EISDIR);

    std::lock_guard Lock(HeldMutex);
    // Reads share a file; a file written is shared with nothing, so that a target can never
    // truncate its own source. A refused create does not truncate.
    const auto Held = HeldFiles.find({St.st_dev, St.st_ino});
    if (Held != HeldFiles.end() && (Creating || Held->second < 0))
        Fail(Fd, EBUSY);
    if (Creating && S_ISREG(St.st_mode) && ::ftruncate(Fd, 0) != 0)
        Fail(Fd, errno);
    if (Creating)
        HeldFiles[{St.st_dev, St.st_ino}] = -1;
    else
        ++HeldFiles[{St.st_dev, St.st_ino}];
    FHandle = Fd;
    FStat = St;
}

TFileStream::~TFileStream()
{
    {
        std::lock_guard Lock(HeldMutex);
        const auto Held = HeldFiles.find({FStat.st_dev, FStat.st_ino});
        if (Held != HeldFiles.end() && (Held->second < 0 || --Held->second == 0))
            HeldFiles.erase(Held);
    }
    ::close(FHandle);
}

// ---------------------------------------------------------------------------------------------

TBufferedWriteStream::TBufferedWriteStream(TStream& Stream, int32_t BufferSize, int32_t BuffersBehind)
    : FStream(Stream), FBufferSize(std::max(BufferSize, 1)), FBuffersBehind(std::max(BuffersBehind, 0))
{
}

TBufferedWriteStream::~TBufferedWriteStream() = default;

// The buffer that fills, with room for Need bytes after those gathered. It grows as the bytes
// come, from 64 KiB to the full size: a small file's job neither clears nor maps a whole buffer.
uint8_t* TBufferedWriteStream::Current(int32_t Need)
{
    auto& Buffer = FWriter ? FWriter->Filling() : FBuffer;
    const auto Wanted = static_cast<size_t>(FGathered) + static_cast<size_t>(Need);
    if (Buffer.size() < Wanted) {
        size_t Size = std::max<size_t>(Buffer.size(), 64 << 10);
        while (Size < Wanted)
            Size *= 2;
        try {
            Buffer.resize(std::min(Size, static_cast<size_t>(FBufferSize)));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    return Buffer.data();
}

// A failure of the writer thread becomes the stream's; an exception it met beneath comes out
// here, once.
void TBufferedWriteStream::TakeWriterFailure()
{
    if (!FWriter || FFailed || !FWriter->Failed())
        return;
    FFailed = true;
    FError = FWriter->Error();
    if (auto Raised = FWriter->TakeRaised())
        std::rethrow_exception(Raised);
}

// Whether the stream has failed; the reason is noted for the caller.
bool TBufferedWriteStream::Failed()
{
    if (FFailed)
        NoteStreamError(FError);
    return FFailed;
}

// The buffer that fills goes to be written: to the writer thread, which hands back a free one,
// or at once. The thread is started when more is to come after a full buffer. False when the
// stream has failed.
bool TBufferedWriteStream::HandOff(bool MoreToCome)
{
    TakeWriterFailure();
    if (Failed())
        return false;
    if (FGathered == 0)
        return true;
    const int32_t Gathered = std::exchange(FGathered, 0);
    if (!FWriter && MoreToCome && FBuffersBehind > 0) {
        try {
            FWriter = std::make_unique<TWriteBehind>(FStream, FBuffersBehind, FBuffer);
        } catch (const std::system_error&) {
            FBuffersBehind = 0;  // no thread to be had (a process limit): this one writes
        }
    }
    if (FWriter) {
        FWriter->Pass(Gathered);
        TakeWriterFailure();
        return !Failed();
    }
    FFailed = true;  // until the stream beneath has taken it all, also when it raises
    ClearStreamError();
    if (FStream.Write(FBuffer.data(), Gathered) != Gathered) {
        FError = LastStreamError();
        return false;
    }
    FFailed = false;
    return true;
}

// Everything gathered written out; false when the stream has failed.
bool TBufferedWriteStream::Drain()
{
    if (!HandOff(false))
        return false;
    if (FWriter) {
        FWriter->Wait();
        TakeWriterFailure();
    }
    return !Failed();
}

int32_t TBufferedWriteStream::Write(const void* Buffer, int32_t Count)
{
    TakeWriterFailure();
    if (Failed() || Count <= 0)
        return 0;
    const auto* At = static_cast<const uint8_t*>(Buffer);
    if (FBuffersBehind == 0 && FGathered == 0 && Count >= FBufferSize) {
        // Nothing to gather it with: straight through.
        ClearStreamError();
        const int32_t W = FStream.Write(At, Count);
        if (W != Count) {
            FFailed = true;
            FError = LastStreamError();
        }
        return std::max(W, 0);
    }
    int32_t Done = 0;
    while (Done < Count) {
        // Bytes gathered by earlier calls may be among those lost, so this call reports none.
        if (FGathered == FBufferSize && !HandOff(true))
            return 0;
        const int32_t N = std::min(Count - Done, FBufferSize - FGathered);
        std::memcpy(Current(N) + FGathered, At + Done, static_cast<size_t>(N));
        FGathered += N;
        Done += N;
    }
    return Done;
}

uint8_t* TBufferedWriteStream::WriteArea(int32_t Count)
{
    TakeWriterFailure();
    if (Count <= 0 || Count > FBufferSize || Failed())
        return nullptr;
    if (FBufferSize - FGathered < Count && !HandOff(true))
        return nullptr;
    return Current(Count) + FGathered;
}

void TBufferedWriteStream::WriteAreaDone(int32_t Count)
{
    FGathered += std::clamp(Count, 0, FBufferSize - FGathered);
}

void TBufferedWriteStream::Flush()
{
    if (!Drain())
        throw EWriteError(Tr(Msg::WriteError), FError);
}

int32_t TBufferedWriteStream::Read(void* Buffer, int32_t Count)
{
    if (!Drain())
        return 0;
    return FStream.Read(Buffer, Count);
}

int64_t TBufferedWriteStream::Seek(int64_t Offset, int Origin)
{
    if (Origin == soCurrent && Offset == 0 && !FWriter) {
        const int64_t P = FStream.Seek(0, soCurrent);
        return P < 0 ? P : P + FGathered;
    }
    if (!Drain())
        return -1;
    return FStream.Seek(Offset, Origin);
}
