#include "platform/Classes.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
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
        throw EReadError(Msg::ReadError);
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count)
{
    ClearStreamError();
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(Msg::WriteError, LastStreamError());
}

namespace {
thread_local int StreamError = 0;
}  // namespace

int LastStreamError() { return StreamError; }
void ClearStreamError() { StreamError = 0; }
void NoteStreamError(int Error) { StreamError = Error; }

int64_t TStream::CopyFrom(TStream& Source, int64_t Count, const TCopyProgress& OnChunk)
{
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    const int64_t Result = Count;
    if (Count <= 0)
        return Result;
    std::vector<uint8_t> Buffer;
    while (Count > 0) {
        const auto N = static_cast<int32_t>(std::min<int64_t>(Count, CopyChunkSize));
        if (uint8_t* Area = WriteArea(N)) {
            // Read straight into the place the bytes are written from.
            Source.ReadBuffer(Area, N);
            WriteAreaDone(N);
        } else {
            Buffer.resize(static_cast<size_t>(std::min<int64_t>(Result, CopyChunkSize)));
            Source.ReadBuffer(Buffer.data(), N);
            WriteBuffer(Buffer.data(), N);
        }
        Count -= N;
        if (OnChunk)
            OnChunk(Result - Count, Result);
    }
    return Result;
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
            throw EReadError(Msg::ReadError, errno);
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

// Files held by live TFileStream objects of this process, by device and inode.
std::mutex HeldMutex;
std::set<std::pair<dev_t, ino_t>> HeldFiles;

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
    const bool Fifo = ::stat(FileName.c_str(), &Existing) == 0 && S_ISFIFO(Existing.st_mode);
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
    if (HeldFiles.count({St.st_dev, St.st_ino}) != 0)
        Fail(Fd, EBUSY);  // held without sharing; a created file is not truncated
    if (Creating && S_ISREG(St.st_mode) && ::ftruncate(Fd, 0) != 0)
        Fail(Fd, errno);
    HeldFiles.insert({St.st_dev, St.st_ino});
    FHandle = Fd;
    FDevice = St.st_dev;
    FInode = St.st_ino;
}

TFileStream::~TFileStream()
{
    {
        std::lock_guard Lock(HeldMutex);
        HeldFiles.erase({FDevice, FInode});
    }
    ::close(FHandle);
}

// ---------------------------------------------------------------------------------------------

// The thread that writes full buffers behind the one that fills, and what it shares with it.
struct TBufferedWriteStream::TWriter {
    std::mutex Mutex;
    std::condition_variable Wake;  // for the writer: a buffer to write, or stop
    std::condition_variable Done;  // for the filler: a buffer free, or everything written
    std::deque<std::pair<size_t, int32_t>> Queue;  // buffer, bytes
    std::vector<size_t> Free;
    bool Busy = false;
    bool Stop = false;
    bool Failed = false;
    int Error = 0;
    std::exception_ptr Raised;  // from the stream beneath, to come out of the filler's next call
    std::thread Thread;

    void Run(TStream& Beneath, std::vector<std::unique_ptr<uint8_t[]>>& Buffers)
    {
        std::unique_lock Lock(Mutex);
        for (;;) {
            Wake.wait(Lock, [this] { return Stop || !Queue.empty(); });
            if (Stop)
                return;
            const auto [Index, Bytes] = Queue.front();
            Queue.pop_front();
            if (!Failed) {  // after a failure the rest is dropped: the job fails anyway
                Busy = true;
                Lock.unlock();
                bool Ok = false;
                int Why = 0;
                std::exception_ptr Thrown;
                try {
                    ClearStreamError();
                    Ok = Beneath.Write(Buffers[Index].get(), Bytes) == Bytes;
                    Why = LastStreamError();
                } catch (...) {
                    Thrown = std::current_exception();
                }
                Lock.lock();
                Busy = false;
                if (!Ok) {
                    Failed = true;
                    Error = Why;
                    Raised = Thrown;
                }
            }
            Free.push_back(Index);
            Done.notify_all();
        }
    }
};

TBufferedWriteStream::TBufferedWriteStream(TStream& Stream, int32_t BufferSize, int32_t Behind)
    : FStream(Stream), FBufferSize(std::max(BufferSize, 1)), FBuffers(static_cast<size_t>(std::max(Behind, 0)) + 1)
{
    if (Behind > 0) {
        FWriter = std::make_unique<TWriter>();
        for (size_t I = 1; I < FBuffers.size(); ++I)
            FWriter->Free.push_back(I);
    }
}

TBufferedWriteStream::~TBufferedWriteStream()
{
    if (!FWriter)
        return;
    {
        std::lock_guard Lock(FWriter->Mutex);
        FWriter->Stop = true;  // what is queued is dropped; a write under way ends first
        FWriter->Queue.clear();
    }
    FWriter->Wake.notify_one();
    if (FWriter->Thread.joinable())
        FWriter->Thread.join();
}

uint8_t* TBufferedWriteStream::Current()
{
    auto& Buffer = FBuffers[FCurrent];
    if (!Buffer) {
        try {
            Buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(FBufferSize));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    return Buffer.get();
}

// Learns a failure of the writer: true when the stream has failed (the reason noted for the
// caller); an exception beneath comes out here, once.
bool TBufferedWriteStream::Failed()
{
    if (FWriter && !FFailed) {
        std::unique_lock Lock(FWriter->Mutex);
        if (FWriter->Failed) {
            FFailed = true;
            FError = FWriter->Error;
            if (auto Raised = std::exchange(FWriter->Raised, nullptr)) {
                Lock.unlock();
                std::rethrow_exception(Raised);
            }
        }
    }
    if (FFailed)
        NoteStreamError(FError);
    return FFailed;
}

// The buffer that fills goes to be written: at once, or to the writer, which hands back a free
// one. False when the stream has failed.
bool TBufferedWriteStream::HandOff()
{
    if (Failed())
        return false;
    if (FGathered == 0)
        return true;
    const int32_t Gathered = std::exchange(FGathered, 0);
    if (FWriter && !FWriter->Thread.joinable()) {
        try {
            FWriter->Thread = std::thread([this] { FWriter->Run(FStream, FBuffers); });
        } catch (const std::system_error&) {
            FWriter.reset();  // no thread to be had (a process limit): this one writes
        }
    }
    if (!FWriter) {
        FFailed = true;  // until the stream beneath has taken it all, also when it raises
        ClearStreamError();
        if (FStream.Write(FBuffers[FCurrent].get(), Gathered) != Gathered) {
            FError = LastStreamError();
            return false;
        }
        FFailed = false;
        return true;
    }
    {
        std::unique_lock Lock(FWriter->Mutex);
        FWriter->Queue.emplace_back(FCurrent, Gathered);
        FWriter->Wake.notify_one();
        FWriter->Done.wait(Lock, [this] { return !FWriter->Free.empty() || FWriter->Failed; });
        if (!FWriter->Free.empty()) {
            FCurrent = FWriter->Free.back();
            FWriter->Free.pop_back();
        }
    }
    return !Failed();
}

// Everything gathered written out; false when the stream has failed.
bool TBufferedWriteStream::Drain()
{
    // Nothing handed to the writer yet (all of a small file is in the buffer that fills): this
    // thread writes it, rather than start one for a single write.
    if (FWriter && !FWriter->Thread.joinable())
        FWriter.reset();
    if (!HandOff())
        return false;
    if (FWriter) {
        std::unique_lock Lock(FWriter->Mutex);
        FWriter->Done.wait(Lock, [this] { return (FWriter->Queue.empty() && !FWriter->Busy) || FWriter->Failed; });
    }
    return !Failed();
}

int32_t TBufferedWriteStream::Write(const void* Buffer, int32_t Count)
{
    if (Failed() || Count <= 0)
        return 0;
    const auto* At = static_cast<const uint8_t*>(Buffer);
    if (!FWriter && FGathered == 0 && Count >= FBufferSize) {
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
        const int32_t N = std::min(Count - Done, FBufferSize - FGathered);
        std::memcpy(Current() + FGathered, At + Done, static_cast<size_t>(N));
        FGathered += N;
        Done += N;
        // Bytes gathered by earlier calls may be among those lost, so this call reports none.
        if (FGathered == FBufferSize && !HandOff())
            return 0;
    }
    return Done;
}

uint8_t* TBufferedWriteStream::WriteArea(int32_t Count)
{
    if (Count <= 0 || Count > FBufferSize || Failed())
        return nullptr;
    if (FBufferSize - FGathered < Count && !HandOff())
        return nullptr;
    return Current() + FGathered;
}

void TBufferedWriteStream::WriteAreaDone(int32_t Count)
{
    FGathered += std::clamp(Count, 0, FBufferSize - FGathered);
    if (FGathered == FBufferSize)
        HandOff();  // a failure shows at the next call
}

void TBufferedWriteStream::Flush()
{
    if (!Drain())
        throw EWriteError(Msg::WriteError, FError);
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
