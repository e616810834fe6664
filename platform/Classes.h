// Byte streams of the class library: the TStream contract, file and handle streams, a buffered
// writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class TWriteBehind;

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Number of bytes actually moved; fewer than Count at the end of data or on failure.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Origin 0: from the beginning, 1: from the current position, 2: from the end.
    virtual int64_t Seek(int64_t Offset, int Origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
    int64_t Size();

    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);

    // The one copy loop: from Source, where it stands, until its end (a short read) or Limit
    // bytes (no limit when negative), at most Step bytes a step, read straight into this
    // stream's write area where it offers one. Returns the bytes copied; OnChunk, when given,
    // hears the bytes done after each step that moved some.
    int64_t CopyUpTo(TStream& Source, int64_t Limit, const std::function<void(int64_t Done)>& OnChunk = nullptr,
                     int32_t Step = CopyChunkSize);
    // Count 0 copies the whole Source from its start; a source that ends before Count raises
    // EReadError. OnChunk, when given, hears the bytes done and the total after each step.
    using TCopyProgress = std::function<void(int64_t Done, int64_t Total)>;
    int64_t CopyFrom(TStream& Source, int64_t Count, const TCopyProgress& OnChunk = nullptr);
    static constexpr int32_t CopyChunkSize = 61440;
    // The step for large files: enough bytes a step for the cipher to share among processors.
    static constexpr int32_t LargeCopyChunkSize = 1 << 20;

    // A stream that gathers what is written may let the writer put bytes straight into its
    // buffer: room for Count bytes, or nullptr (then Write as usual). WriteAreaDone takes the
    // first Count bytes of that room as written.
    virtual uint8_t* WriteArea(int32_t Count);
    virtual void WriteAreaDone(int32_t Count);
};

// A stream over an open file descriptor that it does not own (standard input and output).
class THandleStream : public TStream {
public:
    explicit THandleStream(int Handle) : FHandle(Handle) {}
    // Reads until Count or the end of data; a read error raises EReadError. Once the end was
    // met, reads give nothing until a seek: a terminal's Ctrl-D is not asked for twice.
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle;
    bool FAtEnd = false;
};

// The system's error number of the last write that fell short on this thread (0: none), for
// the reason beside "Stream write error". ClearStreamError before the write in question.
int LastStreamError();
void ClearStreamError();
void NoteStreamError(int Error);

inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmCreate = 0xFFFF;

// A disk file held without sharing: while it lives, this process cannot open or create the
// same file (by device and inode) again, so a target can never truncate its own source.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }
    // What fstat said of the file as it was opened.
    const struct stat& OpenStat() const { return FStat; }

private:
    std::string FFileName;
    struct stat FStat {};
};

// Whether a live TFileStream of this process holds the file at Path.
bool FileIsHeld(const std::string& Path);

// Gathers what is written into large writes beneath, so that a copy's 61440-byte steps cost
// fewer system calls. With BuffersBehind > 0, once a second buffer is needed, a thread of its
// own (TWriteBehind) writes up to that many full buffers while the next one fills, so reading,
// encrypting and writing overlap; a copy smaller than one buffer starts none. Nothing is
// hidden: a write beneath that falls short makes a Write return short (at once, or at a later
// call when the writing is behind) and every later Write take nothing, and Flush raise
// EWriteError; an exception beneath comes out of the call that wrote, or with the writing
// behind, out of the next call that hands on, writes out or asks for room. Reads, seeks and
// Flush write out what is gathered first. Destroying it without Flush drops what is gathered
// or queued and not yet written.
class TBufferedWriteStream : public TStream {
public:
    static constexpr int32_t DefaultBufferSize = 1 << 20;
    explicit TBufferedWriteStream(TStream& Stream, int32_t BufferSize = DefaultBufferSize, int32_t BuffersBehind = 0);
    ~TBufferedWriteStream() override;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    uint8_t* WriteArea(int32_t Count) override;
    void WriteAreaDone(int32_t Count) override;
    // Writes out everything gathered and waits until it is written.
    void Flush();

private:
    bool HandOff(bool MoreToCome);
    void TakeWriterFailure();
    bool Failed();
    bool Drain();
    uint8_t* Current(int32_t Need);
    TStream& FStream;
    int32_t FBufferSize;
    int32_t FBuffersBehind;
    std::vector<uint8_t> FBuffer;  // the one that fills until the writer takes the buffers over
    int32_t FGathered = 0;         // bytes in the one that fills
    bool FFailed = false;
    int FError = 0;  // the system's reason for the failure, kept for every later call
    std::unique_ptr<TWriteBehind> FWriter;  // once a second buffer is needed
};
