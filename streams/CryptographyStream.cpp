#include "streams/CryptographyStream.h"
#include "platform/Translate.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

TBasicCryptographyStream::TBasicCryptographyStream(TStream* Stream, TCryptography* Cryptography,
                                                   bool OwnsStream, bool OwnsCryptography)
    : TBasicStreamFilter(Stream, OwnsStream),
      FCryptography(Cryptography),
      FOwnedCryptography(OwnsCryptography ? Cryptography : nullptr)
{
    try {
        FBlock.assign(static_cast<size_t>(Cryptography->BlockSize()), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

TBasicCryptographyStream::~TBasicCryptographyStream() = default;

// ---------------------------------------------------------------------------------------------

TEncryptionStream::~TEncryptionStream()
{
    if (FBlockCount > 0) {
        try {
            Finish();
        } catch (...) {
            // A destructor cannot report; callers that care call Finish first.
        }
    }
}

bool TEncryptionStream::FlushBlock()
{
    if (!FBlockEncrypted) {
        if (!Cryptography().EncryptBlock(FBlock.data()))
            return false;
        FBlockEncrypted = true;
    }
    const int32_t W = Stream().Write(FBlock.data() + FBlockWritten, BlockSize() - FBlockWritten);
    FBlockWritten += std::max(W, 0);
    if (FBlockWritten < BlockSize())
        return false;
    FBlockCount = 0;
    FBlockEncrypted = false;
    FBlockWritten = 0;
    return true;
}

int32_t TEncryptionStream::Write(const void* Buffer, int32_t Count)
{
    if (FAreaFailed)
        return 0;
    const auto* At = static_cast<const uint8_t*>(Buffer);
    int32_t Result = 0;
    while (Count > 0) {
        if (FBlockCount == BlockSize() && !FlushBlock())
            break;
        if (FBlockCount == 0 && Count / BlockSize() >= BulkMinBlocks) {
            const int32_t N = WriteRun(At, Count / BlockSize());
            At += N;
            Count -= N;
            Result += N;
            if (FBlockCount == BlockSize())
                break;  // a block failed and stays pending
            continue;
        }
        const int32_t N = std::min(BlockSize() - FBlockCount, Count);
        std::memcpy(FBlock.data() + FBlockCount, At, static_cast<size_t>(N));
        At += N;
        Count -= N;
        Result += N;
        FBlockCount += N;
        if (FBlockCount == BlockSize() && !FlushBlock())
            break;
    }
    return Result;
}

// Encrypts Blocks whole blocks from the caller's data straight into the buffer of the stream
// beneath where it offers one, else into the scratch buffer and writes them, one write per
// scratch buffer. Returns the bytes taken; when a block is rejected or not written in full, it
// is left pending in FBlock just as the block-by-block path leaves it, counted in the result,
// and nothing after it is taken.
int32_t TEncryptionStream::WriteRun(const uint8_t* At, int32_t Blocks)
{
    const auto Size = static_cast<size_t>(BlockSize());
    constexpr size_t RunBytes = TStream::LargeCopyChunkSize;  // a whole copy step at a time
    const size_t RunBlocks = std::max(RunBytes / Size, size_t{1});
    int32_t Taken = 0;
    // Block Index of the run at Run is left pending.
    auto Pend = [&](const uint8_t* Run, size_t Index, bool Encrypted, int32_t Written) {
        std::memcpy(FBlock.data(), Run + Index * Size, Size);
        FBlockCount = BlockSize();
        FBlockEncrypted = Encrypted;
        FBlockWritten = Written;
        return Taken + static_cast<int32_t>((Index + 1) * Size);
    };
    while (Blocks > 0) {
        const size_t N = std::min(static_cast<size_t>(Blocks), RunBlocks);
        if (uint8_t* Area = Stream().WriteArea(static_cast<int32_t>(N * Size))) {
            const size_t Done = Cryptography().EncryptBlocksInto(At + Taken, Area, N);
            if (Done < N) {
                // Retried from the bytes the rejecting routine left, which are not written.
                const int32_t Result = Pend(Area, Done, false, 0);
                Stream().WriteAreaDone(static_cast<int32_t>(Done * Size));
                return Result;
            }
            Stream().WriteAreaDone(static_cast<int32_t>(N * Size));
        } else {
            if (FScratch.empty()) {
                try {
                    FScratch.resize(RunBlocks * Size);
                } catch (const std::bad_alloc&) {
                    throw EOutOfMemory();
                }
            }
            const size_t Done = Cryptography().EncryptBlocksInto(At + Taken, FScratch.data(), N);
            const auto Bytes = static_cast<int32_t>(Done * Size);
            const int32_t W = Bytes > 0 ? std::max(Stream().Write(FScratch.data(), Bytes), 0) : 0;
            if (W < Bytes)
                return Pend(FScratch.data(), static_cast<size_t>(W) / Size, true, W % BlockSize());
            if (Done < N)
                return Pend(FScratch.data(), Done, false, 0);
        }
        Taken += static_cast<int32_t>(N * Size);
        Blocks -= static_cast<int32_t>(N);
    }
    return Taken;
}

uint8_t* TEncryptionStream::WriteArea(int32_t Count)
{
    FArea = nullptr;
    if (FAreaFailed || FBlockCount != 0 || Count < BulkMinBlocks * BlockSize())
        return nullptr;
    FArea = Stream().WriteArea(Count);
    FAreaRoom = Count;
    return FArea;
}

void TEncryptionStream::WriteAreaDone(int32_t Count)
{
    uint8_t* Area = std::exchange(FArea, nullptr);
    if (!Area)
        return;
    Count = std::clamp(Count, 0, FAreaRoom);
    const int32_t Whole = Count / BlockSize();
    const size_t Done = Cryptography().EncryptBlocks(Area, static_cast<size_t>(Whole));
    Stream().WriteAreaDone(static_cast<int32_t>(Done) * BlockSize());
    if (Done < static_cast<size_t>(Whole)) {
        FAreaFailed = true;  // the rejected block's bytes are no longer at hand to retry
        return;
    }
    FBlockCount = Count - Whole * BlockSize();
    std::memcpy(FBlock.data(), Area + Whole * BlockSize(), static_cast<size_t>(FBlockCount));
}

void TEncryptionStream::Finish()
{
    if (FAreaFailed)
        throw EWriteError(Tr(Msg::WriteError), 0);
    if (FBlockCount > 0 && FBlockCount < BlockSize()) {
        std::fill(FBlock.begin() + FBlockCount, FBlock.end(), 0);
        FBlockCount = BlockSize();
    }
    ClearStreamError();
    if (FBlockCount == BlockSize() && !FlushBlock())
        throw EWriteError(Msg::WriteError, LastStreamError());
}

// ---------------------------------------------------------------------------------------------

int32_t TDecryptionStream::Read(void* Buffer, int32_t Count)
{
    auto* At = static_cast<uint8_t*>(Buffer);
    int32_t Result = 0;
    while (Count > 0) {
        if (FBlockCount == 0 && Count / BlockSize() >= BulkMinBlocks) {
            const int32_t Whole = Count / BlockSize() * BlockSize();
            const int32_t N = ReadRun(At, Count / BlockSize());
            At += N;
            Count -= N;
            Result += N;
            if (N < Whole)
                break;
            continue;
        }
        if (FBlockCount == 0) {
            const int32_t R = Stream().Read(FBlock.data(), BlockSize());
            if (R < BlockSize()) {
                if (R > 0)
                    FFragment = R;  // nothing more after it: what it was stays
                GiveBack(R);
                break;
            }
            if (!Cryptography().DecryptBlock(FBlock.data()))
                break;
            FBlockPos = 0;
            FBlockCount = BlockSize();
        }
        const int32_t N = std::min(Count, FBlockCount);
        std::memcpy(At, FBlock.data() + FBlockPos, static_cast<size_t>(N));
        At += N;
        FBlockPos += N;
        FBlockCount -= N;
        Count -= N;
        Result += N;
    }
    return Result;
}

// Reads Blocks whole blocks straight into the caller's buffer with one read and decrypts them
// there. Returns the bytes delivered; fewer than asked when the stream beneath came up short
// (a trailing fragment is given back, as block-by-block reads give it back) or a block was
// rejected (that block is consumed; what followed it is given back to the stream beneath).
int32_t TDecryptionStream::ReadRun(uint8_t* At, int32_t Blocks)
{
    const int32_t Want = Blocks * BlockSize();
    const int32_t R = std::clamp(Stream().Read(At, Want), 0, Want);
    if (R < Want && R > 0)
        FFragment = R % BlockSize();
    const size_t Whole = static_cast<size_t>(R / BlockSize());
    const size_t Done = Cryptography().DecryptBlocks(At, Whole);
    const size_t Consumed = Done < Whole ? Done + 1 : Whole;
    GiveBack(R - static_cast<int32_t>(Consumed) * BlockSize());
    return static_cast<int32_t>(Done) * BlockSize();
}

// Bytes read beneath that are no part of the decrypted data (a trailing fragment of less than
// a block) go back, so that positions stay those of the data Read hands out. A stream that
// cannot seek back has no positions to keep.
void TDecryptionStream::GiveBack(int32_t Bytes)
{
    if (Bytes > 0)
        Stream().Seek(-Bytes, soCurrent);
}

// A refused seek (a target before the start, or one the stream beneath refuses) returns -1
// and leaves the loaded block and the stream beneath as they were.
int64_t TDecryptionStream::PositionAt(int64_t Target)
{
    if (Target < 0)
        return -1;
    const int64_t R = Target % BlockSize();
    int64_t P = Stream().Seek(Target - R, soBeginning);
    if (P < 0)
        return -1;
    FBlockCount = 0;
    FBlockPos = 0;
    // Skip into the block by reading through the filter, which loads and decrypts it.
    for (int64_t I = 0; I < R; ++I) {
        uint8_t Byte;
        if (Read(&Byte, 1) < 1)
            break;
        ++P;
    }
    return P;
}

namespace {

// Base + Offset; -1 when the stream beneath gave no Base or the sum does not fit.
int64_t TargetOf(int64_t Base, int64_t Offset)
{
    int64_t Target;
    if (Base < 0 || __builtin_add_overflow(Base, Offset, &Target))
        return -1;
    return Target;
}

}  // namespace

int64_t TDecryptionStream::Seek(int64_t Offset, int Origin)
{
    switch (Origin) {
    case soBeginning:
        return PositionAt(Offset);
    case soCurrent: {
        // The stream beneath stands at the end of the loaded block; the bytes not yet handed
        // out lie before it.
        const int64_t Beneath = Stream().Seek(0, soCurrent);
        if (Beneath < 0)
            return -1;
        const int64_t Current = Beneath - FBlockCount;
        return Offset == 0 ? Current : PositionAt(TargetOf(Current, Offset));
    }
    case soEnd: {
        const int64_t Here = Stream().Seek(0, soCurrent);
        const int64_t P = PositionAt(TargetOf(Stream().Seek(0, soEnd), Offset));
        if (P < 0 && Here >= 0)
            Stream().Seek(Here, soBeginning);  // the loaded block still belongs there
        return P;
    }
    default:
        throw Exception(Tr("Invalid seek origin"));
    }
}
