// The RC5-32 rounds written once over a vector-ops type V; each kernel file instantiates them
// with its own instruction set. V provides:
//   Vec                   32-bit words, one lane per block
//   Blocks                blocks per Vec
//   Load(P, A, B)         Blocks blocks from P split into their A and B words, in some lane
//                         order that Store(P, A, B) undoes exactly (each block stands alone)
//   Add, Sub, Xor         lane by lane, modulo 2^32
//   Rol(X, N), Ror(X, N)  each lane of X rotated by its lane of N, modulo 32
//   Splat(W)              W in every lane
// Each kernel file declares its V in an unnamed namespace, so every instantiation stays in the
// file compiled with that instruction set: the linker can never hand one file's copy to a
// caller built for a CPU without it. For the same reason this header includes no inline code
// but these templates.
#pragma once

#include "cipher/RC5Kernels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// G vectors side by side, so that their rotate chains overlap in the pipeline.
template <class V, size_t G>
inline void RC5EncryptVectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    typename V::Vec A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I) {
        V::Load(In + 8 * V::Blocks * I, A[I], B[I]);
        A[I] = V::Add(A[I], V::Splat(S[0]));
        B[I] = V::Add(B[I], V::Splat(S[1]));
    }
    #pragma GCC unroll 16
    for (int R = 1; R <= RC5Rounds; ++R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = V::Add(V::Rol(V::Xor(A[I], B[I]), B[I]), V::Splat(S[2 * R]));
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = V::Add(V::Rol(V::Xor(B[I], A[I]), A[I]), V::Splat(S[2 * R + 1]));
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        V::Store(Out + 8 * V::Blocks * I, A[I], B[I]);
}

template <class V, size_t G>
inline void RC5DecryptVectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    typename V::Vec A[G], B[G];
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        V::Load(In + 8 * V::Blocks * I, A[I], B[I]);
    #pragma GCC unroll 16
    for (int R = RC5Rounds; R >= 1; --R) {
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            B[I] = V::Xor(V::Ror(V::Sub(B[I], V::Splat(S[2 * R + 1])), A[I]), A[I]);
        #pragma GCC unroll 16
        for (size_t I = 0; I < G; ++I)
            A[I] = V::Xor(V::Ror(V::Sub(A[I], V::Splat(S[2 * R])), B[I]), B[I]);
    }
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        V::Store(Out + 8 * V::Blocks * I, V::Sub(A[I], V::Splat(S[0])), V::Sub(B[I], V::Splat(S[1])));
}

template <class V, size_t G, bool Encrypting>
inline void RC5Vectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    if constexpr (Encrypting)
        RC5EncryptVectors<V, G>(S, In, Out);
    else
        RC5DecryptVectors<V, G>(S, In, Out);
}

// Count blocks: Groups vectors at a time, then one vector at a time; the last few blocks go
// through one vector in a local copy, never past the caller's end.
template <class V, size_t Groups, bool Encrypting>
void RC5RunBlocks(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    constexpr size_t Step = 8 * V::Blocks;
    size_t I = 0;
    for (; I + Groups * V::Blocks <= Count; I += Groups * V::Blocks)
        RC5Vectors<V, Groups, Encrypting>(S, In + 8 * I, Out + 8 * I);
    for (; I + V::Blocks <= Count; I += V::Blocks)
        RC5Vectors<V, 1, Encrypting>(S, In + 8 * I, Out + 8 * I);
    if constexpr (V::Blocks > 1) {
        if (I < Count) {
            alignas(typename V::Vec) uint8_t Tail[Step] = {};
            const size_t Bytes = 8 * (Count - I);
            std::memcpy(Tail, In + 8 * I, Bytes);
            RC5Vectors<V, 1, Encrypting>(S, Tail, Tail);
            std::memcpy(Out + 8 * I, Tail, Bytes);
        }
    }
}
