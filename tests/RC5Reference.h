// What a .vlq file holds for a plaintext: its zero-completed blocks encrypted one by one.
#pragma once

#include "cipher/RC5.h"

#include <string>
#include <vector>

inline std::vector<uint8_t> WithZeros(std::vector<uint8_t> V)
{
    V.resize((V.size() + 7) / 8 * 8, 0);
    return V;
}

inline std::vector<uint8_t> EncryptedWith(const std::string& Password, const std::vector<uint8_t>& Plain)
{
    auto Blocks = WithZeros(Plain);
    TRC5 Cipher(Password);
    for (size_t I = 0; I < Blocks.size(); I += 8)
        Cipher.EncryptBlock(Blocks.data() + I);
    return Blocks;
}
