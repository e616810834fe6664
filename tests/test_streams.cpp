/*
 * Tests the stream filters that encrypt on writing and decrypt on reading, in blocks of 8 bytes.
 * Plain data goes through a filter into a memory, file or fault-injecting stream, and the result
 * is compared with separately encrypted data or the known plaintext. The first tests fix padding,
 * seeking, ownership and error reporting. Later ones run the filters beside simple block-at-a-time
 * models under random sizes and failures, then count the calls made on the stream beneath. An
 * encrypting filter has to be finished or destroyed before its target is compared, since a partial
 * last block is held back until then.
 */
#include "streams/CryptographyStream.h"
#include "tests/ForcedKernel.h"
#include "tests/RC5Reference.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <type_traits>
#include <unistd.h>

namespace {

// Each byte equals its index modulo 256, so in the short inputs used here a decrypted byte tells
// which position it came from.
std::vector<uint8_t> Sequence(size_t N)
{
    std::vector<uint8_t> V(N);
    for (size_t I = 0; I < N; ++I)
        V[I] = static_cast<uint8_t>(I);
    return V;
}

}  // namespace

TEST(TEncryptionStream, PadsTheLastBlockWithZeros)
{
    // Sizes round up to the next multiple of 8: 9 bytes need two blocks, 16 bytes. Empty input and
    // exact multiples gain no extra block.
    const std::pair<size_t, size_t> Sizes[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {13, 16}};
    for (const auto& [In, Out] : Sizes) {
        TRC5 Cipher("key");
        TMemoryStream Target;
        const auto Plain = Pattern(In);
        {
            TEncryptionStream S(&Target, &Cipher, false, false);
            S.WriteBuffer(Plain.data(), static_cast<int32_t>(Plain.size()));
        }  // freeing the filter pads and writes the last block
        EXPECT_EQ(Target.Data().size(), Out);
        EXPECT_EQ(Target.Data(), EncryptedWith("key", Plain)) << In;
    }
}

TEST(TEncryptionStream, OneCallOrSixteenSingleBytesGiveTheSameBlocks)
{
    const auto Plain = Pattern(16);
    TRC5 Cipher("k");
    TFailingStream One, Many;
    {
        TEncryptionStream S(&One, &Cipher, false, false);
        EXPECT_EQ(S.Write(Plain.data(), 16), 16);
        S.Finish();
    }
    {
        // No Finish here: 16 bytes fill two blocks exactly, so nothing is held back when the
        // filter goes out of scope.
        TEncryptionStream S(&Many, &Cipher, false, false);
        for (uint8_t B : Plain)
            EXPECT_EQ(S.Write(&B, 1), 1);
    }
    EXPECT_EQ(One.Data(), Many.Data());
    EXPECT_EQ(One.Data(), EncryptedWith("k", Plain));
    EXPECT_EQ(One.WriteCalls, (std::vector<int32_t>{8, 8})) << "nothing more at the end";
    EXPECT_EQ(Many.WriteCalls, (std::vector<int32_t>{8, 8}));
}

TEST(TDecryptionStream, ReadsHandOutBlocksInPieces)
{
    TRC5 Cipher("k");
    const auto Plain = Sequence(16);
    TMemoryStream Source(EncryptedWith("k", Plain));
    TDecryptionStream S(&Source, &Cipher, false, false);
    // Five does not divide the block size, so reads cross block borders: the second takes the 3
    // bytes left of the first block and 2 of the next. The fourth finds 1 byte.
    uint8_t Buf[5];
    std::vector<uint8_t> Got;
    std::vector<int32_t> Counts;
    for (int I = 0; I < 4; ++I) {
        const int32_t N = S.Read(Buf, 5);
        Counts.push_back(N);
        Got.insert(Got.end(), Buf, Buf + N);
    }
    EXPECT_EQ(Counts, (std::vector<int32_t>{5, 5, 5, 1}));
    EXPECT_EQ(Got, Plain);
}

TEST(TDecryptionStream, SeekPositionsWithinTheDecryptedData)
{
    struct Step {
        int64_t Offset;
        int Origin;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        int64_t Result;
        int ByteAfter;  // -1: no byte is left to read
    };
    // Relative seeks count from the byte handed out last, not from where the stream beneath
    // stands: after seeking to 11, an offset of 2 gives 13, though the whole block up to 16 may
    // have been read. A target beyond the end is not clamped to the size but rounded down to a
    // block border, so 100 gives 96.
    const Case Cases[] = {
        {"from the beginning", {{11, 0}}, 11, 11},
        {"from the end", {{-3, 2}}, 21, 21},
        {"from the current block boundary", {{8, 0}, {3, 1}}, 11, 11},
        {"from mid-block", {{11, 0}, {2, 1}}, 13, 13},
        {"back from mid-block", {{11, 0}, {-9, 1}}, 2, 2},
        {"position query mid-block", {{11, 0}, {0, 1}}, 11, 11},
        {"rewind", {{13, 0}, {0, 0}}, 0, 0},
        {"to the end", {{0, 2}}, 24, -1},
        {"beyond the end", {{100, 0}}, 96, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRC5 Cipher("pw");
        TMemoryStream Source(EncryptedWith("pw", Sequence(24)));
        TDecryptionStream S(&Source, &Cipher, false, false);
        int64_t Result = -1;
        // Only the last step's result is compared; the earlier ones just set the starting
        // position.
        for (const auto& St : C.Steps)
            Result = S.Seek(St.Offset, St.Origin);
        EXPECT_EQ(Result, C.Result);
        uint8_t Byte = 0xEE;
        const int32_t N = S.Read(&Byte, 1);
        if (C.ByteAfter < 0) {
            EXPECT_EQ(N, 0);
        } else {
            ASSERT_EQ(N, 1);
            EXPECT_EQ(Byte, C.ByteAfter);
        }
    }
}

TEST(TDecryptionStream, ATrailingFragmentIsNeverDecrypted)
{
    TRC5 Cipher("pw");
    auto Data = EncryptedWith("pw", Sequence(8));
    Data.insert(Data.end(), {1, 2, 3, 4, 5});  // 13 bytes
    TMemoryStream Source(Data);
    TDecryptionStream S(&Source, &Cipher, false, false);
    // The size counts whole blocks only, so 13 bytes beneath give 8.
    EXPECT_EQ(S.Size(), 8);
    S.SetPosition(0);
    TMemoryStream Out;
    // A count of 0 asks for the whole source.
    EXPECT_EQ(Out.CopyFrom(S, 0), 8);
    EXPECT_EQ(Out.Data(), Sequence(8));
}

TEST(TDecryptionStream, PositionsFollowWhatReadHandsOut)
{
    // 'S': Seek(Arg, Origin) returns Expected; 'R': Read(Arg) delivers Expected bytes, which
    // must be the plaintext from the position reached so far; 'P': Position(); 'Z': Size().
    struct Step {
        char Op;
        int64_t Arg;
        int Origin;
        int64_t Expected;
    };
    struct Case {
        const char* Name;
        size_t Beneath;  // bytes beneath: whole blocks, then a fragment of Beneath % 8
        std::vector<Step> Steps;
    };
    // With 74 bytes beneath, 72 are data and 2 are a fragment. Offsets from the end count from the
    // 74: -1 gives 73, which falls in the fragment and is rounded down to 72. A seek to before the
    // start returns -1 and leaves the position alone: after reading 3 bytes, -11 would lead to -8,
    // so the position stays 3 and the next read goes on from there.
    const Case Cases[] = {
        {"to the end over a fragment", 74, {{'S', 74, 0, 72}, {'P', 0, 0, 72}, {'S', -10, 1, 62}, {'R', 1, 0, 1}, {'P', 0, 0, 63}}},
        {"into the fragment from the end", 74, {{'S', -1, 2, 72}, {'P', 0, 0, 72}, {'R', 4, 0, 0}, {'S', -2, 1, 70}, {'R', 4, 0, 2}}},
        {"a bulk read over a fragment", 198, {{'R', 1000, 0, 192}, {'P', 0, 0, 192}, {'S', -8, 1, 184}, {'R', 8, 0, 8}}},
        {"a bulk read after a partly read block", 198, {{'R', 3, 0, 3}, {'R', 1000, 0, 189}, {'P', 0, 0, 192}, {'R', 1000, 0, 0}, {'P', 0, 0, 192}}},
        {"block reads over a fragment", 13, {{'R', 5, 0, 5}, {'R', 5, 0, 3}, {'P', 0, 0, 8}, {'R', 5, 0, 0}, {'P', 0, 0, 8}, {'S', -1, 1, 7}, {'R', 1, 0, 1}}},
        {"size over a fragment", 74, {{'R', 3, 0, 3}, {'Z', 0, 0, 72}, {'P', 0, 0, 3}, {'R', 1, 0, 1}}},
        {"only a fragment", 5, {{'Z', 0, 0, 0}, {'R', 10, 0, 0}, {'P', 0, 0, 0}}},
        {"a block before the start", 24, {{'R', 3, 0, 3}, {'S', -11, 1, -1}, {'P', 0, 0, 3}, {'R', 1, 0, 1}}},
        {"a byte before the start", 24, {{'S', 5, 0, 5}, {'S', -6, 1, -1}, {'P', 0, 0, 5}, {'R', 1, 0, 1}, {'S', -1, 0, -1}, {'S', -7, 0, -1}, {'R', 1, 0, 1}}},
        {"before the start from the end", 24, {{'R', 3, 0, 3}, {'S', -25, 2, -1}, {'P', 0, 0, 3}, {'R', 1, 0, 1}, {'S', -24, 2, 0}}},
        {"beyond the end", 24, {{'S', 100, 0, 96}, {'P', 0, 0, 96}, {'R', 1, 0, 0}, {'S', 0, 0, 0}, {'R', 1, 0, 1}}},
    };
    // A failed assertion ends its case only.
    auto Run = [](const Case& C) {
        const size_t Whole = C.Beneath / 8 * 8;
        const auto Plain = Sequence(Whole);
        auto Encrypted = EncryptedWith("pw", Plain);
        // Appends the fragment, for example 2 bytes when 74 are wanted. For a multiple of 8 it
        // adds nothing.
        Encrypted.resize(C.Beneath, 0xA5);
        TFailingStream Source(Encrypted);
        TRC5 Cipher("pw");
        TDecryptionStream S(&Source, &Cipher, false, false);
        // The test's own idea of the position, moved by successful seeks and by the bytes
        // delivered. It selects the plaintext that a read must match.
        int64_t Position = 0;
        for (size_t I = 0; I < C.Steps.size(); ++I) {
            const Step& St = C.Steps[I];
            SCOPED_TRACE(I);
            switch (St.Op) {
            case 'S': {
                const int64_t R = S.Seek(St.Arg, St.Origin);
                EXPECT_EQ(R, St.Expected);
                if (R >= 0)
                    Position = R;
                break;
            }
            case 'R': {
                std::vector<uint8_t> Buf(static_cast<size_t>(St.Arg));
                const int32_t N = S.Read(Buf.data(), static_cast<int32_t>(St.Arg));
                ASSERT_EQ(N, St.Expected);
                if (N > 0) {
                    // Ends the case before the comparison could run past the end of the plaintext.
                    ASSERT_LE(Position + N, static_cast<int64_t>(Whole));
                }
                EXPECT_TRUE(std::equal(Buf.begin(), Buf.begin() + N, Plain.begin() + Position));
                Position += N;
                break;
            }
            case 'P': {
                const size_t Reads = Source.ReadCalls.size();
                EXPECT_EQ(S.Position(), St.Expected);
                EXPECT_EQ(Source.ReadCalls.size(), Reads) << "the position query reads nothing";
                break;
            }
            case 'Z': EXPECT_EQ(S.Size(), St.Expected); break;
            }
        }
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Run(C);
    }
}

using TDecryptionFileTest = TempDirTest;

TEST_F(TDecryptionFileTest, SeekBeyondTheEndOfAFileStream)
{
    const auto Path = PathOf("x.vlq");
    WriteFile(Path, EncryptedWith("pw", Sequence(24)));
    TFileStream File(Path, fmOpenRead);
    TRC5 Cipher("pw");
    TDecryptionStream S(&File, &Cipher, false, false);
    EXPECT_EQ(S.Seek(100, 0), 96);
}

TEST_F(TDecryptionFileTest, PositionsBeyond4GiB)
{
    const auto Path = PathOf("big.vlq");
    // 5 GiB and 16 bytes, which no 32-bit position can hold.
    const int64_t Big = (int64_t{5} << 30) + 16;
    // Blocks are encrypted independently of their position, so these two can be prepared alone and
    // still decrypt correctly at the far end of the file.
    auto Tail = EncryptedWith("pw", Bytes("tail-of-a-big-fi"));
    {
        const int Fd = ::open(Path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(Fd, 0);
        // Only the last 16 bytes are written. The space before them stays a hole that reads as
        // zeros, which keeps the file cheap where the file system supports sparse files.
        ASSERT_EQ(::pwrite(Fd, Tail.data(), 16, Big - 16), 16);
        ::close(Fd);
    }
    TFileStream File(Path, fmOpenRead);
    TRC5 Cipher("pw");
    TDecryptionStream S(&File, &Cipher, false, false);
    EXPECT_EQ(S.Size(), Big);
    // The target lies in the middle of the last block, so that block has to be decrypted from its
    // start and its first 4 bytes skipped.
    EXPECT_EQ(S.Seek(-4, 2), Big - 4);
    char Buf[4];
    S.ReadBuffer(Buf, 4);
    EXPECT_EQ(std::string(Buf, 4), "g-fi");
    EXPECT_EQ(S.Seek(0, 1), Big);
}

TEST(TStreamFilters, RefusedOperationsNameTheBaseFilter)
{
    // The filters keep pointers to the stream and the cipher without owning them. Declared first,
    // these two are destroyed last and outlive the filters.
    TMemoryStream Beneath;
    TRC5 Cipher("");
    TBasicStreamFilter Basic(&Beneath, false);
    TEncryptionStream Enc(&Beneath, &Cipher, false, false);
    TDecryptionStream Dec(&Beneath, &Cipher, false, false);
    uint8_t Buf[8] = {};
    // The expected texts name the base class even for the two derived filters, so one set of
    // messages serves all three objects.
    const std::string Read = "Cannot read from this type of stream filter [TBasicStreamFilter]";
    const std::string Write = "Cannot write to this type of stream filter [TBasicStreamFilter]";
    const std::string Seek = "Cannot seek on this type of stream filter [TBasicStreamFilter]";
    EXPECT_EQ(MessageOf([&] { Basic.Read(Buf, 1); }), Read);
    EXPECT_EQ(MessageOf([&] { Basic.Write(Buf, 1); }), Write);
    EXPECT_EQ(MessageOf([&] { Basic.Seek(0, 0); }), Seek);
    EXPECT_EQ(MessageOf([&] { Enc.Read(Buf, 1); }), Read);
    // Offset 0 from the current position is a mere position query, yet the encrypting filter
    // refuses it too.
    EXPECT_EQ(MessageOf([&] { Enc.Seek(0, 1); }), Seek);
    EXPECT_EQ(MessageOf([&] { Dec.Write(Buf, 1); }), Write);
    // Valid origins are 0, 1 and 2. Both a distant value and the first one past the range are
    // tried.
    EXPECT_EQ(MessageOf([&] { Dec.Seek(0, 5); }), "Invalid seek origin");
    EXPECT_THROW(Dec.Seek(0, 3), Exception);
}

namespace {
// Reports its own destruction through a flag of the caller, which must therefore outlive the
// object.
struct TTrackedStream : TMemoryStream {
    explicit TTrackedStream(bool& Freed) : FFreed(Freed) {}
    ~TTrackedStream() override { FFreed = true; }
    bool& FFreed;
};
struct TTrackedCipher : TRC5 {
    explicit TTrackedCipher(bool& Freed) : TRC5("k"), FFreed(Freed) {}
    ~TTrackedCipher() override { FFreed = true; }
    bool& FFreed;
};
}  // namespace

TEST(TStreamFilters, OwnershipIsExplicit)
{
    for (bool Owns : {false, true}) {
        // Declared before the objects, whose destructors write to these flags.
        bool StreamFreed = false, CipherFreed = false;
        auto Stream = std::make_unique<TTrackedStream>(StreamFreed);
        auto Cipher = std::make_unique<TTrackedCipher>(CipherFreed);
        {
            TDecryptionStream S(Stream.get(), Cipher.get(), Owns, Owns);
        }
        EXPECT_EQ(StreamFreed, Owns);
        EXPECT_EQ(CipherFreed, Owns);
        // The filter has already deleted both objects, so the smart pointers must let go or they
        // would delete them a second time. Without ownership they do the deleting at the end of
        // the round.
        if (Owns) {
            (void)Stream.release();
            (void)Cipher.release();
        }
    }
}

TEST(TEncryptionStream, AFailedBlockWriteIsNeverReportedAsSuccess)
{
    const auto Plain = Pattern(24);
    {
        // Bytes of the same call after the failed block: a short count.
        TRC5 Cipher("k");
        TFailingStream Target;
        Target.WriteLimit = 8;
        TEncryptionStream S(&Target, &Cipher, false, false);
        // The first block fits the limit. The second is taken in full before its write fails, so
        // its bytes count: 8 + 8 = 16. The third is not touched.
        EXPECT_EQ(S.Write(Plain.data(), 24), 16);
        EXPECT_THROW(S.WriteBuffer(Plain.data(), 8), EWriteError) << "the pending block is retried and fails";
        EXPECT_THROW(S.Finish(), EWriteError);
    }
    {
        // A chunk ending on the failed block: the copy learns it at Finish at the latest.
        TRC5 Cipher("k");
        TMemoryStream Source(Plain);
        TFailingStream Target;
        Target.WriteLimit = 16;
        TEncryptionStream S(&Target, &Cipher, false, false);
        // The third block fails only after its 8 bytes were accepted, so the copy still counts 24
        // and the error has to surface at Finish.
        EXPECT_EQ(S.CopyFrom(Source, 0), 24);
        EXPECT_EQ(MessageOf([&] { S.Finish(); }), "Stream write error");
    }
    {
        // The final zero-completed block.
        TRC5 Cipher("k");
        TFailingStream Target;
        Target.WriteLimit = 0;
        auto S = std::make_unique<TEncryptionStream>(&Target, &Cipher, false, false);
        // Three bytes do not fill a block, so they are merely held and the refusing target is not
        // noticed yet.
        EXPECT_EQ(S->Write(Plain.data(), 3), 3);
        EXPECT_THROW(S->Finish(), EWriteError);
        EXPECT_NO_THROW(S.reset()) << "the destructor never throws";
        EXPECT_TRUE(Target.Data().empty());
    }
}

TEST(TEncryptionStream, ARetriedBlockIsWrittenOnceAndEncryptedOnce)
{
    for (int64_t Limit : {8, 11}) {  // the second block fails whole, or after 3 of its bytes
        SCOPED_TRACE(Limit);
        const auto Plain = Pattern(21);
        TRC5 Cipher("k");
        TFailingStream Target;
        Target.WriteLimit = Limit;
        TEncryptionStream S(&Target, &Cipher, false, false);
        // All 16 bytes are accepted although the second block could not be written out; it stays
        // pending in the filter.
        EXPECT_EQ(S.Write(Plain.data(), 16), 16);
        // The pending block has to go out before new bytes are taken. It fails again, so none of
        // the 5 is accepted.
        EXPECT_EQ(S.Write(Plain.data() + 16, 5), 0);
        Target.WriteLimit = 1000;
        EXPECT_EQ(S.Write(Plain.data() + 16, 5), 5);
        S.Finish();
        // With the limit of 11, three bytes of the second block were already out, so the retry
        // must send just the other five. Encrypting the block again or resending it from its start
        // would show up here.
        EXPECT_EQ(Target.Data(), EncryptedWith("k", Plain));
    }
}

TEST(TCryptographyStreams, ErrorsBeneathPropagateUnchanged)
{
    TRC5 Cipher("k");
    {
        TFailingStream Target;
        // The stream beneath throws inside the third block. Its own message must reach the caller
        // instead of a general write error.
        Target.ThrowAtByte = 20;
        TEncryptionStream S(&Target, &Cipher, false, false);
        const auto Plain = Pattern(64);
        EXPECT_EQ(MessageOf([&] { S.Write(Plain.data(), 64); }), "write failed");
    }
    {
        TFailingStream Source(EncryptedWith("k", Pattern(64)));
        Source.ThrowAtByte = 30;
        TDecryptionStream S(&Source, &Cipher, false, false);
        TMemoryStream Out;
        EXPECT_EQ(MessageOf([&] { Out.CopyFrom(S, 0); }), "read failed");
    }
    {
        TFailingStream Source(EncryptedWith("k", Pattern(64)));
        // Twelve bytes hold one whole block and half of another, so a request for 16 can deliver
        // only 8.
        Source.ReadLimit = 12;
        TDecryptionStream S(&Source, &Cipher, false, false);
        uint8_t Buf[16];
        EXPECT_EQ(S.Read(Buf, 16), 8) << "a short read beneath ends the read";
    }
}

// ---------------------------------------------------------------------------------------------
// The bulk paths against the block-by-block algorithm, written out here as it was, under
// short writes, short reads and rejected blocks.

namespace {

// Each byte xor 0x5A; while Reject is set it refuses, untouched, every block whose first
// byte is below 0x20. It holds no state, so both paths see the same answers.
class TPickyCipher : public TCryptography {
public:
    TPickyCipher() { Init("Picky", 8, 64, ""); }
    void KeySchedule() override {}
    // Xor with a constant undoes itself, so one transform serves both directions.
    bool EncryptBlock(void* Block) override { return Transform(Block); }
    bool DecryptBlock(void* Block) override { return Transform(Block); }
    bool Reject = false;

private:
    bool Transform(void* Block)
    {
        auto* P = static_cast<uint8_t*>(Block);
        if (Reject && P[0] < 0x20)
            return false;
        for (int I = 0; I < 8; ++I)
            P[I] ^= 0x5A;
        return true;
    }
};

// The model for encryption: it gathers bytes into one block, encrypts it and writes it before
// taking more. A block that fails stays here, and the next Write or Finish tries it again.
class TReferenceEncryption {
public:
    TReferenceEncryption(TStream& Beneath, TCryptography& Cipher) : FStream(Beneath), FCipher(Cipher) {}

    int32_t Write(const void* Buffer, int32_t Count)
    {
        const auto* At = static_cast<const uint8_t*>(Buffer);
        int32_t Result = 0;
        while (Count > 0) {
            // A full block at this point is left over from an earlier failure. If it still cannot
            // go out, nothing new may be taken, as there is no room for it.
            if (FCount == 8 && !Flush())
                break;
            const int32_t N = std::min(8 - FCount, Count);
            std::memcpy(FBlock + FCount, At, static_cast<size_t>(N));
            At += N;
            Count -= N;
            Result += N;
            FCount += N;
            // The bytes just copied are already in the result, even if their block fails now. The
            // caller must not send them again, because the block is kept for a retry.
            if (FCount == 8 && !Flush())
                break;
        }
        return Result;
    }

    bool Finish()
    {
        // Only a partial block is padded: 5 bytes get 3 zeros. The count becomes 8, so calling
        // Finish again after a failure retries the same block without new padding. With no bytes
        // held, it succeeds without writing.
        if (FCount > 0 && FCount < 8) {
            std::fill(FBlock + FCount, FBlock + 8, 0);
            FCount = 8;
        }
        return FCount != 8 || Flush();
    }

private:
    bool Flush()
    {
        // A block whose write failed is already encrypted; a second pass over it on the retry
        // would corrupt it.
        if (!FEncrypted) {
            if (!FCipher.EncryptBlock(FBlock))
                return false;
            FEncrypted = true;
        }
        // Goes on after the bytes already written. A negative result counts as none, so the offset
        // cannot move backwards.
        FWritten += std::max(FStream.Write(FBlock + FWritten, 8 - FWritten), 0);
        if (FWritten < 8)
            return false;
        FCount = 0;
        FEncrypted = false;
        FWritten = 0;
        return true;
    }
    TStream& FStream;
    TCryptography& FCipher;
    uint8_t FBlock[8] = {};
    // A count of 8 between calls means that a block is waiting after a failure; FWritten tells how
    // much of it is already out.
    int32_t FCount = 0, FWritten = 0;
    bool FEncrypted = false;
};

// The model for decryption: it reads and decrypts one block at a time and hands it out in pieces,
// keeping the rest for the next Read.
class TReferenceDecryption {
public:
    TReferenceDecryption(TStream& Beneath, TCryptography& Cipher) : FStream(Beneath), FCipher(Cipher) {}

    int32_t Read(void* Buffer, int32_t Count)
    {
        auto* At = static_cast<uint8_t*>(Buffer);
        int32_t Result = 0;
        while (Count > 0) {
            if (FCount == 0) {
                const int32_t R = FStream.Read(FBlock, 8);
                if (R < 8) {
                    if (R > 0)
                        FStream.Seek(-R, soCurrent);  // a trailing fragment is no part of the data
                    break;
                }
                // A rejected block ends the read but is not put back, so the next Read carries on
                // with the block after it.
                if (!FCipher.DecryptBlock(FBlock))
                    break;
                FPos = 0;
                FCount = 8;
            }
            const int32_t N = std::min(Count, FCount);
            std::memcpy(At, FBlock + FPos, static_cast<size_t>(N));
            At += N;
            FPos += N;
            FCount -= N;
            Count -= N;
            Result += N;
        }
        return Result;
    }
    // Takes off what was read beneath but not yet handed out: after a first read of 3 bytes, 8 - 5
    // gives 3.
    int64_t Position() { return FStream.Seek(0, soCurrent) - FCount; }

private:
    TStream& FStream;
    TCryptography& FCipher;
    uint8_t FBlock[8] = {};
    int32_t FCount = 0, FPos = 0;
};

// Sizes of single writes and reads: ragged, one block, around the bulk threshold, a copy chunk.
constexpr int32_t CallSizes[] = {1, 3, 7, 8, 9, 16, 100, 127, 128, 129, 136, 500, 4096, 61440, 70001};

// Makes the same random calls on the filter and on the model, each with its own cipher and target,
// and compares the accepted count and the bytes written after each step. The fixed seed makes a
// failure repeatable.
template <class TCipher>
void CompareEncryption(uint32_t Seed, TCipher& Bulk, TCipher& Reference, bool Picky)
{
    std::mt19937 Rng(Seed);
    const auto Plain = Pattern(300000, Seed);
    TFailingStream BulkTarget, RefTarget;
    TEncryptionStream Stream(&BulkTarget, &Bulk, false, false);
    TReferenceEncryption Ref(RefTarget, Reference);
    size_t At = 0;
    for (int Step = 0; Step < 12; ++Step) {
        SCOPED_TRACE(Step);
        // Now and then the target starts refusing a little further on, or recovers.
        if (Rng() % 3 == 0) {
            // The limit is set from the model's size, and both targets get the same one. It is
            // either up to 19999 bytes further on or no limit at all.
            const int64_t Limit = Rng() % 2 ? RefTarget.Data().size() + Rng() % 20000 : std::numeric_limits<int64_t>::max();
            BulkTarget.WriteLimit = RefTarget.WriteLimit = Limit;
        }
        // Resolved at compile time, as the other cipher type need not have a Reject member.
        if constexpr (std::is_same_v<TCipher, TPickyCipher>)
            Bulk.Reject = Reference.Reject = Picky && Rng() % 2;
        // Cut to what is left of the plaintext: five calls of 70001 bytes would already exceed the
        // 300000 available.
        const int32_t Size = std::min<int32_t>(CallSizes[Rng() % std::size(CallSizes)], static_cast<int32_t>(Plain.size() - At));
        const int32_t Expected = Ref.Write(Plain.data() + At, Size);
        ASSERT_EQ(Stream.Write(Plain.data() + At, Size), Expected) << Size << " bytes at " << At;
        ASSERT_EQ(BulkTarget.Data(), RefTarget.Data());
        // Moves on by the accepted bytes only, so the next step offers the refused ones again.
        At += static_cast<size_t>(Expected);
    }
    // Limits and rejection are lifted so that a block still pending can go out at Finish and the
    // two complete outputs can be compared.
    BulkTarget.WriteLimit = RefTarget.WriteLimit = std::numeric_limits<int64_t>::max();
    if constexpr (std::is_same_v<TCipher, TPickyCipher>)
        Bulk.Reject = Reference.Reject = false;
    const bool Finished = Ref.Finish();
    bool BulkFinished = true;
    // The filter reports failure by an exception and the model by its result; this brings both to
    // one form.
    try {
        Stream.Finish();
    } catch (const EWriteError&) {
        BulkFinished = false;
    }
    EXPECT_EQ(BulkFinished, Finished);
    EXPECT_EQ(BulkTarget.Data(), RefTarget.Data());
}

// The reading counterpart: both sides must deliver the same bytes and agree on the position after
// each read.
template <class TCipher>
void CompareDecryption(uint32_t Seed, TCipher& Bulk, TCipher& Reference, bool Picky)
{
    std::mt19937 Rng(Seed);
    // Ordinary pattern bytes serve as ciphertext, since only the two decryptions are compared with
    // each other.
    const auto Encrypted = Pattern(Rng() % 200000 + Rng() % 8, Seed);  // a fragment now and then
    TMemoryStream BulkSource(Encrypted), RefSource(Encrypted);
    TDecryptionStream Stream(&BulkSource, &Bulk, false, false);
    TReferenceDecryption Ref(RefSource, Reference);
    // Must hold the largest call size, 70001.
    std::vector<uint8_t> Got(80000), Expected(80000);
    for (int Step = 0; Step < 16; ++Step) {
        SCOPED_TRACE(Step);
        if constexpr (std::is_same_v<TCipher, TPickyCipher>)
            Bulk.Reject = Reference.Reject = Picky && Rng() % 2;
        // Not cut to what is left, so reads across and after the end are tried too.
        const int32_t Size = CallSizes[Rng() % std::size(CallSizes)];
        const int32_t N = Ref.Read(Expected.data(), Size);
        ASSERT_EQ(Stream.Read(Got.data(), Size), N) << Size;
        ASSERT_TRUE(std::equal(Got.begin(), Got.begin() + N, Expected.begin()));
        ASSERT_EQ(Stream.Seek(0, soCurrent), Ref.Position());
        // The stream beneath has to stand at the same place as well, so a bulk read may neither
        // read ahead nor swallow the trailing fragment.
        ASSERT_EQ(BulkSource.Position(), RefSource.Position());
    }
}

}  // namespace

TEST(TCryptographyStreams, BulkWritesGiveWhatBlockByBlockWritesGive)
{
    for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
        SCOPED_TRACE(Seed);
        TRC5 Bulk("k"), Reference("k");
        CompareEncryption(Seed, Bulk, Reference, false);
        // The picky pair runs under other seeds and adds refused blocks to the short writes.
        TPickyCipher PickyBulk, PickyReference;
        CompareEncryption(Seed + 1000, PickyBulk, PickyReference, true);
    }
}

TEST(TCryptographyStreams, BulkReadsGiveWhatBlockByBlockReadsGive)
{
    for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
        SCOPED_TRACE(Seed);
        TRC5 Bulk("k"), Reference("k");
        CompareDecryption(Seed, Bulk, Reference, false);
        TPickyCipher PickyBulk, PickyReference;
        CompareDecryption(Seed + 1000, PickyBulk, PickyReference, true);
    }
}

TEST(TCryptographyStreams, ACopyChunkIsOneWriteAndOneReadBeneath)
{
    // Three chunks of 61440 bytes, 7680 whole blocks each, and 5 bytes that end up in a padded
    // block.
    const auto Plain = Pattern(3 * 61440 + 5);
    TRC5 Cipher("k");
    TFailingStream Encrypted;
    {
        TMemoryStream Source(Plain);
        TEncryptionStream S(&Encrypted, &Cipher, false, false);
        S.CopyFrom(Source, 0);
        S.Finish();
    }
    EXPECT_EQ(Encrypted.WriteCalls, (std::vector<int32_t>{61440, 61440, 61440, 8}));
    EXPECT_EQ(Encrypted.Data(), EncryptedWith("k", Plain));

    TFailingStream Source(Encrypted.Data());
    TDecryptionStream S(&Source, &Cipher, false, false);
    TMemoryStream Out;
    EXPECT_EQ(Out.CopyFrom(S, 0), 3 * 61440 + 8);
    auto Expected = Plain;
    // Padding is not removed on decryption, so three zeros follow the plaintext.
    Expected.resize(3 * 61440 + 8, 0);
    EXPECT_EQ(Out.Data(), Expected);
    // The last read asks for just the 8 bytes that remain, and no further read probes for the end.
    EXPECT_EQ(Source.ReadCalls, (std::vector<int32_t>{61440, 61440, 61440, 8}));
}

// A copy reads its source straight into the buffer beneath and the blocks are encrypted there:
// the bytes are those of the block routines at every step size, and a block the cipher rejects
// fails the stream, the blocks before it written, never passed off as a whole copy.
TEST(TEncryptionStream, ACopyEncryptsInTheBufferBeneathAsWritesWould)
{
    const auto Plain = Pattern(300001, 4);
    // The steps lie below, at and above the block size and around 128 bytes, include one that is
    // no multiple of 8, and end with one larger than the whole source.
    for (int32_t Step : {1, 7, 8, 127, 128, 129, 4096 + 3, 61440, 1 << 20}) {
        SCOPED_TRACE(Step);
        TRC5 Cipher("k");
        TMemoryStream Beneath;
        TBufferedWriteStream Buffered(Beneath);
        TEncryptionStream S(&Buffered, &Cipher, false, false);
        TMemoryStream Source(Plain);
        // Counts source bytes, so the padding that makes 300008 of the 300001 is not included.
        EXPECT_EQ(S.CopyUpTo(Source, -1, nullptr, Step), static_cast<int64_t>(Plain.size()));
        // Finish must come before Flush: it puts the padded last block into the buffer, which
        // Flush then empties into the memory stream.
        S.Finish();
        Buffered.Flush();
        EXPECT_EQ(Beneath.Data(), EncryptedWith("k", Plain));
    }

    std::vector<uint8_t> Bad(4096, 'a');
    Bad[2048] = 0x01;  // block 256, which the picky cipher refuses
    TPickyCipher Picky;
    Picky.Reject = true;
    TMemoryStream Beneath;
    TBufferedWriteStream Buffered(Beneath);
    TEncryptionStream S(&Buffered, &Picky, false, false);
    TMemoryStream Source(Bad);
    // The result is not compared here; the refused block has to show itself at Finish.
    S.CopyUpTo(Source, -1, nullptr, 4096);
    EXPECT_THROW(S.Finish(), EWriteError);
    EXPECT_EQ(S.Write(Bad.data(), 8), 0) << "nothing more is taken";
    Buffered.Flush();
    // Blocks 0 to 255 make 256 * 8 = 2048 bytes.
    EXPECT_EQ(Beneath.Data().size(), 2048u) << "the blocks before the refused one";
}
