// Key folding written out as described, independent of the cipher's own loop: extend the
// key by appending its 1st, 2nd, ... character, then fold word by word onto Buf.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReferenceFold(std::vector<uint8_t> Buf, const std::string& Key)
{
    std::string K = Key;
    for (size_t I = 0; K.size() % Buf.size() != 0; ++I)
        K.push_back(K[I]);
    size_t O = 0;
    for (size_t P = 0; P < K.size(); P += 4) {
        uint32_t W = 0, Kw = 0;
        for (int B = 3; B >= 0; --B) {
            W = (W << 8) | Buf[O + B];
            Kw = (Kw << 8) | static_cast<uint8_t>(K[P + B]);
        }
        W = std::rotl(W, static_cast<int>(Kw % 32)) ^ Kw;
        for (int B = 0; B < 4; ++B)
            Buf[O + B] = static_cast<uint8_t>(W >> (8 * B));
        O = (O + 4) % Buf.size();
    }
    return Buf;
}
