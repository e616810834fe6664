#include "cipher/RC5.h"
#include "platform/Processors.h"
#include "platform/WorkShare.h"
#include "tests/ForcedKernel.h"
#include "tests/SupportedKernels.h"
#include "tests/TestStreams.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// Key tables to run with: random words (every rotation count turns up), a password's, and
// the all-zero table of a cipher whose key schedule never ran.
std::vector<TRC5KeyTable> KeyTables()
{
    std::mt19937 Rng(77);
    TRC5KeyTable Random{};
    for (auto& W : Random)
        W = static_cast<uint32_t>(Rng());
    return {Random, TRC5("pw42").ExpandedKey(), TRC5KeyTable{}};
}

}  // namespace

TEST(RC5Kernels, ScalarIsAlwaysThereAndTheActiveOneIsSupported)
{
    EXPECT_TRUE(RC5KernelSupported(TRC5Kernel::Scalar));
    EXPECT_TRUE(RC5KernelSupported(RC5ActiveKernel()));
    const char* Asked = std::getenv("VELTRANE_KERNEL");
    bool AskedSupported = false;
    for (TRC5Kernel K : SupportedKernels())
        AskedSupported = AskedSupported || (Asked && std::string(Asked) == RC5KernelName(K));
    if (AskedSupported) {
        EXPECT_STREQ(RC5KernelName(RC5ActiveKernel()), Asked);
    } else if (RC5KernelSupported(TRC5Kernel::Avx512)) {
        EXPECT_EQ(RC5ActiveKernel(), TRC5Kernel::Avx512) << "the widest the CPU has";
    } else if (RC5KernelSupported(TRC5Kernel::Avx2)) {
        // Which of the two is measured on the core.
        EXPECT_TRUE(RC5ActiveKernel() == TRC5Kernel::Avx2 || RC5ActiveKernel() == TRC5Kernel::Avx2Hybrid);
    } else {
        EXPECT_EQ(RC5ActiveKernel(), TRC5Kernel::Scalar);
    }
}

// Every kernel, the scalar one included, against the one-block routines: every length from 0
// to 300 blocks, at odd offsets from the buffer's alignment, touching nothing around the run.
TEST(RC5Kernels, EveryKernelGivesTheBytesOfTheOneBlockRoutines)
{
    std::mt19937 Rng(2024);
    const auto Tables = KeyTables();
    for (TRC5Kernel K : SupportedKernels()) {
        SCOPED_TRACE(RC5KernelName(K));
        for (size_t Blocks = 0; Blocks <= 300; ++Blocks) {
            const auto& S = Tables[Blocks % Tables.size()];
            const size_t Offset = (Blocks * 3) % 8 + (Blocks % 2 ? 64 : 0);  // 0..7, and past a cache line
            const size_t Guard = 40;
            std::vector<uint8_t> Data(Offset + 8 * Blocks + Guard);
            for (auto& B : Data)
                B = static_cast<uint8_t>(Rng());
            const auto Original = Data;

            auto Expected = Data;
            for (size_t I = 0; I < Blocks; ++I)
                RC5EncryptBlock(S, Expected.data() + Offset + 8 * I);
            RC5EncryptBlocks(K, S, Data.data() + Offset, Blocks);
            ASSERT_EQ(Data, Expected) << Blocks << " blocks at offset " << Offset;

            RC5DecryptBlocks(K, S, Data.data() + Offset, Blocks);
            ASSERT_EQ(Data, Original) << Blocks << " blocks at offset " << Offset;
            for (size_t I = 0; I < Blocks; ++I)
                RC5DecryptBlock(S, Expected.data() + Offset + 8 * I);
            ASSERT_EQ(Expected, Original);

            // From one buffer into another, the source left as it was.
            std::vector<uint8_t> Out(Data.size(), 0xA5);
            RC5EncryptBlocks(K, S, Original.data() + Offset, Out.data() + Offset, Blocks);
            auto Want = std::vector<uint8_t>(Data.size(), 0xA5);
            std::copy(Expected.begin() + Offset, Expected.begin() + Offset + 8 * Blocks, Want.begin() + Offset);
            for (size_t I = 0; I < Blocks; ++I)
                RC5EncryptBlock(S, Want.data() + Offset + 8 * I);
            ASSERT_EQ(Out, Want) << Blocks << " blocks at offset " << Offset;
            RC5DecryptBlocks(K, S, Out.data() + Offset, Data.data() + Offset, Blocks);
            ASSERT_EQ(Data, Original);

            // Decrypting data that was never encrypted must also agree block for block.
            auto Raw = Original;
            for (size_t I = 0; I < Blocks; ++I)
                RC5DecryptBlock(S, Raw.data() + Offset + 8 * I);
            RC5DecryptBlocks(K, S, Data.data() + Offset, Blocks);
            ASSERT_EQ(Data, Raw) << Blocks << " blocks at offset " << Offset;
        }
    }
}

TEST(RC5Kernels, TheCipherBulkOperationsMatchItsBlockRoutines)
{
    TRC5 Cipher("pass");
    const auto Plain = Pattern(8 * 1000 + 8, 9);
    auto Bulk = Plain;
    EXPECT_EQ(Cipher.EncryptBlocks(Bulk.data() + 8, 1000), 1000u);
    auto Single = Plain;
    for (size_t I = 1; I <= 1000; ++I)
        ASSERT_TRUE(Cipher.EncryptBlock(Single.data() + 8 * I));
    EXPECT_EQ(Bulk, Single);
    EXPECT_EQ(Cipher.DecryptBlocks(Bulk.data() + 8, 1000), 1000u);
    EXPECT_EQ(Bulk, Plain);

    std::vector<uint8_t> Into(Plain.size());
    EXPECT_EQ(Cipher.EncryptBlocksInto(Plain.data() + 8, Into.data() + 8, 1000), 1000u);
    EXPECT_TRUE(std::equal(Into.begin() + 8, Into.end(), Single.begin() + 8));
    EXPECT_EQ(Cipher.DecryptBlocksInto(Into.data() + 8, Into.data() + 8, 1000), 1000u);
    EXPECT_TRUE(std::equal(Into.begin() + 8, Into.end(), Plain.begin() + 8));
}

// Runs long enough to be shared among processors, at and around each edge where pieces are cut
// or sharing starts, give the bytes of the one-block routines in place and into another buffer;
// shorter runs start no helper thread.
TEST(RC5Kernels, RunsSharedAmongProcessorsGiveTheBytesOfTheOneBlockRoutines)
{
    TRC5 Cipher("pw42");
    auto Small = Pattern(8 * (RC5SharedMinBlocks - 1), 1);
    Cipher.EncryptBlocks(Small.data(), RC5SharedMinBlocks - 1);
    EXPECT_EQ(WorkShareHelpers(), 0u) << "a run below the sharing size starts no thread";

    const size_t P = RC5SharedPieceBlocks;
    for (size_t Blocks : {RC5SharedMinBlocks, RC5SharedMinBlocks + 1, 5 * P - 1, 5 * P + 3, 8 * P, 8 * P + 1, 13 * P - 7}) {
        SCOPED_TRACE(Blocks);
        const auto Plain = Pattern(8 * Blocks + 8, static_cast<uint32_t>(Blocks));
        auto Expected = Plain;
        for (size_t I = 0; I < Blocks; ++I)
            Cipher.EncryptBlock(Expected.data() + 8 * I);
        auto Data = Plain;
        ASSERT_EQ(Cipher.EncryptBlocks(Data.data(), Blocks), Blocks);
        ASSERT_EQ(Data, Expected) << "the bytes after the run untouched, too";
        std::vector<uint8_t> Into(Plain.size(), 0x5A);
        ASSERT_EQ(Cipher.DecryptBlocksInto(Data.data(), Into.data(), Blocks), Blocks);
        ASSERT_TRUE(std::equal(Into.begin(), Into.end() - 8, Plain.begin()));
        ASSERT_EQ(Into.back(), 0x5A);
    }
    EXPECT_EQ(WorkShareHelpers(), ProcessorsToRunOn() - 1) << "one helper for each other processor";
}

namespace {

// A cipher built on TRC5 can change the transform only in the bulk operations, since the
// one-block routines are final; this one counts the blocks they see.
class TCountingRC5 : public TRC5 {
public:
    TCountingRC5() : TRC5("pass") {}
    size_t EncryptBlocksInto(const void* Source, void* Target, size_t Count) override
    {
        Encrypted += Count;
        return TRC5::EncryptBlocksInto(Source, Target, Count);
    }
    size_t DecryptBlocksInto(const void* Source, void* Target, size_t Count) override
    {
        Decrypted += Count;
        return TRC5::DecryptBlocksInto(Source, Target, Count);
    }
    size_t Encrypted = 0;
    size_t Decrypted = 0;
};

}  // namespace

// No path reaches the kernels or the one-block routine past a subclass's bulk operations.
TEST(RC5Kernels, EveryPathGoesThroughTheBulkOperations)
{
    using TRun = std::function<void(TRC5&, std::vector<uint8_t>&)>;
    const auto EachBlock = [](bool Encrypting) -> TRun {
        return [Encrypting](TRC5& C, std::vector<uint8_t>& D) {
            for (size_t I = 0; I < D.size(); I += 8)
                ASSERT_TRUE(Encrypting ? C.EncryptBlock(D.data() + I) : C.DecryptBlock(D.data() + I));
        };
    };
    const auto InPlace = [](bool Encrypting) -> TRun {
        return [Encrypting](TRC5& C, std::vector<uint8_t>& D) {
            const size_t N = D.size() / 8;
            ASSERT_EQ(Encrypting ? C.EncryptBlocks(D.data(), N) : C.DecryptBlocks(D.data(), N), N);
        };
    };
    const auto Engine = [](bool Encrypting) -> TRun {
        return [Encrypting](TRC5& C, std::vector<uint8_t>& D) {
            std::string S(D.begin(), D.end());
            ASSERT_TRUE(Encrypting ? C.EncryptString(S) : C.DecryptString(S));
            D = Bytes(S);
        };
    };
    const struct {
        const char* Name;
        TRun Run;
        bool Encrypting;
    } Cases[] = {
        {"EncryptBlock", EachBlock(true), true}, {"DecryptBlock", EachBlock(false), false},
        {"EncryptBlocks", InPlace(true), true},  {"DecryptBlocks", InPlace(false), false},
        {"EncryptString", Engine(true), true},   {"DecryptString", Engine(false), false},
    };
    const size_t Blocks = 300;  // more than one engine pass
    const auto Plain = Pattern(8 * Blocks, 5);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TCountingRC5 Counting;
        TRC5 Reference("pass");
        auto Data = Plain;
        auto Expected = Plain;
        Case.Run(Counting, Data);
        Case.Run(Reference, Expected);
        EXPECT_EQ(Data, Expected);
        EXPECT_EQ(Counting.Encrypted, Case.Encrypting ? Blocks : 0);
        EXPECT_EQ(Counting.Decrypted, Case.Encrypting ? 0 : Blocks);
    }
}

// The engine hands whole passes to the kernel; its output is still block after block of
// EncryptBlock over the zero-completed input.
TEST(RC5Kernels, StringsThroughTheEngineMatchTheBlockRoutines)
{
    for (size_t Length : {size_t{0}, size_t{1}, size_t{127}, size_t{2047}, size_t{2048}, size_t{2049}, size_t{5000}}) {
        SCOPED_TRACE(Length);
        const auto Plain = Pattern(Length, static_cast<uint32_t>(Length));
        std::string S(Plain.begin(), Plain.end());
        TRC5 Cipher("k3y");
        EXPECT_TRUE(Cipher.EncryptString(S));
        auto Expected = Plain;
        Expected.resize((Length + 7) / 8 * 8, 0);
        for (size_t I = 0; I < Expected.size(); I += 8)
            Cipher.EncryptBlock(Expected.data() + I);
        EXPECT_EQ(Bytes(S), Expected);
        EXPECT_TRUE(Cipher.DecryptString(S));
        EXPECT_EQ(S.substr(0, Length), std::string(Plain.begin(), Plain.end()));
    }
}
