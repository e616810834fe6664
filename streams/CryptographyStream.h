// Cipher streams: encrypt what is written through them, decrypt what is read through them.
// What a TEncryptionStream writes is the encrypted file format: the bare encrypted blocks,
// the last one completed with zero bytes; no header.
#pragma once

#include "cipher/Cryptography.h"
#include "streams/StreamFilters.h"

#include <memory>
#include <vector>

class TBasicCryptographyStream : public TBasicStreamFilter {
public:
    TBasicCryptographyStream(TStream* Stream, TCryptography* Cryptography, bool OwnsStream,
                             bool OwnsCryptography);
    ~TBasicCryptographyStream() override;

protected:
    TCryptography& Cryptography() const { return *FCryptography; }
    int32_t BlockSize() const { return static_cast<int32_t>(FBlock.size()); }

    // Runs of at least this many whole blocks go to the cipher's bulk operations in one call
    // and to the stream beneath in one read or write; shorter ones go block by block, as a
    // vector kernel gains nothing there.
    static constexpr int32_t BulkMinBlocks = 16;

    std::vector<uint8_t> FBlock;  // one block
    int32_t FBlockCount = 0;

private:
    TCryptography* FCryptography;
    std::unique_ptr<TCryptography> FOwnedCryptography;
};

// Write-only: each full block is encrypted and written to the stream beneath.
class TEncryptionStream : public TBasicCryptographyStream {
public:
    using TBasicCryptographyStream::TBasicCryptographyStream;
    // Finishes what Finish did not; never throws.
    ~TEncryptionStream() override;

    // Returns the bytes taken into the block buffer. A block whose encryption or write failed
    // stays pending and is retried before any further byte is taken, so the failure shows as
    // a short count on the next Write, or as an exception from Finish.
    int32_t Write(const void* Buffer, int32_t Count) override;

    // Completes the last partial block with zero bytes and writes it; raises EWriteError
    // ("Stream write error") when a block is left unwritten.
    void Finish();

    // Room in the buffer beneath for Count bytes, which WriteAreaDone encrypts where they lie: a
    // copy reads its source straight into it. Offered for runs of at least BulkMinBlocks blocks
    // with no block pending, where the stream beneath offers room.
    uint8_t* WriteArea(int32_t Count) override;
    // The whole blocks among the first Count bytes are encrypted in place and passed on; the
    // bytes of a last partial block wait as Write leaves them. A block the cipher rejects fails
    // the stream: the blocks before it are passed on, later Writes take nothing and Finish raises.
    void WriteAreaDone(int32_t Count) override;

private:
    bool FlushBlock();
    uint8_t* FArea = nullptr;  // the room handed out, until it is done
    int32_t FAreaRoom = 0;
    bool FAreaFailed = false;
    int32_t WriteRun(const uint8_t* At, int32_t Blocks);
    std::vector<uint8_t> FScratch;  // a run's encrypted blocks: the caller's data is const
    bool FBlockEncrypted = false;  // the pending full block is already encrypted
    int32_t FBlockWritten = 0;     // bytes of the pending encrypted block already written
};

// Read-only and seekable: reads whole blocks from beneath and hands out the plaintext.
class TDecryptionStream : public TBasicCryptographyStream {
public:
    using TBasicCryptographyStream::TBasicCryptographyStream;

    int32_t Read(void* Buffer, int32_t Count) override;
    // Positions are those of the decrypted data; a trailing fragment of less than a block
    // beneath is never part of it.
    int64_t Seek(int64_t Offset, int Origin) override;
    // The length of the trailing fragment the last short read that found data met beneath
    // (1 to a block less one byte), 0 when that data ended on a block boundary.
    int32_t FragmentLength() const { return FFragment; }

private:
    int64_t PositionAt(int64_t Target);
    int32_t ReadRun(uint8_t* At, int32_t Blocks);
    void GiveBack(int32_t Bytes);
    int32_t FBlockPos = 0;  // next decrypted byte of FBlock to hand out
    int32_t FFragment = 0;
};
