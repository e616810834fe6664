// Word helpers shared by the ciphers: rotations and little-endian words.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
