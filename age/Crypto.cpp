/*
 * Wraps the libsodium calls the age code needs behind small functions and key types that wipe
 * themselves. Functions whose libsodium call can fail on its input or for lack of memory report
 * that as false, while a library that cannot start raises EAgeError. Several entry points start
 * the library themselves; the hash, HMAC, HKDF and free Seal and Open functions do not, so callers
 * of those run EnsureSodium first.
 */
#include "age/Crypto.h"
#include "platform/Translate.h"

#include "age/Errors.h"

#include <sodium.h>

#include <cstring>

void WipeBytes(void* Data, size_t Size) { sodium_memzero(Data, Size); }

// The header holds the state as plain bytes to stay free of sodium.h; this stops the build if the
// real state ever outgrows them.
static_assert(sizeof(crypto_generichash_state) <= 384);

TDigest::TDigest() { crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(FState), nullptr, 0, 32); }

TDigest::~TDigest() { sodium_memzero(FState, sizeof FState); }

void TDigest::Update(const uint8_t* Data, size_t Size)
{
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(FState), Data, Size);
}

// Call once, after the last Update: libsodium does not finish the same state twice.
std::array<uint8_t, 32> TDigest::Final()
{
    std::array<uint8_t, 32> Out{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(FState), Out.data(), Out.size());
    return Out;
}

void EnsureSodium()
{
    // The static runs sodium_init once, even with several threads arriving together, and keeps the
    // result. It gives 1 when the library is already started, hence the test for >= 0.
    static const bool Ready = sodium_init() >= 0;
    if (!Ready)
        throw EAgeError(Tr("the cryptographic library could not start"));
}

void RandomBytes(uint8_t* Out, size_t Size)
{
    EnsureSodium();
    randombytes_buf(Out, Size);
}

void HmacSha256(const uint8_t* Key, size_t KeySize, const uint8_t* Data, size_t Size, uint8_t Out[32])
{
    crypto_auth_hmacsha256_state State;
    crypto_auth_hmacsha256_init(&State, Key, KeySize);
    crypto_auth_hmacsha256_update(&State, Data, Size);
    crypto_auth_hmacsha256_final(&State, Out);
    sodium_memzero(&State, sizeof State);
}

void Hkdf(const uint8_t* Ikm, size_t IkmSize, const uint8_t* Salt, size_t SaltSize, std::string_view Info, TKey32& Out)
{
    // Extract: an empty salt is a key of 32 zero bytes.
    static const uint8_t Zeros[32] = {};
    TKey32 Prk;
    HmacSha256(SaltSize ? Salt : Zeros, SaltSize ? SaltSize : sizeof Zeros, Ikm, IkmSize, Prk.data());
    // Expand, one block: T(1) = HMAC(PRK, info || 0x01).
    crypto_auth_hmacsha256_state State;
    // One HMAC-SHA-256 output is already the 32 bytes wanted, so no further block is chained on.
    crypto_auth_hmacsha256_init(&State, Prk.data(), Prk.size());
    crypto_auth_hmacsha256_update(&State, reinterpret_cast<const uint8_t*>(Info.data()), Info.size());
    const uint8_t One = 1;
    crypto_auth_hmacsha256_update(&State, &One, 1);
    crypto_auth_hmacsha256_final(&State, Out.data());
    sodium_memzero(&State, sizeof State);
}

void Seal(const TKey32& Key, const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out)
{
    // No additional data is bound in, and Open passes none either; the two must agree or the tag
    // will not match.
    crypto_aead_chacha20poly1305_ietf_encrypt(Out, nullptr, In, Size, nullptr, 0, nullptr, Nonce, Key.data());
}

bool Open(const TKey32& Key, const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out)
{
    // Input shorter than the 16-byte tag is refused before libsodium sees it. Exactly 16 bytes can
    // be valid and open to nothing.
    return Size >= crypto_aead_chacha20poly1305_ietf_ABYTES &&
           crypto_aead_chacha20poly1305_ietf_decrypt(Out, nullptr, nullptr, In, Size, nullptr, 0, Nonce, Key.data()) == 0;
}

TChunkCipher::TChunkCipher(const TKey32& Key, bool)
{
    EnsureSodium();
    // Copies the key, so the caller may wipe its own as soon as the constructor returns.
    std::memcpy(FKey.data(), Key.data(), FKey.size());
}

bool TChunkCipher::Seal(const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out)
{
    return crypto_aead_chacha20poly1305_ietf_encrypt(Out, nullptr, In, Size, nullptr, 0, nullptr, Nonce, FKey.data()) == 0;
}

bool TChunkCipher::Open(const uint8_t Nonce[12], const uint8_t* In, size_t Size, uint8_t* Out)
{
    if (Size < crypto_aead_chacha20poly1305_ietf_ABYTES)
        return false;
    // libsodium checks the tag before it decrypts; what it gave is cleared all the same.
    const bool Ok =
        crypto_aead_chacha20poly1305_ietf_decrypt(Out, nullptr, nullptr, In, Size, nullptr, 0, Nonce, FKey.data()) == 0;
    // Out holds only the plaintext length, 16 bytes less than Size, so wiping Size bytes would run
    // past it.
    if (!Ok)
        sodium_memzero(Out, Size - crypto_aead_chacha20poly1305_ietf_ABYTES);
    return Ok;
}

bool Scrypt(std::string_view Passphrase, const uint8_t* Salt, size_t SaltSize, int LogN, TKey32& Out)
{
    EnsureSodium();
    // Memory is 128 * N * r bytes: LogN = 18 gives N = 262144 and needs 256 MiB. LogN must be from
    // 0 to 63 for the shift to be defined, and each step up doubles the cost.
    return crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const uint8_t*>(Passphrase.data()), Passphrase.size(),
                                                 Salt, SaltSize, uint64_t(1) << LogN, 8, 1, Out.data(), Out.size()) == 0;
}

bool X25519(const uint8_t Scalar[32], const uint8_t Point[32], uint8_t Out[32])
{
    EnsureSodium();
    return crypto_scalarmult(Out, Scalar, Point) == 0;  // -1 for an all-zero result
}

void X25519Base(const uint8_t Scalar[32], uint8_t Out[32])
{
    EnsureSodium();
    crypto_scalarmult_base(Out, Scalar);
}
