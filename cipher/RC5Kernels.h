// RC5-32's round count, key size and constants, and the bulk kernels behind RC5EncryptBlocks and RC5DecryptBlocks, one
// per instruction set. S is the RC5TableSize-word key table; Count 8-byte blocks are read from
// In and written to Out, which is In itself or does not overlap it; no alignment is required.
// Kept free of anything but these declarations: the kernel files include it under their own
// instruction-set flags.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int RC5Rounds = 12;
inline constexpr int RC5TableSize = 2 * RC5Rounds + 2;
// The key the jobs fold a password into.
inline constexpr size_t RC5KeyBytes = 64;
// The key schedule's magic constants for 32-bit words, from e and the golden ratio.
inline constexpr uint32_t RC5P32 = 0xB7E15163;
inline constexpr uint32_t RC5Q32 = 0x9E3779B9;

void RC5EncryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
#if defined(VELTRANE_X86_KERNELS)
void RC5EncryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
// AVX2 and scalar rounds side by side, for cores whose vector rotates are slow.
void RC5EncryptBlocksAvx2Hybrid(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksAvx2Hybrid(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5EncryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
// Clears all 32 vector registers, not only the 16 that vzeroall reaches.
void RC5Avx512ClearRegisters();
#endif
