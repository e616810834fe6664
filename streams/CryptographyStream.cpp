#include "CryptographyStream.h"

#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <new>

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
    const auto* At = static_cast<const uint8_t*>(Buffer);
    int32_t Result = 0;
    while (Count > 0) {
        if (FBlockCount == BlockSize() && !FlushBlock())
            break;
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

void TEncryptionStream::Finish()
{
    if (FBlockCount > 0 && FBlockCount < BlockSize()) {
        std::fill(FBlock.begin() + FBlockCount, FBlock.end(), 0);
        FBlockCount = BlockSize();
    }
    if (FBlockCount == BlockSize() && !FlushBlock())
        throw EWriteError(Msg::WriteError);
}

// ---------------------------------------------------------------------------------------------

int32_t TDecryptionStream::Read(void* Buffer, int32_t Count)
{
    auto* At = static_cast<uint8_t*>(Buffer);
    int32_t Result = 0;
    while (Count > 0) {
        if (FBlockCount == 0) {
            if (Stream().Read(FBlock.data(), BlockSize()) < BlockSize())
                break;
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

int64_t TDecryptionStream::PositionAt(int64_t Target)
{
    const int64_t R = Target % BlockSize();
    int64_t P = Stream().Seek(Target - R, soBeginning);
    FBlockCount = 0;
    FBlockPos = 0;
    if (P < 0)
        return P;
    // Skip into the block by reading through the filter, which loads and decrypts it.
    for (int64_t I = 0; I < R; ++I) {
        uint8_t Byte;
        if (Read(&Byte, 1) < 1)
            break;
        ++P;
    }
    return P;
}

int64_t TDecryptionStream::Seek(int64_t Offset, int Origin)
{
    switch (Origin) {
    case soBeginning:
        return PositionAt(Offset);
    case soCurrent: {
        // The stream beneath stands at the end of the loaded block; the bytes not yet handed
        // out lie before it.
        const int64_t Current = Stream().Seek(0, soCurrent) - FBlockCount;
        return Offset == 0 ? Current : PositionAt(Current + Offset);
    }
    case soEnd:
        return PositionAt(Offset + Stream().Seek(0, soEnd));
    default:
        throw Exception("Invalid seek origin");
    }
}
