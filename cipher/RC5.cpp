#include "RC5.h"

#include "AuxFuncs.h"

#include <algorithm>

void RC5ExpandKey(const uint8_t* Key, size_t Length, TRC5KeyTable& S)
{
    constexpr uint32_t P32 = 0xB7E15163;
    constexpr uint32_t Q32 = 0x9E3779B9;
    const size_t C = std::max<size_t>(1, (Length + 3) / 4);
    std::vector<uint32_t> L(C, 0);
    for (size_t I = 0; I < Length; ++I)
        L[I / 4] |= static_cast<uint32_t>(Key[I]) << (8 * (I % 4));

    S[0] = P32;
    for (size_t I = 1; I < S.size(); ++I)
        S[I] = S[I - 1] + Q32;

    uint32_t A = 0, B = 0;
    size_t I = 0, J = 0;
    for (size_t K = 0; K < 3 * std::max(S.size(), C); ++K) {
        A = S[I] = RotateLeft(S[I] + A + B, 3);
        B = L[J] = RotateLeft(L[J] + A + B, A + B);
        I = (I + 1) % S.size();
        J = (J + 1) % C;
    }
    SecureZero(L.data(), L.size() * sizeof(uint32_t));
}

TRC5::TRC5(const std::string& Key) { Init("RC5", 8, 64, Key); }

TRC5::~TRC5() { SecureZero(FExpandedKey.data(), sizeof FExpandedKey); }

void TRC5::KeySchedule() { RC5ExpandKey(KeyBuffer(), static_cast<size_t>(KeySize()), FExpandedKey); }

void RC5EncryptBlock(const TRC5KeyTable& S, void* Block)
{
    auto* P = static_cast<uint8_t*>(Block);
    uint32_t A = LoadLE32(P) + S[0];
    uint32_t B = LoadLE32(P + 4) + S[1];
    for (int R = 1; R <= RC5Rounds; ++R) {
        A = RotateLeft(A ^ B, B) + S[2 * R];
        B = RotateLeft(B ^ A, A) + S[2 * R + 1];
    }
    StoreLE32(P, A);
    StoreLE32(P + 4, B);
}

void RC5DecryptBlock(const TRC5KeyTable& S, void* Block)
{
    auto* P = static_cast<uint8_t*>(Block);
    uint32_t A = LoadLE32(P);
    uint32_t B = LoadLE32(P + 4);
    for (int R = RC5Rounds; R >= 1; --R) {
        B = RotateRight(B - S[2 * R + 1], A) ^ A;
        A = RotateRight(A - S[2 * R], B) ^ B;
    }
    StoreLE32(P, A - S[0]);
    StoreLE32(P + 4, B - S[1]);
}

bool TRC5::EncryptBlock(void* Block)
{
    RC5EncryptBlock(FExpandedKey, Block);
    return true;
}

bool TRC5::DecryptBlock(void* Block)
{
    RC5DecryptBlock(FExpandedKey, Block);
    return true;
}
