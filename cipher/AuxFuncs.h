// Word helpers shared by the ciphers: rotations, little-endian words and a wipe that stays.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline uint32_t RotateLeft(uint32_t Value, uint32_t Count) { return std::rotl(Value, static_cast<int>(Count & 31)); }
inline uint32_t RotateRight(uint32_t Value, uint32_t Count) { return std::rotr(Value, static_cast<int>(Count & 31)); }

inline uint32_t LoadLE32(const void* At)
{
    uint32_t W;
    std::memcpy(&W, At, 4);
    if constexpr (std::endian::native == std::endian::big)
        W = __builtin_bswap32(W);
    return W;
}

inline void StoreLE32(void* At, uint32_t W)
{
    if constexpr (std::endian::native == std::endian::big)
        W = __builtin_bswap32(W);
    std::memcpy(At, &W, 4);
}

// Clears secret bytes; unlike memset, the compiler may not drop it as a dead store.
inline void SecureZero(void* At, size_t Count)
{
    if (Count != 0)
        ::explicit_bzero(At, Count);
}

// Clears the whole storage of a string that held a secret, then empties it.
inline void SecureClear(std::string& S)
{
    S.resize(S.capacity());
    SecureZero(S.data(), S.size());
    S.clear();
}
