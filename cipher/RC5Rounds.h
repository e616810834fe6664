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

// Half a round on G vectors side by side: X from itself, Y and the round key K.
template <class V, size_t G>
inline void RC5EncryptHalf(typename V::Vec (&X)[G], const typename V::Vec (&Y)[G], uint32_t K)
{
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        X[I] = V::Add(V::Rol(V::Xor(X[I], Y[I]), Y[I]), V::Splat(K));
}

template <class V, size_t G>
inline void RC5DecryptHalf(typename V::Vec (&X)[G], const typename V::Vec (&Y)[G], uint32_t K)
{
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        X[I] = V::Xor(V::Ror(V::Sub(X[I], V::Splat(K)), Y[I]), Y[I]);
}

template <class V, size_t G>
inline void RC5LoadVectors(const uint8_t* In, typename V::Vec (&A)[G], typename V::Vec (&B)[G])
{
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        V::Load(In + 8 * V::Blocks * I, A[I], B[I]);
}

template <class V, size_t G>
inline void RC5StoreVectors(uint8_t* Out, typename V::Vec (&A)[G], typename V::Vec (&B)[G])
{
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I)
        V::Store(Out + 8 * V::Blocks * I, A[I], B[I]);
}

// The key's first two words, added before the rounds or taken away after them.
template <class V, size_t G>
inline void RC5Whiten(typename V::Vec (&A)[G], typename V::Vec (&B)[G], const uint32_t* S, bool Add)
{
    #pragma GCC unroll 16
    for (size_t I = 0; I < G; ++I) {
        A[I] = Add ? V::Add(A[I], V::Splat(S[0])) : V::Sub(A[I], V::Splat(S[0]));
        B[I] = Add ? V::Add(B[I], V::Splat(S[1])) : V::Sub(B[I], V::Splat(S[1]));
    }
}

// G vectors of V and H more of W side by side, the rounds of both interleaved: with W scalar, the
// vector units and the integer units work at once, for cores whose vector rotates are slow. The
// blocks of W follow those of V in memory. H = 0: V alone.
template <class V, size_t G, class W, size_t H, bool Encrypting>
inline void RC5HybridVectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    constexpr size_t HW = H > 0 ? H : 1;  // no array of length 0
    typename V::Vec A[G], B[G];
    typename W::Vec C[HW], D[HW];
    const size_t Second = 8 * V::Blocks * G;
    RC5LoadVectors<V, G>(In, A, B);
    if constexpr (H > 0)
        RC5LoadVectors<W, HW>(In + Second, C, D);
    if constexpr (Encrypting) {
        RC5Whiten<V, G>(A, B, S, true);
        if constexpr (H > 0)
            RC5Whiten<W, HW>(C, D, S, true);
        #pragma GCC unroll 16
        for (int R = 1; R <= RC5Rounds; ++R) {
            RC5EncryptHalf<V, G>(A, B, S[2 * R]);
            if constexpr (H > 0)
                RC5EncryptHalf<W, HW>(C, D, S[2 * R]);
            RC5EncryptHalf<V, G>(B, A, S[2 * R + 1]);
            if constexpr (H > 0)
                RC5EncryptHalf<W, HW>(D, C, S[2 * R + 1]);
        }
    } else {
        #pragma GCC unroll 16
        for (int R = RC5Rounds; R >= 1; --R) {
            RC5DecryptHalf<V, G>(B, A, S[2 * R + 1]);
            if constexpr (H > 0)
                RC5DecryptHalf<W, HW>(D, C, S[2 * R + 1]);
            RC5DecryptHalf<V, G>(A, B, S[2 * R]);
            if constexpr (H > 0)
                RC5DecryptHalf<W, HW>(C, D, S[2 * R]);
        }
        RC5Whiten<V, G>(A, B, S, false);
        if constexpr (H > 0)
            RC5Whiten<W, HW>(C, D, S, false);
    }
    RC5StoreVectors<V, G>(Out, A, B);
    if constexpr (H > 0)
        RC5StoreVectors<W, HW>(Out + Second, C, D);
}

// G vectors side by side, so that their rotate chains overlap in the pipeline.
template <class V, size_t G>
inline void RC5EncryptVectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    RC5HybridVectors<V, G, V, 0, true>(S, In, Out);
}

template <class V, size_t G>
inline void RC5DecryptVectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    RC5HybridVectors<V, G, V, 0, false>(S, In, Out);
}

template <class V, size_t G, bool Encrypting>
inline void RC5Vectors(const uint32_t* S, const uint8_t* In, uint8_t* Out)
{
    RC5HybridVectors<V, G, V, 0, Encrypting>(S, In, Out);
}

// Count blocks: Groups vectors of V and Extra blocks of W at a time, then one vector at a time;
// the last few blocks go through one vector in a local copy, never past the caller's end.
template <class V, size_t Groups, bool Encrypting, class W = V, size_t Extra = 0>
void RC5RunBlocks(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count)
{
    constexpr size_t Step = 8 * V::Blocks;
    constexpr size_t Turn = Groups * V::Blocks + Extra * W::Blocks;
    size_t I = 0;
    for (; I + Turn <= Count; I += Turn)
        RC5HybridVectors<V, Groups, W, Extra, Encrypting>(S, In + 8 * I, Out + 8 * I);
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
