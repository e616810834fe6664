// RC5 kernels for AVX2: 8 blocks per 256-bit vector, rotations built from variable shifts.
// Compiled with -mavx2 and run only when the CPU has it.
#include "RC5Kernels.h"

#include <cstring>
#include <immintrin.h>

namespace {

constexpr size_t VectorBlocks = 8;
constexpr size_t Groups = 4;  // independent vectors in flight, to hide the rotate chains' latency

inline __m256i Rol(__m256i X, __m256i N)
{
    const __m256i C = _mm256_and_si256(N, _mm256_set1_epi32(31));
    // A shift by 32 gives 0, so a count of 0 leaves X as it is.
    return _mm256_or_si256(_mm256_sllv_epi32(X, C), _mm256_srlv_epi32(X, _mm256_sub_epi32(_mm256_set1_epi32(32), C)));
}

inline __m256i Ror(__m256i X, __m256i N)
{
    const __m256i C = _mm256_and_si256(N, _mm256_set1_epi32(31));
    return _mm256_or_si256(_mm256_srlv_epi32(X, C), _mm256_sllv_epi32(X, _mm256_sub_epi32(_mm256_set1_epi32(32), C)));
}

inline __m256i Key(const uint32_t* S, int I) { return _mm256_set1_epi32(static_cast<int>(S[I])); }

// Splits 8 blocks into their A and B words. The order of blocks within A and B is not the
// order in memory, but Store undoes exactly this shuffle, and each block stands alone.
inline void Load(const uint8_t* P, __m256i& A, __m256i& B)
{
    const __m256 V0 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)));
    const __m256 V1 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32)));
    A = _mm256_castps_si256(_mm256_shuffle_ps(V0, V1, _MM_SHUFFLE(2, 0, 2, 0)));
    B = _mm256_castps_si256(_mm256_shuffle_ps(V0, V1, _MM_SHUFFLE(3, 1, 3, 1)));
}

inline void Store(uint8_t* P, __m256i A, __m256i B)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), _mm256_unpacklo_epi32(A, B));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(P + 32), _mm256_unpackhi_epi32(A, B));
}

template <size_t G>
inline void Encrypt(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    __m256i A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I) {
        Load(In + 64 * I, A[I], B[I]);
        A[I] = _mm256_add_epi32(A[I], Key(S, 0));
        B[I] = _mm256_add_epi32(B[I], Key(S, 1));
    }
    #pragma GCC unroll 16
    for (int R = 1; R <= 12; ++R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = _mm256_add_epi32(Rol(_mm256_xor_si256(A[I], B[I]), B[I]), Key(S, 2 * R));
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = _mm256_add_epi32(Rol(_mm256_xor_si256(B[I], A[I]), A[I]), Key(S, 2 * R + 1));
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Store(Out + 64 * I, A[I], B[I]);
}

template <size_t G>
inline void Decrypt(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    __m256i A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Load(In + 64 * I, A[I], B[I]);
    #pragma GCC unroll 16
    for (int R = 12; R >= 1; --R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = _mm256_xor_si256(Ror(_mm256_sub_epi32(B[I], Key(S, 2 * R + 1)), A[I]), A[I]);
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = _mm256_xor_si256(Ror(_mm256_sub_epi32(A[I], Key(S, 2 * R)), B[I]), B[I]);
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        Store(Out + 64 * I, _mm256_sub_epi32(A[I], Key(S, 0)), _mm256_sub_epi32(B[I], Key(S, 1)));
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
        uint8_t Tail[8 * VectorBlocks] = {};
        const size_t Bytes = 8 * (Count - I);
        std::memcpy(Tail, In + 8 * I, Bytes);
        One(S, Tail, Tail);
        std::memcpy(Out + 8 * I, Tail, Bytes);
    }
}

}  // namespace

void RC5EncryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    Run<Encrypt<1>, Encrypt<Groups>>(S, In, Out, Count);
}

void RC5DecryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    Run<Decrypt<1>, Decrypt<Groups>>(S, In, Out, Count);
}
