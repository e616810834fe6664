#include "cipher/RC5.h"

#include "cipher/AuxFuncs.h"
#include "cipher/RC5Rounds.h"
#include "cipher/ScalarOps.h"
#include "platform/Wipe.h"
#include "platform/WorkShare.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

void RC5ExpandKey(const uint8_t* Key, size_t Length, TRC5KeyTable& S)
{
    const size_t C = std::max<size_t>(1, (Length + 3) / 4);
    std::vector<uint32_t> L(C, 0);
    for (size_t I = 0; I < Length; ++I)
        L[I / 4] |= static_cast<uint32_t>(Key[I]) << (8 * (I % 4));

    S[0] = RC5P32;
    for (size_t I = 1; I < S.size(); ++I)
        S[I] = S[I - 1] + RC5Q32;

    uint32_t A = 0, B = 0;
    size_t I = 0, J = 0;
    for (size_t K = 0; K < 3 * std::max(S.size(), C); ++K) {
        A = S[I] = RotateLeft(S[I] + A + B, 3);
        B = L[J] = RotateLeft(L[J] + A + B, A + B);
        I = (I + 1) % S.size();
        J = (J + 1) % C;
    }
    SecureZero(L.data(), L.size() * sizeof(uint32_t));
}

void FoldPassword(const uint8_t* Password, size_t Length, uint8_t (&Key)[RC5KeyBytes])
{
    std::memset(Key, 0, sizeof Key);
    FoldKeyText(Password, Length, Key, sizeof Key);
}

void RC5PasswordTable(const uint8_t* Password, size_t Length, TRC5KeyTable& S)
{
    S.fill(0);
    if (Length == 0)
        return;
    uint8_t Key[RC5KeyBytes];
    FoldPassword(Password, Length, Key);
    RC5ExpandKey(Key, sizeof Key, S);
    SecureZero(Key, sizeof Key);
}

TRC5::TRC5(const std::string& Key) { Init("RC5", 8, RC5KeyBytes, Key); }

TRC5::~TRC5() { SecureZero(FExpandedKey.data(), sizeof FExpandedKey); }

// The key schedule and the kernels leave key words in their stack frames (spilled round keys,
// a vector of one word broadcast): once they have returned, the area they used is overwritten.
void TRC5::KeySchedule()
{
    RC5ExpandKey(KeyBuffer(), static_cast<size_t>(KeySize()), FExpandedKey);
    WipeStackBelow();
}

bool TRC5::EncryptBlock(void* Block) { return EncryptBlocksInto(Block, Block, 1) == 1; }

bool TRC5::DecryptBlock(void* Block) { return DecryptBlocksInto(Block, Block, 1) == 1; }

namespace {

using TBlocksKernel = void (*)(TRC5Kernel, const TRC5KeyTable&, const void*, void*, size_t);

void RunKernel(TBlocksKernel Kernel, const TRC5KeyTable& S, const void* Source, void* Target, size_t Count)
{
    if (Count == 1) {
        Kernel(TRC5Kernel::Scalar, S, Source, Target, 1);  // a lone block keeps the key in registers
        return;
    }
    if (Count < RC5SharedMinBlocks) {
        Kernel(RC5ActiveKernel(), S, Source, Target, Count);
        WipeStackBelow();
        return;
    }
    const auto* In = static_cast<const uint8_t*>(Source);
    auto* Out = static_cast<uint8_t*>(Target);
    const TRC5Kernel Active = RC5ActiveKernel();
    ShareWork((Count + RC5SharedPieceBlocks - 1) / RC5SharedPieceBlocks, [&](size_t Piece) {
        const size_t First = Piece * RC5SharedPieceBlocks;
        Kernel(Active, S, In + First * 8, Out + First * 8, std::min(RC5SharedPieceBlocks, Count - First));
        WipeStackBelow();  // on whichever thread ran it
    });
}

}  // namespace

// A lone block (a stream's last or odd one) goes through the scalar kernel: no vector set-up.
size_t TRC5::EncryptBlocksInto(const void* Source, void* Target, size_t Count)
{
    RunKernel(RC5EncryptBlocks, FExpandedKey, Source, Target, Count);
    return Count;
}

size_t TRC5::DecryptBlocksInto(const void* Source, void* Target, size_t Count)
{
    RunKernel(RC5DecryptBlocks, FExpandedKey, Source, Target, Count);
    return Count;
}

// ---------------------------------------------------------------------------------------------
// The scalar kernel: six blocks side by side, so that their rotate chains overlap in the pipeline
// (four leave it waiting on the chains; eight run out of registers).

namespace {

using TScalar = TScalarBlocks;

constexpr size_t ScalarLanes = 6;

}  // namespace

// One block is the one-lane case of the scalar kernel.
void RC5EncryptBlock(const TRC5KeyTable& S, void* Block)
{
    RC5EncryptVectors<TScalar, 1>(S.data(), static_cast<const uint8_t*>(Block), static_cast<uint8_t*>(Block));
}

void RC5DecryptBlock(const TRC5KeyTable& S, void* Block)
{
    RC5DecryptVectors<TScalar, 1>(S.data(), static_cast<const uint8_t*>(Block), static_cast<uint8_t*>(Block));
}

void RC5EncryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TScalar, ScalarLanes, true>(S, In, Out, Count);
}

void RC5DecryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TScalar, ScalarLanes, false>(S, In, Out, Count);
}

// ---------------------------------------------------------------------------------------------
// Choosing a kernel.

namespace {

using TKernelFunction = void (*)(const uint32_t*, const uint8_t*, uint8_t*, size_t);

struct TKernelEntry {
    const char* Name;
    TKernelFunction Encrypt;
    TKernelFunction Decrypt;
};

TKernelEntry Entry(TRC5Kernel Kernel)
{
    switch (Kernel) {
#if defined(VELTRANE_X86_KERNELS)
    case TRC5Kernel::Avx2: return {"avx2", RC5EncryptBlocksAvx2, RC5DecryptBlocksAvx2};
    case TRC5Kernel::Avx2Hybrid: return {"avx2-hybrid", RC5EncryptBlocksAvx2Hybrid, RC5DecryptBlocksAvx2Hybrid};
    case TRC5Kernel::Avx512: return {"avx512", RC5EncryptBlocksAvx512, RC5DecryptBlocksAvx512};
#else
    case TRC5Kernel::Avx2: return {"avx2", nullptr, nullptr};
    case TRC5Kernel::Avx2Hybrid: return {"avx2-hybrid", nullptr, nullptr};
    case TRC5Kernel::Avx512: return {"avx512", nullptr, nullptr};
#endif
    case TRC5Kernel::Scalar: break;
    }
    return {"scalar", RC5EncryptBlocksScalar, RC5DecryptBlocksScalar};
}

bool CpuHas(TRC5Kernel Kernel)
{
#if defined(VELTRANE_X86_KERNELS)
    // These checks include the operating system's support for the vector registers.
    __builtin_cpu_init();
    switch (Kernel) {
    case TRC5Kernel::Avx2:
    case TRC5Kernel::Avx2Hybrid: return __builtin_cpu_supports("avx2");
    case TRC5Kernel::Avx512: return __builtin_cpu_supports("avx512f");
    case TRC5Kernel::Scalar: return true;
    }
    return false;
#else
    return Kernel == TRC5Kernel::Scalar;
#endif
}

// Of two kernels for the same vector width, the faster on this core: whether rounds on the integer
// units beside the vector ones pay depends on how fast the core's vector rotates are. Each runs
// a few times over 32 KiB (some tens of microseconds in all); the best time of each counts.
TRC5Kernel Faster(TRC5Kernel First, TRC5Kernel Second)
{
    constexpr size_t Blocks = 4096;
    std::vector<uint8_t> Data(Blocks * 8, 0x5A);
    const TRC5KeyTable S{};
    std::chrono::steady_clock::duration Best[2] = {std::chrono::hours(1), std::chrono::hours(1)};
    for (int Round = 0; Round < 4; ++Round)
        for (int K = 0; K < 2; ++K) {
            const auto Start = std::chrono::steady_clock::now();
            RC5EncryptBlocks(K == 0 ? First : Second, S, Data.data(), Blocks);
            Best[K] = std::min(Best[K], std::chrono::steady_clock::now() - Start);
        }
    return Best[1] < Best[0] ? Second : First;
}

TRC5Kernel ChooseKernel()
{
    if (const char* Asked = std::getenv("VELTRANE_KERNEL")) {
        for (TRC5Kernel K : RC5Kernels)
            if (std::string_view(Asked) == RC5KernelName(K) && RC5KernelSupported(K))
                return K;
    }
    if (RC5KernelSupported(TRC5Kernel::Avx512))
        return TRC5Kernel::Avx512;
    if (RC5KernelSupported(TRC5Kernel::Avx2))
        return RC5KernelSupported(TRC5Kernel::Avx2Hybrid) ? Faster(TRC5Kernel::Avx2, TRC5Kernel::Avx2Hybrid)
                                                            : TRC5Kernel::Avx2;
    return TRC5Kernel::Scalar;
}

}  // namespace

const char* RC5KernelName(TRC5Kernel Kernel) { return Entry(Kernel).Name; }

bool RC5KernelSupported(TRC5Kernel Kernel) { return Entry(Kernel).Encrypt != nullptr && CpuHas(Kernel); }

TRC5Kernel RC5ActiveKernel()
{
    static const TRC5Kernel Active = ChooseKernel();
    return Active;
}

void RC5EncryptBlocks(TRC5Kernel Kernel, const TRC5KeyTable& S, void* Blocks, size_t Count)
{
    RC5EncryptBlocks(Kernel, S, Blocks, Blocks, Count);
}

void RC5DecryptBlocks(TRC5Kernel Kernel, const TRC5KeyTable& S, void* Blocks, size_t Count)
{
    RC5DecryptBlocks(Kernel, S, Blocks, Blocks, Count);
}

void RC5EncryptBlocks(TRC5Kernel Kernel, const TRC5KeyTable& S, const void* In, void* Out, size_t Count)
{
    Entry(Kernel).Encrypt(S.data(), static_cast<const uint8_t*>(In), static_cast<uint8_t*>(Out), Count);
}

void RC5DecryptBlocks(TRC5Kernel Kernel, const TRC5KeyTable& S, const void* In, void* Out, size_t Count)
{
    Entry(Kernel).Decrypt(S.data(), static_cast<const uint8_t*>(In), static_cast<uint8_t*>(Out), Count);
}
