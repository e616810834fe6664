// RC5 kernels for AVX-512: 16 blocks per 512-bit vector with the native variable rotate.
// Compiled with -mavx512f and run only when the CPU has it.
#include "cipher/Avx512Ops.h"
#include "cipher/RC5Rounds.h"

#include <immintrin.h>

namespace {

struct TAvx512 : TAvx512Ops {
    static constexpr size_t Blocks = 16;

    // The order of blocks within A and B is not the order in memory; Store undoes it.
    static void Load(const uint8_t* P, Vec& A, Vec& B)
    {
        const __m512 V0 = _mm512_castsi512_ps(_mm512_loadu_si512(P));
        const __m512 V1 = _mm512_castsi512_ps(_mm512_loadu_si512(P + 64));
        A = _mm512_castps_si512(_mm512_shuffle_ps(V0, V1, _MM_SHUFFLE(2, 0, 2, 0)));
        B = _mm512_castps_si512(_mm512_shuffle_ps(V0, V1, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static void Store(uint8_t* P, Vec A, Vec B)
    {
        _mm512_storeu_si512(P, _mm512_maskz_unpacklo_epi32(All, A, B));
        _mm512_storeu_si512(P + 64, _mm512_maskz_unpackhi_epi32(All, A, B));
    }
};

constexpr size_t Groups = 8;  // independent vectors in flight, to hide the rotate chains' latency


}  // namespace

// No round key left in a register once the kernel returns: all 32 of them, not only the 16
// that vzeroall reaches.
void RC5Avx512ClearRegisters()
{
    __asm__ __volatile__("vpxord %%zmm16, %%zmm16, %%zmm16\n\t"
                         "vpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                         "vpxord %%zmm18, %%zmm18, %%zmm18\n\t"
                         "vpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                         "vpxord %%zmm20, %%zmm20, %%zmm20\n\t"
                         "vpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                         "vpxord %%zmm22, %%zmm22, %%zmm22\n\t"
                         "vpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                         "vpxord %%zmm24, %%zmm24, %%zmm24\n\t"
                         "vpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                         "vpxord %%zmm26, %%zmm26, %%zmm26\n\t"
                         "vpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                         "vpxord %%zmm28, %%zmm28, %%zmm28\n\t"
                         "vpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                         "vpxord %%zmm30, %%zmm30, %%zmm30\n\t"
                         "vpxord %%zmm31, %%zmm31, %%zmm31\n\t"
                         :
                         :
                         : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
    _mm256_zeroall();
}

void RC5EncryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx512, Groups, true>(S, In, Out, Count);
    RC5Avx512ClearRegisters();
}

void RC5DecryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    RC5RunBlocks<TAvx512, Groups, false>(S, In, Out, Count);
    RC5Avx512ClearRegisters();
}
