// The bulk RC5 kernels behind RC5EncryptBlocks and RC5DecryptBlocks, one per instruction set.
// S is the 26-word key table; Count 8-byte blocks are read from In and written to Out, which is
// In itself or does not overlap it; no alignment is required.
#pragma once

#include <cstddef>
#include <cstdint>

void RC5EncryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksScalar(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
#if defined(VELTRANE_X86_KERNELS)
void RC5EncryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksAvx2(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5EncryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
void RC5DecryptBlocksAvx512(const uint32_t* S, const uint8_t* In, uint8_t* Out, size_t Count);
#endif
