#include "age/Payload.h"
#include "platform/Translate.h"

#include "age/Errors.h"

#include "platform/Wipe.h"
#include "platform/WorkShare.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace {

void ChunkNonce(uint64_t Counter, bool Last, uint8_t Nonce[12])
{
    std::memset(Nonce, 0, 12);
    for (int I = 0; I < 8; ++I)
        Nonce[10 - I] = static_cast<uint8_t>(Counter >> (8 * I));
    Nonce[11] = Last ? 1 : 0;
}

void PayloadKey(const TFileKey& FileKey, const uint8_t Nonce[16], TKey32& Key)
{
    Hkdf(FileKey.data(), FileKey.size(), Nonce, 16, "payload", Key);
}

// Reads until Count bytes or the end.
size_t ReadFull(TStream& In, uint8_t* Out, size_t Count)
{
    size_t Done = 0;
    while (Done < Count) {
        const int32_t Got = In.Read(Out + Done, static_cast<int32_t>(Count - Done));
        if (Got <= 0)
            break;
        Done += static_cast<size_t>(Got);
    }
    return Done;
}

// Chunks sealed or opened on every free processor, and written, at a time. Fifteen sealed
// chunks (960 KiB and tags) fit in one of the target's 1 MiB buffers, sixteen opened ones too:
// they are put straight there.
constexpr size_t SealBatch = 15, OpenBatch = 16;
constexpr size_t MostBatch = std::max(SealBatch, OpenBatch);

// The sizes of the chunks in Have bytes of chunks of Size each: whole ones, then the rest.
size_t ChunksIn(size_t Have, size_t Size) { return Have == 0 ? 1 : (Have + Size - 1) / Size; }

// Room for secret bytes, neither cleared when made nor touched past what was used: a small
// file's job maps no more of it than its data. Wiped up to the most it held.
class TSecretBuffer {
public:
    explicit TSecretBuffer(size_t Size) : FData(std::make_unique_for_overwrite<uint8_t[]>(Size)), FSize(Size) {}
    ~TSecretBuffer() { Wipe(); }
    TSecretBuffer(const TSecretBuffer&) = delete;
    TSecretBuffer& operator=(const TSecretBuffer&) = delete;
    uint8_t* data() { return FData.get(); }
    size_t size() const { return FSize; }
    // The first Count bytes are about to hold data.
    void Use(size_t Count) { FUsed = std::max(FUsed, std::min(Count, FSize)); }
    void Wipe()
    {
        WipeBytes(FData.get(), FUsed);
        FUsed = 0;
    }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FSize, FUsed = 0;
};

// The data in batches of chunks. A batch holds Batch chunks and, to know whether the data ends
// in it, the chunk after them, which then begins the next batch. Two buffers: the next batch is
// read into one while this one's chunks are worked on in the other (by the caller, while the
// helpers start: a reader thread of its own was slower on two processors). Wiped at the end.
class TBatches {
public:
    using TRead = std::function<size_t(uint8_t* Out, size_t Count)>;
    TBatches(TRead Read, size_t Chunk, size_t Batch)
        : FRead(std::move(Read)), FChunk(Chunk), FBatch(Batch), FBuffers{TSecretBuffer((Batch + 1) * Chunk),
                                                                        TSecretBuffer((Batch + 1) * Chunk)}
    {
    }
    TBatches(const TBatches&) = delete;
    TBatches& operator=(const TBatches&) = delete;

    // Reads the batch after this one (at the start, the first) into the other buffer; touches
    // nothing of this one but its last chunk, which it copies. Not after the end.
    void ReadNext()
    {
        auto& Next = FBuffers[1 - FThis];
        size_t Carried = 0;
        if (FStarted) {
            std::memcpy(Next.data(), FBuffers[FThis].data() + FBatch * FChunk, FChunk);
            Carried = FChunk;
        }
        FStarted = true;
        Next.Use(Next.size());  // a read may fill what it does not report
        FNextHave = Carried + FRead(Next.data() + Carried, Next.size() - Carried);
    }
    // The batch read last becomes this one; then Data, Have, Chunks and End describe it.
    void Advance()
    {
        FThis = 1 - FThis;
        FHave = FNextHave;
        FEnd = FHave < FBuffers[FThis].size();
    }
    uint8_t* Data() { return FBuffers[FThis].data(); }
    size_t Have() const { return FEnd ? FHave : FBatch * FChunk; }  // the bytes this batch takes
    bool End() const { return FEnd; }
    size_t Chunks() const { return FEnd ? ChunksIn(FHave, FChunk) : FBatch; }

private:
    TRead FRead;
    size_t FChunk, FBatch;
    TSecretBuffer FBuffers[2];
    size_t FThis = 1;
    size_t FHave = 0, FNextHave = 0;
    bool FStarted = false, FEnd = false;
};

// Where a batch's output goes: straight into Out's buffer when it offers room, else into a
// buffer of its own, then written.
class TBatchOutput {
public:
    TBatchOutput(TStream& Out, size_t Most) : FOut(Out), FOwn(Most) {}
    ~TBatchOutput() { Wipe(); }
    TBatchOutput(const TBatchOutput&) = delete;
    TBatchOutput& operator=(const TBatchOutput&) = delete;

    // Room for Count bytes, at most Most.
    uint8_t* Room(size_t Count)
    {
        FCount = Count;
        FAt = Count ? FOut.WriteArea(static_cast<int32_t>(Count)) : nullptr;
        if (!FAt) {
            FOwn.Use(Count);
            FAt = FOwn.data();
        }
        return FAt;
    }
    void Done()
    {
        if (FAt == FOwn.data())
            FOut.WriteBuffer(FAt, static_cast<int32_t>(FCount));
        else
            FOut.WriteAreaDone(static_cast<int32_t>(FCount));
        FAt = nullptr;
    }
    // Clears the room not yet written (plaintext of a batch that failed) and the own buffer.
    void Wipe()
    {
        if (FAt && FAt != FOwn.data())
            WipeBytes(FAt, FCount);
        FAt = nullptr;
        FOwn.Wipe();
    }

private:
    TStream& FOut;
    TSecretBuffer FOwn;
    uint8_t* FAt = nullptr;
    size_t FCount = 0;
};

// Reads the next batch; what that raises is kept to come out once this batch is done with, as
// when the reads followed the work.
void ReadNext(TBatches& Batches, std::exception_ptr& Failed)
{
    try {
        Batches.ReadNext();
    } catch (...) {
        Failed = std::current_exception();
    }
}

// A cipher for each chunk of a batch: the threads that share one never share a cipher.
class TCiphers {
public:
    TCiphers(const TKey32& Key, bool Sealing)
    {
        for (size_t C = 0; C <= MostBatch; ++C)
            FCiphers.push_back(std::make_unique<TChunkCipher>(Key, Sealing));
    }
    TChunkCipher& operator[](size_t C) { return *FCiphers[C]; }

private:
    std::vector<std::unique_ptr<TChunkCipher>> FCiphers;
};

}  // namespace

void SealPayload(TStream& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress)
{
    uint8_t Nonce[16];
    RandomBytes(Nonce, sizeof Nonce);
    Out.WriteBuffer(Nonce, sizeof Nonce);
    TKey32 Key;
    PayloadKey(FileKey, Nonce, Key);
    TCiphers Ciphers(Key, true);
    TBatches Plain([&In](uint8_t* At, size_t Count) { return ReadFull(In, At, Count); }, AgeChunkSize, SealBatch);
    // At the end, the batch and the chunk read ahead are all sealed.
    TBatchOutput Sealed(Out, (SealBatch + 1) * AgeSealedChunkSize);
    int64_t Done = 0;
    Plain.ReadNext();
    for (uint64_t First = 0;; First += SealBatch) {
        Plain.Advance();
        const size_t Have = Plain.Have(), Count = Plain.Chunks();
        const bool End = Plain.End();
        const uint8_t* From = Plain.Data();
        // Sealed chunks lie a tag apart: written as one run.
        uint8_t* To = Sealed.Room(Have + 16 * Count);
        std::atomic<bool> Failed = false;
        std::exception_ptr ReadFailed;
        ShareWork(
            Count,
            [&](size_t C) {
                const size_t Size = std::min(AgeChunkSize, Have - std::min(Have, C * AgeChunkSize));
                uint8_t N[12];
                ChunkNonce(First + C, End && C + 1 == Count, N);
                if (!Ciphers[C].Seal(N, From + C * AgeChunkSize, Size, To + C * AgeSealedChunkSize))
                    Failed = true;
                // The cipher leaves the key's words broadcast in its stack frame and its vector
                // registers, on whichever thread.
                WipeStackBelow();
                WipeVectorRegisters();
            },
            [&] {
                if (!End)
                    ReadNext(Plain, ReadFailed);
            });
        if (Failed)
            throw EAgeError(Tr("the cryptographic library could not start"));
        Sealed.Done();
        Done += static_cast<int64_t>(Have);
        if (Progress)
            Progress(Done);
        if (End)
            break;
        if (ReadFailed)
            std::rethrow_exception(ReadFailed);
    }
}

int64_t OpenPayload(TAgeInput& In, TStream& Out, const TFileKey& FileKey, const TAgeProgress& Progress)
{
    uint8_t Nonce[16];
    if (In.Read(Nonce, sizeof Nonce) != sizeof Nonce)
        throw EAgeError(Tr("the age file is truncated: it ends before its payload"));
    TKey32 Key;
    PayloadKey(FileKey, Nonce, Key);
    TCiphers Ciphers(Key, false);
    TBatches Sealed([&In](uint8_t* At, size_t Count) { return In.Read(At, Count); }, AgeSealedChunkSize, OpenBatch);
    TBatchOutput Plain(Out, (OpenBatch + 1) * AgeChunkSize);
    std::vector<char> Opened(OpenBatch + 1);
    int64_t Done = 0;
    const auto Wipe = [&Plain] { Plain.Wipe(); };
    Sealed.ReadNext();
    for (uint64_t First = 0;; First += OpenBatch) {
        Sealed.Advance();
        const size_t Have = Sealed.Have(), Count = Sealed.Chunks();
        const bool End = Sealed.End();
        const uint8_t* From = Sealed.Data();
        const auto SizeOf = [&](size_t C) { return std::min(AgeSealedChunkSize, Have - std::min(Have, C * AgeSealedChunkSize)); };
        // Whole chunks but perhaps the last; one shorter than a tag opens to nothing.
        const size_t Bytes = (Count - 1) * AgeChunkSize + SizeOf(Count - 1) - std::min<size_t>(SizeOf(Count - 1), 16);
        uint8_t* To = Plain.Room(Bytes);
        std::exception_ptr ReadFailed;
        ShareWork(
            Count,
            [&](size_t C) {
                uint8_t N[12];
                ChunkNonce(First + C, End && C + 1 == Count, N);
                Opened[C] = Ciphers[C].Open(N, From + C * AgeSealedChunkSize, SizeOf(C), To + C * AgeChunkSize);
                WipeStackBelow();
                WipeVectorRegisters();
            },
            [&] {
                if (!End)
                    ReadNext(Sealed, ReadFailed);
            });
        for (size_t C = 0; C < Count; ++C) {
            if (Opened[C])
                continue;
            Wipe();
            // Tell the user which of the ways it can be wrong this is.
            const bool Last = End && C + 1 == Count;
            const std::string Chunk = std::to_string(First + C + 1);
            if (SizeOf(C) < 16)  // not even a tag: the end came early
                throw EAgeError(Tr("the age file is truncated"));
            uint8_t N[12];
            std::vector<uint8_t> Scratch(AgeChunkSize);
            const auto Opens = [&](bool AsLast) {
                ChunkNonce(First + C, AsLast, N);
                const bool Ok = Open(Key, N, From + C * AgeSealedChunkSize, SizeOf(C), Scratch.data());
                WipeStackBelow();
                WipeVectorRegisters();
                WipeBytes(Scratch.data(), Scratch.size());
                return Ok;
            };
            // libsodium's word against the chunk cipher's: the cipher itself failed.
            if (Opens(Last))
                throw EAgeError(Tr("the cryptographic library could not start"));
            const bool Other = Opens(!Last);
            if (Other)
                throw EAgeError(Last ? Tr("the age file is truncated: it ends after chunk %1, which is not its last", {Chunk})
                                     : std::string(Tr("the age file has data after its end")));
            throw EAgeError(Tr("the age file was altered or damaged: chunk %1 does not authenticate", {Chunk}));
        }
        // Only a payload of nothing ends in an empty chunk.
        if (End && First + Count > 1 && SizeOf(Count - 1) == 16) {
            Wipe();
            throw EAgeError(Tr("the age file is damaged: its last chunk is empty"));
        }
        Plain.Done();
        Done += static_cast<int64_t>(Bytes);
        if (Progress)
            Progress(Done);
        if (End)
            break;
        if (ReadFailed)
            std::rethrow_exception(ReadFailed);
    }
    Wipe();
    return Done;
}
