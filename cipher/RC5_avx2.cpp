// RC5 kernels for AVX2: 8 blocks per 256-bit vector, rotations built from variable shifts.
// Compiled with -mavx2 and run only when the CPU has it.
#include "cipher/Avx2Ops.h"
#include "cipher/RC5Rounds.h"
#include "cipher/ScalarOps.h"

#include <immintrin.h>

namespace {

struct TAvx2 : TAvx2Ops {
    static constexpr size_t Blocks = 8;

    // The order of blocks within A and B is not the order in memory; Store undoes it.
    static void Load(const uint8_t* P, Vec& A, Vec& B)
    {
        const __m256 V0 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)));
        const __m256 V1 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32)));
        A = _mm256_castps_si256(_mm256_shuffle_ps(V0, V1, _MM_SHUFFLE(2, 0, 2, 0)));
        B = _mm256_castps_si256(_mm256_shuffle_ps(V0, V1, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static void Store(uint8_t* P, Vec A, Vec B)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), _mm256_unpacklo_epi32(A, B));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(P + 32), _mm256_unpackhi_epi32(A, B));
    }
};

constexpr size_t Groups = 4;  // independent vectors in flight, to hide the rotate chains' latency

// The hybrid kernel: blocks in scalar registers beside the vectors.
constexpr size_t HybridGroups = 4, HybridScalars = 8;

}  // namespace

void RC5EncryptBlocksAvx2Hybrid(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx2, HybridGroups, true, TScalarBlocks, HybridScalars>(S, In, Out, Count);
    _mm256_zeroall();
}

void RC5DecryptBlocksAvx2Hybrid(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx2, HybridGroups, false, TScalarBlocks, HybridScalars>(S, In, Out, Count);
    _mm256_zeroall();
}

void RC5EncryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx2, Groups, true>(S, In, Out, Count);
    _mm256_zeroall();  // no round key left in a register
}

void RC5DecryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx2, Groups, false>(S, In, Out, Count);
    _mm256_zeroall();  // no round key left in a register
}
