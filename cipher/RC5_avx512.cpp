// RC5 kernels for AVX-512: 16 blocks per 512-bit vector with the native variable rotate.
// Compiled with -mavx512f and run only when the CPU has it.
#include "RC5Kernels.h"

#include <cstring>
#include <immintrin.h>

namespace {

constexpr size_t VectorBlocks = 16;
constexpr size_t Groups = 8;  // independent vectors in flight, to hide the rotate chains' latency

inline __m512i Key(const uint32_t* S, int I) { return _mm512_set1_epi32(static_cast<int>(S[I])); }

// The zero-masked forms with every lane selected: the same instructions, but GCC 12 warns
// about the undefined pass-through operand of the plain forms.
constexpr __mmask16 All = 0xFFFF;
inline __m512i Rol(__m512i X, __m512i N) { return _mm512_maskz_rolv_epi32(All, X, N); }
inline __m512i Ror(__m512i X, __m512i N) { return _mm512_maskz_rorv_epi32(All, X, N); }

// Splits 16 blocks into their A and B words. The order of blocks within A and B is not the
// order in memory, but Store undoes exactly this shuffle, and each block stands alone.
inline void Load(const uint8_t* P, __m512i& A, __m512i& B)
{
    const __m512 V0 = _mm512_castsi512_ps(_mm512_loadu_si512(P));
    const __m512 V1 = _mm512_castsi512_ps(_mm512_loadu_si512(P + 64));
    A = _mm512_castps_si512(_mm512_shuffle_ps(V0, V1, _MM_SHUFFLE(2, 0, 2, 0)));
    B = _mm512_castps_si512(_mm512_shuffle_ps(V0, V1, _MM_SHUFFLE(3, 1, 3, 1)));
}

inline void Store(uint8_t* P, __m512i A, __m512i B)
{
    _mm512_storeu_si512(P, _mm512_maskz_unpacklo_epi32(All, A, B));
    _mm512_storeu_si512(P + 64, _mm512_maskz_unpackhi_epi32(All, A, B));
}

template <size_t G>
inline void Encrypt(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    __m512i A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I) {
        Load(In + 128 * I, A[I], B[I]);
        A[I] = _mm512_add_epi32(A[I], Key(S, 0));
        B[I] = _mm512_add_epi32(B[I], Key(S, 1));
    }
    #pragma GCC unroll 16
    for (int R = 1; R <= 12; ++R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = _mm512_add_epi32(Rol(_mm512_xor_si512(A[I], B[I]), B[I]), Key(S, 2 * R));
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = _mm512_add_epi32(Rol(_mm512_xor_si512(B[I], A[I]), A[I]), Key(S, 2 * R + 1));
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Store(Out + 128 * I, A[I], B[I]);
}

template <size_t G>
inline void Decrypt(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    __m512i A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Load(In + 128 * I, A[I], B[I]);
    #pragma GCC unroll 16
    for (int R = 12; R >= 1; --R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = _mm512_xor_si512(Ror(_mm512_sub_epi32(B[I], Key(S, 2 * R + 1)), A[I]), A[I]);
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = _mm512_xor_si512(Ror(_mm512_sub_epi32(A[I], Key(S, 2 * R)), B[I]), B[I]);
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Store(Out + 128 * I, _mm512_sub_epi32(A[I], Key(S, 0)), _mm512_sub_epi32(B[I], Key(S, 1)));
}

template <void (*One)(const uint32_t*, const uint8_t*, uint8_t*), void (*Many)(const uint32_t*, const uint8_t*, uint8_t*)>
void Run(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    size_t I = 0;
    for (; I + Groups * VectorBlocks <= Count; I += Groups * VectorBlocks)
        Many(S, In + 8 * I, Out + 8 * I);
    for (; I + VectorBlocks <= Count; I += VectorBlocks)
        One(S, In + 8 * I, Out + 8 * I);
    if (I < Count) {
        // The last few blocks go through one vector in a local copy, never past the caller's end.
        alignas(64) uint8_t Tail[8 * VectorBlocks] = {};
        const size_t Bytes = 8 * (Count - I);
        std::memcpy(Tail, In + 8 * I, Bytes);
        One(S, Tail, Tail);
        std::memcpy(Out + 8 * I, Tail, Bytes);
    }
}

}  // namespace

void RC5EncryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    Run<Encrypt<1>, Encrypt<Groups>>(S, In, Out, Count);
}

void RC5DecryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    Run<Decrypt<1>, Decrypt<Groups>>(S, In, Out, Count);
}
