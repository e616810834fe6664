// The primitives of age, on libsodium: HKDF-SHA-256 over its HMAC, ChaCha20-Poly1305 for wrapping
// the file key and for the payload's chunks, scrypt, X25519, and key material that wipes itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Bytes of key material: wiped when it goes, never copied by accident.
template <size_t N>
class TKeyBytes {
public:
    TKeyBytes() = default;
    ~TKeyBytes() { Wipe(); }
    TKeyBytes(const TKeyBytes&) = delete;
    TKeyBytes& operator=(const TKeyBytes&) = delete;
    uint8_t* data() { return FBytes.data(); }
    const uint8_t* data() const { return FBytes.data(); }
    static constexpr size_t size() { return N; }
    void Wipe();

private:
    std::array<uint8_t, N> FBytes{};
};

using TFileKey = TKeyBytes<16>;
using TKey32 = TKeyBytes<32>;

void WipeBytes(void* Data, size_t Size);

template <size_t N>
void TKeyBytes<N>::Wipe()
{
    WipeBytes(FBytes.data(), N);
}

// A 256-bit BLAKE2b digest of what it is given, piece by piece.
class TDigest {
public:
    TDigest();
    ~TDigest();
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;
    void Update(const uint8_t* Data, size_t Size);
    std::array<uint8_t, 32> Final();

private:
    alignas(64) unsigned char FState[384];  // libsodium's state, which it says is at most this
};

// Raises EAgeError when the library cannot start (no randomness).
void EnsureSodium();
void RandomBytes(uint8_t* Out, size_t Size);

void HmacSha256(const uint8_t* Key, size_t KeySize, const uint8_t* Data, size_t Size, uint8_t Out[32]);
// RFC 5869, 32 bytes of output.
void Hkdf(const uint8_t* Ikm, size_t IkmSize, const uint8_t* Salt, size_t SaltSize, std::string_view Info, TKey32& Out);

// ChaCha20-Poly1305 (RFC 7539) with a 12-byte nonce: Out has Size + 16 bytes; Open gives false
// when the tag does not match (Out then holds nothing of use).
void Seal(const TKey32& Key, const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out);
bool Open(const TKey32& Key, const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out);

// ChaCha20-Poly1305 of the payload's chunks under one key, which it keeps until it goes. Only one
// thread at a time may use one. Seal and Open are as above; Open leaves Out wiped when the tag
// does not match; both give false for what cannot be a chunk.
class TChunkCipher {
public:
    TChunkCipher(const TKey32& Key, bool Sealing);
    TChunkCipher(const TChunkCipher&) = delete;
    TChunkCipher& operator=(const TChunkCipher&) = delete;
    bool Seal(const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out);
    bool Open(const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out);

private:
    TKey32 FKey;
};

// scrypt with N = 2^LogN, r = 8, p = 1, 32 bytes; false when the memory cannot be had.
bool Scrypt(std::string_view Passphrase, const uint8_t* Salt, size_t SaltSize, int LogN, TKey32& Out);

// X25519 (RFC 7748): Out = Scalar · Point; false when the result is all zeros.
bool X25519(const uint8_t Scalar[32], const uint8_t Point[32], uint8_t Out[32]);
void X25519Base(const uint8_t Scalar[32], uint8_t Out[32]);
