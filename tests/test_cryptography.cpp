/*
 * Checks the TCryptography base class through a cipher simple enough that the expected bytes can
 * be worked out by hand. Key tests compare the key buffer with a separate reference fold, while
 * data tests push patterned bytes through the callback, string, stream and block-array operations.
 * Along the way they pin down buffer passes, zero completion of the last block, and what happens
 * after a rejected block, a short write or a stream exception. The cipher counts its block calls
 * across operations, so a rejection index is relative to the last time that counter was zero.
 */
#include "cipher/Cryptography.h"
#include "tests/ReferenceFold.h"
#include "tests/TestStreams.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A transparent cipher: each byte xor 0x5A. It counts key schedules and can reject a block.
class TTestCipher : public TCryptography {
public:
    explicit TTestCipher(const std::string& Key, int32_t BlockSize = 8, int32_t KeySize = 64)
    {
        // Init runs in the constructor body, when the counters below are already initialised and
        // virtual calls reach this class. A non-empty key therefore leaves Schedules at 1 rather
        // than having the count overwritten.
        Init("Test", BlockSize, KeySize, Key);
    }
    void KeySchedule() override { ++Schedules; }
    bool EncryptBlock(void* Block) override { return Transform(Block); }
    bool DecryptBlock(void* Block) override { return Transform(Block); }

    int Schedules = 0;
    // The default -1 never matches, because BlockCalls starts at 0 and only grows.
    int64_t RejectBlock = -1;  // index of the block call to reject
    int64_t BlockCalls = 0;

private:
    // Serves both directions because xor with a constant undoes itself. A rejected block is left
    // untouched.
    bool Transform(void* Block)
    {
        // The rejected call is counted too, so one index rejects one call at most until BlockCalls
        // is reset.
        if (BlockCalls++ == RejectBlock)
            return false;
        auto* P = static_cast<uint8_t*>(Block);
        for (int32_t I = 0; I < BlockSize(); ++I)
            P[I] ^= 0x5A;
        return true;
    }
};

std::vector<uint8_t> KeyMaterial(const TCryptography& C)
{
    // Returns a copy, so a snapshot taken before SetKey can be compared with the material
    // afterwards.
    return {C.KeyBuffer(), C.KeyBuffer() + C.KeySize()};
}

std::string Repeated(const std::string& S, size_t N)
{
    // S must not be empty when N is above zero, or the loop would never end. The last repetition
    // is cut to fit: "xyz" with N = 4 gives "xyzx".
    std::string R;
    while (R.size() < N)
        R += S;
    return R.substr(0, N);
}

}  // namespace

TEST(TCryptography, InitSetsGeometryAndDefaultBufferSize)
{
    TTestCipher C("", 8, 64);
    EXPECT_EQ(C.Name(), "Test");
    EXPECT_EQ(C.BlockSize(), 8);
    EXPECT_EQ(C.KeySize(), 64);
    EXPECT_EQ(C.BufferSize(), 2048);
    // 2048 is not a multiple of 24, so the default drops to 85 blocks, 2040 bytes.
    EXPECT_EQ(TTestCipher("", 24).BufferSize(), 2040);
    EXPECT_EQ(KeyMaterial(C), std::vector<uint8_t>(64, 0));
}

TEST(TCryptography, SetBufferSizeRoundsToBlocksWithAMinimumOf256)
{
    // The minimum is applied before rounding down, so the result can fall below 256: with 24-byte
    // blocks, 100 becomes 256 and then 10 blocks, 240 bytes.
    const std::tuple<int32_t, int32_t, int32_t> Cases[] = {
        {8, 100, 256}, {8, 1000, 1000}, {8, 1001, 1000}, {8, 0, 256},  {8, -5, 256},
        {8, 256, 256}, {8, 4096, 4096}, {24, 100, 240}, {24, 1000, 984},
    };
    for (const auto& [Block, Size, Expected] : Cases) {
        TTestCipher C("", Block);
        C.SetBufferSize(Size);
        EXPECT_EQ(C.BufferSize(), Expected) << Block << " " << Size;
    }
}

TEST(TCryptography, FreshKeyMaterialIsTheKeyRepeatedOrFolded)
{
    // The explicit length is needed because the text starts with a zero byte, which would
    // otherwise end the string at once.
    std::string WithZeros("\x00\xFF\x00\x01", 4);
    const std::string Keys[] = {
        "a", "abcd", "abcdef", "secret", "zzzzzz", WithZeros, std::string(63, 'q'),
        Repeated("0123456789", 64), Repeated("0123456789", 65), Repeated("xyz", 129), Repeated("Kq!", 300),
    };
    for (const auto& Key : Keys) {
        SCOPED_TRACE(Key.size());
        TTestCipher C(Key);
        EXPECT_EQ(C.Schedules, 1) << "every non-empty key on a fresh cipher is installed";
        EXPECT_EQ(C.Key(), Key);
        const auto Material = KeyMaterial(C);
        EXPECT_EQ(Material, ReferenceFold(std::vector<uint8_t>(64, 0), Key));
        // Up to 64 characters there is just one layer over zeroed material, so the result is the
        // plain repeated key.
        if (Key.size() <= 64) {
            EXPECT_EQ(Material, Bytes(Repeated(Key, 64)));
        }
    }
}

TEST(TCryptography, A65CharacterKeyFoldsItsTailOntoTheFirst64)
{
    const std::string Key = Repeated("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 64) + "!";
    TTestCipher C(Key);
    // The key is repeated to fill two 64-byte layers: 65 characters plus the first 63 again. The
    // second layer therefore starts with "!ABC".
    const std::string Ext = Key + Key.substr(0, 63);  // 128 characters
    for (size_t W = 0; W < 16; ++W) {
        uint32_t First = 0, Second = 0;
        std::memcpy(&First, Ext.data() + 4 * W, 4);
        std::memcpy(&Second, Ext.data() + 64 + 4 * W, 4);
        uint32_t Got = 0;
        std::memcpy(&Got, C.KeyBuffer() + 4 * W, 4);
        // Each second-layer word gives both the rotation and the xor mask. For word 0 on a
        // little-endian machine the low byte is '!', 0x21, so the rotation is 0x21 % 32 = 1.
        EXPECT_EQ(Got, std::rotl(First, static_cast<int>(Second % 32)) ^ Second) << W;
    }
}

TEST(TCryptography, SetKeyInstallsOnlyChangedNonEmptyKeys)
{
    TTestCipher C("abc");
    const auto First = KeyMaterial(C);

    C.SetKey("abc");
    EXPECT_EQ(C.Schedules, 1);
    EXPECT_EQ(KeyMaterial(C), First);

    // An empty key replaces the stored text but leaves the material and the schedule alone.
    C.SetKey("");
    EXPECT_EQ(C.Key(), "");
    EXPECT_EQ(C.Schedules, 1);
    EXPECT_EQ(KeyMaterial(C), First);

    // The old key text is gone, so the same key folds once more onto the material.
    C.SetKey("abc");
    EXPECT_EQ(C.Schedules, 2);
    EXPECT_EQ(KeyMaterial(C), ReferenceFold(First, "abc"));

    C.SetKey("wxyz");
    EXPECT_EQ(C.Schedules, 3);
    EXPECT_EQ(KeyMaterial(C), ReferenceFold(ReferenceFold(First, "abc"), "wxyz"));
    // Material depends on every key installed before, so the same last key on a fresh cipher gives
    // different bytes.
    EXPECT_NE(KeyMaterial(C), KeyMaterial(TTestCipher("wxyz")));

    TTestCipher Empty("");
    EXPECT_EQ(Empty.Schedules, 0);
    EXPECT_EQ(Empty.Key(), "");
}

TEST(TCryptography, ProcessRunsPassesOfTheBufferSize)
{
    TTestCipher C("");
    const auto Input = Pattern(2049);
    size_t ReadAt = 0;
    std::vector<int32_t> Asked, Offered;
    std::vector<uint8_t> Output;
    const bool Ok = C.Encrypt(
        [&](void* B, int32_t N) {
            Asked.push_back(N);
            const auto Take = static_cast<int32_t>(std::min<size_t>(N, Input.size() - ReadAt));
            std::memcpy(B, Input.data() + ReadAt, static_cast<size_t>(Take));
            ReadAt += static_cast<size_t>(Take);
            return Take;
        },
        [&](const void* B, int32_t N) {
            Offered.push_back(N);
            Output.insert(Output.end(), static_cast<const uint8_t*>(B), static_cast<const uint8_t*>(B) + N);
            return N;
        });
    EXPECT_TRUE(Ok);
    // A short read does not end the run. The second pass gets 1 byte, is completed to one 8-byte
    // block, and only the third read, returning 0, stops the loop; the writer still sees that
    // empty pass.
    EXPECT_EQ(Asked, (std::vector<int32_t>{2048, 2048, 2048}));
    EXPECT_EQ(Offered, (std::vector<int32_t>{2048, 8, 0}));
    ASSERT_EQ(Output.size(), 2056u);
    for (size_t I = 0; I < 2049; ++I)
        ASSERT_EQ(Output[I], Input[I] ^ 0x5A) << I;
    for (size_t I = 2049; I < 2056; ++I)
        EXPECT_EQ(Output[I], 0x5A) << "zero completion, then transformed";
}

TEST(TCryptography, StringOperationsRoundUpToWholeBlocks)
{
    const std::pair<size_t, size_t> Cases[] = {{0, 0}, {1, 8}, {8, 8}, {13, 16}, {2049, 2056}};
    for (const auto& [In, Out] : Cases) {
        TTestCipher C("key");
        const auto Data = Pattern(In);
        std::string S(Data.begin(), Data.end());
        EXPECT_TRUE(C.EncryptString(S));
        EXPECT_EQ(S.size(), Out) << In;
        EXPECT_TRUE(C.DecryptString(S));
        EXPECT_EQ(S.substr(0, In), std::string(Data.begin(), Data.end()));
        // The original length is not stored, so decryption leaves the zero completion in place: 13
        // bytes come back as 16.
        EXPECT_EQ(S.substr(In), std::string(Out - In, '\0'));
    }
    TTestCipher C("");
    std::string Ragged(13, 'x');
    C.DecryptString(Ragged);
    EXPECT_EQ(Ragged.size(), 16u) << "the zero-completed last block is decrypted too";
}

TEST(TCryptography, StreamOperationsRunFromTheCurrentPositions)
{
    TTestCipher C("k");
    TMemoryStream In(Bytes("skip-ABCDEFGHIJ"));
    In.SetPosition(5);
    TMemoryStream Out(Bytes("head:"));
    // Moves past the header so that the ciphertext is appended; decryption later starts from the
    // same offset, 5.
    Out.Seek(0, soEnd);
    EXPECT_TRUE(C.EncryptStream(In, Out));
    ASSERT_EQ(Out.Data().size(), 5u + 16u);
    TMemoryStream Back;
    Out.SetPosition(5);
    EXPECT_TRUE(C.DecryptStream(Out, Back));
    EXPECT_EQ(Back.Data(), Bytes(std::string("ABCDEFGHIJ") + std::string(6, '\0')));
}

TEST(TCryptography, ProcessReportsRejectedBlocksAndShortWritesButGoesOn)
{
    {
        TTestCipher C("");
        C.RejectBlock = 1;
        std::string S(24, 'a');
        EXPECT_FALSE(C.EncryptString(S));
        EXPECT_EQ(S, std::string(8, 'a' ^ 0x5A) + std::string(16, 'a')) << "blocks after a rejected one stay as read";
    }
    {
        TTestCipher C("");
        C.SetBufferSize(256);
        TMemoryStream In(Pattern(1000));
        TFailingStream Out;
        Out.WriteLimit = 300;
        EXPECT_FALSE(C.EncryptStream(In, Out));
        EXPECT_EQ(In.Position(), 1000) << "the engine still reads to the end";
        // The offers keep their full size after the short write. 1000 bytes make three passes of
        // 256, then 232, which is already 29 whole blocks.
        EXPECT_EQ(Out.WriteCalls, (std::vector<int32_t>{256, 256, 256, 232, 0}));
    }
}

TEST(TCryptography, StreamErrorsPropagateUnchanged)
{
    TTestCipher C("");
    TFailingStream In(Pattern(5000));
    // Byte 4100 lies in the third 2048-byte pass, so the error arises after two full passes.
    In.ThrowAtByte = 4100;
    TMemoryStream Out;
    try {
        C.EncryptStream(In, Out);
        FAIL();
    } catch (const EStreamError& E) {
        EXPECT_EQ(E.Message(), "read failed");
    }
    TMemoryStream In2(Pattern(5000));
    TFailingStream Out2;
    Out2.ThrowAtByte = 10;
    EXPECT_THROW(C.DecryptStream(In2, Out2), EStreamError);
}

TEST(TCryptography, BulkBlockOperationsStopAtTheFirstRejectedBlock)
{
    const auto Plain = Pattern(80);
    for (int64_t Reject : {-1, 0, 3, 9}) {
        SCOPED_TRACE(Reject);
        TTestCipher C("");
        C.RejectBlock = Reject;
        auto Data = Plain;
        // The return value is the number of blocks done before the rejection: index 3 gives 3,
        // with bytes 0 to 23 changed and the rest as they were.
        const size_t Expected = Reject < 0 ? 10 : static_cast<size_t>(Reject);
        EXPECT_EQ(C.EncryptBlocks(Data.data(), 10), Expected);
        for (size_t I = 0; I < Data.size(); ++I)
            ASSERT_EQ(Data[I], I < 8 * Expected ? Plain[I] ^ 0x5A : Plain[I]) << I;
    }
    TTestCipher C("");
    uint8_t Block[8] = {};
    EXPECT_EQ(C.DecryptBlocks(Block, 0), 0u);
    EXPECT_EQ(C.BlockCalls, 0);

    // From one buffer into another.
    C.RejectBlock = 2;
    // The 0xEE fill shows which bytes were written. Blocks from the rejected one on must hold the
    // untransformed source, not the fill.
    std::vector<uint8_t> Target(80, 0xEE);
    EXPECT_EQ(C.DecryptBlocksInto(Plain.data(), Target.data(), 10), 2u);
    for (size_t I = 0; I < Target.size(); ++I)
        ASSERT_EQ(Target[I], I < 16 ? Plain[I] ^ 0x5A : Plain[I]) << I;
}

TEST(TCryptography, TheOneBlockEngineAndTheBulkEngineAgree)
{
    TTestCipher C("");
    C.SetBufferSize(256);
    // A pass holds 32 blocks, so index 5 fails in the first pass and index 40 in the second.
    for (int64_t Reject : {-1, 5, 40}) {
        SCOPED_TRACE(Reject);
        std::vector<uint8_t> Out[2];
        bool Ok[2];
        for (int Bulk = 0; Bulk < 2; ++Bulk) {
            C.RejectBlock = Reject;
            // Both engines share one cipher, so the count restarts to make the same block fail in
            // each run.
            C.BlockCalls = 0;
            TMemoryStream In(Pattern(1000));
            const TReader Reader = [&](void* B, int32_t N) { return In.Read(B, N); };
            const TWriter Writer = [&](const void* B, int32_t N) {
                Out[Bulk].insert(Out[Bulk].end(), static_cast<const uint8_t*>(B), static_cast<const uint8_t*>(B) + N);
                return N;
            };
            // The bulk callback reports how many blocks it finished, the other one success for a
            // single block; output and result must still match.
            Ok[Bulk] = Bulk ? C.ProcessBlocks(Reader, Writer, [&](void* B, size_t N) { return C.EncryptBlocks(B, N); })
                            : C.Process(Reader, Writer, [&](void* B) { return C.EncryptBlock(B); });
        }
        EXPECT_EQ(Out[0], Out[1]);
        EXPECT_EQ(Ok[0], Ok[1]);
        EXPECT_EQ(Ok[0], Reject < 0);
    }
}
