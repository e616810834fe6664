// The age v1 format: encodings, key derivation, round trips, the files Debian's age makes and
// opens, and every way a damaged file is refused.
#include "age/AgeFile.h"
#include "age/Armor.h"
#include "age/Encoding.h"
#include "age/Errors.h"
#include "age/Header.h"
#include "tests/MemoryStream.h"
#include "tests/TempDir.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }
std::string Text(const std::vector<uint8_t>& B) { return {B.begin(), B.end()}; }

// The fixed seed makes the bytes the same on each run, so a failure can be repeated, and a
// different seed gives different bytes for the same size.
std::vector<uint8_t> Random(size_t Size, uint32_t Seed = 1)
{
    std::mt19937 Gen(Seed);
    std::vector<uint8_t> Out(Size);
    for (auto& B : Out)
        B = static_cast<uint8_t>(Gen());
    return Out;
}

// Buffered: written as the jobs write, through a buffer the payload puts its batches straight
// into; else through a stream that offers none.
std::vector<uint8_t> Encrypted(const std::vector<uint8_t>& Plain, const TAgeEncryption& How, bool Buffered = true)
{
    TMemoryStream In(Plain), Out;
    if (Buffered) {
        TBufferedWriteStream Gathered(Out);
        AgeEncrypt(In, Gathered, How);
        // What the buffer still holds has to reach Out before Out's data is taken below.
        Gathered.Flush();
    } else {
        AgeEncrypt(In, Out, How);
    }
    return Out.Data();
}

// What reaches Out, also when the file is refused.
void DecryptInto(const std::vector<uint8_t>& File, const TAgeDecryption& How, TMemoryStream& Out, bool Buffered = true)
{
    TMemoryStream In(File);
    if (!Buffered) {
        AgeDecrypt(In, Out, How);
        return;
    }
    TBufferedWriteStream Gathered(Out);
    try {
        AgeDecrypt(In, Gathered, How);
    } catch (...) {
        // The buffer is emptied on a refusal too, so Out shows exactly what AgeDecrypt had
        // released before it raised; the tests on damaged files compare those bytes.
        Gathered.Flush();
        throw;
    }
    Gathered.Flush();
}

std::vector<uint8_t> Decrypted(const std::vector<uint8_t>& File, const TAgeDecryption& How, bool Buffered = true)
{
    TMemoryStream Out;
    DecryptInto(File, How, Out, Buffered);
    return Out.Data();
}

// The message a file is refused with; empty when it opens.
std::string Refusal(const std::vector<uint8_t>& File, const TAgeDecryption& How)
{
    try {
        // The plain bytes are dropped, since only the exception matters here. One that is not an
        // EAgeError passes through and fails the calling test.
        Decrypted(File, How);
    } catch (const EAgeError& E) {
        return E.Message();
    }
    return {};
}

TAgeEncryption ForPassphrase(std::string_view P, bool Armor = false)
{
    TAgeEncryption How;
    How.Passphrase = P;
    // scrypt's cost is two to the power of this factor, so 10 means N = 1024. The tests derive a
    // key for each file they make or open, so the factor decides how long they run.
    How.WorkFactor = 10;
    How.Armor = Armor;
    return How;
}

TAgeDecryption WithPassphrase(std::string_view P)
{
    TAgeDecryption How;
    How.Passphrase = P;
    return How;
}

std::string Hex(const uint8_t* D, size_t N)
{
    std::string S;
    // Two hex digits and the zero byte snprintf adds.
    char B[3];
    for (size_t I = 0; I < N; ++I) {
        std::snprintf(B, sizeof B, "%02x", D[I]);
        S += B;
    }
    return S;
}

}  // namespace

TEST(AgeEncoding, Base64IsCanonicalAndUnpadded)
{
    const uint8_t Data[] = {0xff, 0x00, 0x10, 0x7f};
    // 0xff splits into 111111 and 11 filled up to 110000, that is 63 and 48, which are "/" and
    // "w". The four filling bits must be zero for the text to be canonical.
    EXPECT_EQ(Base64Encode(Data, 1), "/w");
    EXPECT_EQ(Base64Encode(Data, 4), "/wAQfw");
    EXPECT_EQ(Base64EncodePadded(Data, 4), "/wAQfw==");
    EXPECT_EQ(Base64Decode("/wAQfw"), std::vector<uint8_t>(Data, Data + 4));
    // Padding, unused bits that are set, impossible lengths and foreign characters are refused.
    for (const char* Bad : {"/wAQfw==", "/x", "/wAQfx", "A", "ab-c", "ab c"})
        EXPECT_FALSE(Base64Decode(Bad)) << Bad;
    EXPECT_FALSE(Base64DecodePadded("/wAQfw"));
    // "x" is 49, binary 110001, so one of the four bits that carry no data is set. The padding is
    // right, and the text is still refused.
    EXPECT_FALSE(Base64DecodePadded("/wAQfx=="));
    EXPECT_TRUE(Base64DecodePadded("/wAQfw=="));
}

TEST(AgeEncoding, Bech32KeysRoundTripAndRefuseMixedCaseAndBadChecksums)
{
    auto Id = NewIdentity();
    const std::string Secret = IdentityText(*Id), Public = RecipientText(Id->Recipient);
    EXPECT_EQ(Secret.rfind("AGE-SECRET-KEY-1", 0), 0u);
    EXPECT_EQ(Public.rfind("age1", 0), 0u);
    // "age1" is 4 characters, the 32 key bytes take 52 at five bits each, and the checksum takes
    // 6: 62 in all.
    EXPECT_EQ(Public.size(), 62u);
    auto Back = ParseIdentity(Secret);
    ASSERT_TRUE(Back);
    EXPECT_EQ(Back->Recipient, Id->Recipient);
    EXPECT_EQ(ParseRecipient(Public), Id->Recipient);
    std::string Flipped = Public;
    // Both "q" and "p" belong to the Bech32 alphabet, so the changed text is still well formed and
    // only its checksum can give it away.
    Flipped[10] = Flipped[10] == 'q' ? 'p' : 'q';
    std::string Mixed = Public;
    // The search starts behind "age1" and skips digits, because upper-casing a digit would change
    // nothing and leave the key valid.
    const size_t Letter = Public.find_first_of("abcdefghijklmnopqrstuvwxyz", 4);
    Mixed[Letter] = static_cast<char>(std::toupper(Mixed[Letter]));
    // In order: a wrong checksum, mixed case, one character missing, a prefix with nothing after
    // it, and a sound key of the other kind.
    for (const std::string& Bad : {Flipped, Mixed, Public.substr(0, 61), std::string("age1"), Secret})
        EXPECT_FALSE(ParseRecipient(Bad)) << Bad << " from " << Public;
    EXPECT_FALSE(ParseIdentity(Public));
    std::string LowerSecret = Secret;
    for (char& C : LowerSecret)
        C = static_cast<char>(std::tolower(C));
    EXPECT_FALSE(ParseIdentity(LowerSecret)) << "identities are written in upper case";
}

// RFC 5869, test case 1: the first 32 bytes of its output.
TEST(AgeCrypto, HkdfGivesTheRfcOutput)
{
    uint8_t Ikm[22], Salt[13], Info[10];
    std::memset(Ikm, 0x0b, sizeof Ikm);
    for (int I = 0; I < 13; ++I)
        Salt[I] = static_cast<uint8_t>(I);
    for (int I = 0; I < 10; ++I)
        Info[I] = static_cast<uint8_t>(0xf0 + I);
    TKey32 Out;
    // Info holds raw bytes from 0xf0 to 0xf9, not text, so it is passed with its length.
    Hkdf(Ikm, sizeof Ikm, Salt, sizeof Salt, std::string_view(reinterpret_cast<char*>(Info), sizeof Info), Out);
    EXPECT_EQ(Hex(Out.data(), 32), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
}

// The payload's cipher against the one-shot Seal and Open, both ways, and what it leaves when a
// chunk does not authenticate.
TEST(AgeCrypto, ChunkCipherAgreesWithTheOneShotCipherAndClearsWhatFails)
{
    TKey32 Key;
    const auto KeyBytes = Random(32, 7);
    std::memcpy(Key.data(), KeyBytes.data(), 32);
    // Both ciphers are made once and used for each size below, so a state left over from an
    // earlier chunk or from a failed Open would show up as a mismatch.
    TChunkCipher Sealer(Key, true), Opener(Key, false);
    // These follow the payload's nonce layout: the chunk number ends in byte 10 and byte 11 is the
    // last flag. Both name chunk number 1, and only N2 marks it as the last.
    const uint8_t N1[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, N2[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    // ChaCha20 works in blocks of 64 bytes, so 63, 64 and 65 lie around a block's edge; 65536 is a
    // full payload chunk and 0 leaves nothing but the tag.
    for (const size_t Size : {0u, 1u, 63u, 64u, 65u, 4097u, 65536u}) {
        SCOPED_TRACE(Size);
        const auto Plain = Random(Size, static_cast<uint32_t>(Size) + 1);
        // A sealed chunk is its plain bytes and a 16-byte tag. Back has one byte more than the
        // plain text, set to 0xAA, to catch a write past the end.
        std::vector<uint8_t> Ours(Size + 16), Theirs(Size + 16), Back(Size + 1, 0xAA);
        ASSERT_TRUE(Sealer.Seal(N1, Plain.data(), Size, Ours.data()));
        Seal(Key, N1, Plain.data(), Size, Theirs.data());
        EXPECT_EQ(Ours, Theirs);
        ASSERT_TRUE(Opener.Open(N1, Theirs.data(), Theirs.size(), Back.data()));
        EXPECT_EQ(std::vector<uint8_t>(Back.begin(), Back.begin() + Size), Plain);
        // Used again with another nonce, the cipher starts afresh.
        ASSERT_TRUE(Sealer.Seal(N2, Plain.data(), Size, Ours.data()));
        ASSERT_TRUE(Open(Key, N2, Ours.data(), Ours.size(), Back.data()));
        EXPECT_EQ(std::vector<uint8_t>(Back.begin(), Back.begin() + Size), Plain);

        const std::vector<uint8_t> Cleared(Size, 0);
        // The first byte, the middle one and the last byte of the tag. With Size 0 there is only a
        // tag, and the flips land on its bytes 0, 0 and 15.
        for (const size_t Flip : {size_t{0}, Size / 2, Size + 15}) {
            auto Damaged = Theirs;
            Damaged[Flip] ^= 0x20;
            // Back still holds the right plain text from the Open before, so it is overwritten
            // first; the zeros expected below can then only come from the failing call.
            std::fill(Back.begin(), Back.end(), 0xAA);
            EXPECT_FALSE(Opener.Open(N1, Damaged.data(), Damaged.size(), Back.data()));
            EXPECT_EQ(std::vector<uint8_t>(Back.begin(), Back.begin() + Size), Cleared);
            EXPECT_EQ(Back[Size], 0xAA);  // nothing past the chunk's bytes
        }
        // The flag byte is part of the nonce, so a chunk sealed as not the last cannot be opened
        // as the last.
        EXPECT_FALSE(Opener.Open(N2, Theirs.data(), Theirs.size(), Back.data()));  // the other nonce
        EXPECT_FALSE(Opener.Open(N1, Theirs.data(), 15, Back.data()));            // shorter than a tag
    }
}

TEST(AgeFile, RoundTripsForPassphrasesAndKeysBinaryAndArmoured)
{
    auto Id = NewIdentity(), Other = NewIdentity();
    // Up to and across the 15 chunks sealed and the 16 opened side by side at a time.
    for (const size_t Size : {0u, 1u, 65535u, 65536u, 65537u, 131072u, 200000u, 15u << 16, (15u << 16) + 1, 16u << 16,
                              (16u << 16) + 1, (17u << 16) + 1, (31u << 16) + 5, (32u << 16) + 1}) {
        // Seeding with the size gives each size its own content.
        const auto Plain = Random(Size, static_cast<uint32_t>(Size));
        for (const bool Armor : {false, true}) {
            SCOPED_TRACE(std::to_string(Size) + (Armor ? " armoured" : ""));
            const auto P = Encrypted(Plain, ForPassphrase("pässwörd ✓", Armor));
            // 64 bytes from the start have to be enough to tell an age file, in binary and in
            // armour.
            EXPECT_TRUE(LooksLikeAge(Text(P).substr(0, 64)));
            EXPECT_EQ(Decrypted(P, WithPassphrase("pässwörd ✓")), Plain);
            // Through streams that offer no buffer to write into, each way.
            EXPECT_EQ(Decrypted(Encrypted(Plain, ForPassphrase("pw", Armor), false), WithPassphrase("pw"), false), Plain);

            TAgeEncryption ToKeys;
            // The stranger's key comes first, so the reader has to pass over a stanza its identity
            // cannot open and go on to the second.
            ToKeys.Recipients = {Other->Recipient, Id->Recipient};
            ToKeys.Armor = Armor;
            const auto K = Encrypted(Plain, ToKeys);
            TAgeDecryption WithKey;
            WithKey.Identities = {Id.get()};
            EXPECT_EQ(Decrypted(K, WithKey), Plain);
            if (Armor) {
                const std::string A = Text(K);
                EXPECT_EQ(A.rfind("-----BEGIN AGE ENCRYPTED FILE-----\n", 0), 0u);
                // The end line is 32 characters and its newline makes 33, so nothing may follow
                // it.
                EXPECT_EQ(A.substr(A.size() - 33), "-----END AGE ENCRYPTED FILE-----\n");
            }
        }
    }
    EXPECT_FALSE(LooksLikeAge("VLQ plain bytes"));
}

// Each pairing of file and credential has its own message: the wrong secret of the right kind is
// told apart from a secret of the wrong kind, for which the message says what to do with -i.
TEST(AgeFile, SaysWhyAFileCannotBeOpenedWithWhatWasGiven)
{
    auto Id = NewIdentity(), Stranger = NewIdentity();
    const auto Plain = Bytes("hello");
    const auto P = Encrypted(Plain, ForPassphrase("right"));
    TAgeEncryption ToKey;
    ToKey.Recipients = {Id->Recipient};
    const auto K = Encrypted(Plain, ToKey);
    TAgeDecryption WithStranger;
    WithStranger.Identities = {Stranger.get()};
    TAgeDecryption WithId;
    WithId.Identities = {Id.get()};
    EXPECT_EQ(Refusal(P, WithPassphrase("wrong")), "wrong passphrase");
    EXPECT_EQ(Refusal(P, WithId), "this file is for a passphrase, not an age key: give no -i");
    EXPECT_EQ(Refusal(K, WithStranger), "no identity given opens this file");
    EXPECT_EQ(Refusal(K, WithPassphrase("right")), "this file is for age keys, not a passphrase: give an identity file with -i");
    // A file for a kind of key Veltrane does not open names it.
    TFileKey FileKey;
    RandomBytes(FileKey.data(), FileKey.size());
    // The stanza is well formed and its body is random. HeaderText is given the file key, but no
    // credential below can recover that key from the stanza.
    TStanza Ssh{{"ssh-ed25519", "Xyz0Ag", "AAAA"}, Random(32)};
    // The 40 filler bytes stand where the nonce and the payload would be. The refusal comes from
    // the stanza, whatever they hold.
    std::string Ssh1 = HeaderText({Ssh}, FileKey) + std::string(40, 'x');
    EXPECT_EQ(Refusal(Bytes(Ssh1), WithPassphrase("right")),
              "this file is for an SSH key; Veltrane opens age files for passphrases and age keys");
    EXPECT_EQ(Refusal(Bytes(Ssh1), WithId), "this file is for an SSH key; Veltrane opens age files for passphrases and age keys");
    EXPECT_EQ(Refusal(Bytes("plain text\n"), WithPassphrase("x")), "not an age file");
}

namespace {

// A file made here with a known file key, its payload sealed as a test wants it: chunk sizes,
// and which chunk carries the last flag.
std::vector<uint8_t> MadeFile(const TFileKey& FileKey, const std::vector<size_t>& Chunks, size_t LastFlagAt)
{
    // The passphrase is fixed to "pw", which the callers must give to open the file; the factor 10
    // matches ForPassphrase.
    std::string File = HeaderText({ScryptStanza(FileKey, "pw", 10)}, FileKey);
    uint8_t Nonce[16] = {1, 2, 3};
    File.append(reinterpret_cast<char*>(Nonce), 16);
    TKey32 Key;
    // The payload key comes from the file key with the nonce as salt, as the reader derives it.
    // With any other salt or info text, chunk 1 would already fail and hide the damage a test is
    // after.
    Hkdf(FileKey.data(), FileKey.size(), Nonce, 16, "payload", Key);
    for (size_t C = 0; C < Chunks.size(); ++C) {
        uint8_t N[12] = {};
        // The number is big-endian in bytes 0 to 10 and only its lowest byte is set here, so a
        // made file can have at most 256 chunks.
        N[10] = static_cast<uint8_t>(C);
        // An index past the chunks flags none of them: LastFlagAt 5 with two chunks makes a file
        // that stops without a last chunk.
        N[11] = C == LastFlagAt;
        const auto Plain = Random(Chunks[C], static_cast<uint32_t>(C));
        std::vector<uint8_t> Sealed(Chunks[C] + 16);
        Seal(Key, N, Plain.data(), Plain.size(), Sealed.data());
        File.append(Sealed.begin(), Sealed.end());
    }
    return Bytes(File);
}

// Changes the first match only. When From is not there the test is marked as failed, so a case
// cannot go on unnoticed with an undamaged file.
std::vector<uint8_t> Replaced(std::vector<uint8_t> File, const std::string& From, const std::string& To)
{
    std::string S = Text(File);
    const size_t At = S.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos)
        S.replace(At, From.size(), To);
    return Bytes(S);
}

}  // namespace

TEST(AgeFile, EveryDamageIsRefusedWithItsReason)
{
    // Three chunks: two full ones and a last one of 5 bytes.
    const auto Good = Encrypted(Random(2 * 65536 + 5), ForPassphrase("pw"));
    const std::string G = Text(Good);
    // The offset just behind the MAC line's newline, where the 16-byte payload nonce starts. The
    // inner + 1 steps over the newline before "--- ", which the outer search would otherwise find
    // again.
    const size_t HeaderEnd = G.find("\n", G.find("\n--- ")  + 1) + 1;
    const std::string Stanza = G.substr(G.find("-> "), G.find('\n', G.find("-> ")) - G.find("-> "));
    // 32 bytes are 256 bits, which take 43 base64 characters without padding; the MAC below has
    // the same length.
    const std::string Body = G.substr(G.find('\n', G.find("-> ")) + 1, 43);
    std::string NonCanonical = Body;
    // 43 characters hold 258 bits, so the last one has two unused bits that must be zero. The next
    // character in the alphabet sets the lower of them: "A" (0) becomes "B" (1), and the data bits
    // stay as they were.
    NonCanonical.back() = NonCanonical.back() == 'A' ? 'B' : static_cast<char>(NonCanonical.back() + 1);
    const std::string Mac = G.substr(G.find("\n--- ") + 5, 43);
    std::string OtherMac = Mac;
    // Changing the first character keeps the MAC canonical base64 of the right length, so it
    // parses and fails only when compared.
    OtherMac[0] = OtherMac[0] == 'A' ? 'B' : 'A';
    const size_t Chunk = 65536 + 16, Payload = HeaderEnd + 16;
    // Chunks 1 and 2 change places. Both are full and neither is the last, so only the chunk
    // number in the nonce tells them apart.
    std::vector<uint8_t> Swapped = Good;
    std::copy(Good.begin() + static_cast<std::ptrdiff_t>(Payload), Good.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk),
              Swapped.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk));
    std::copy(Good.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk), Good.begin() + static_cast<std::ptrdiff_t>(Payload + 2 * Chunk),
              Swapped.begin() + static_cast<std::ptrdiff_t>(Payload));
    std::vector<uint8_t> Flipped = Good;
    Flipped[Payload + Chunk + 100] ^= 0x20;
    // One more byte makes the last chunk 22 bytes long instead of 21, so the 16 bytes taken as its
    // tag are the wrong ones.
    std::vector<uint8_t> Trailing = Good;
    Trailing.push_back(0);

    TFileKey Key;
    RandomBytes(Key.data(), Key.size());
    const std::string Truncated = "the age file is truncated";
    const std::string Chunk2 = "the age file was altered or damaged: chunk 2 does not authenticate";
    // Where a cut falls decides the message. One byte of chunk 2 is less than a tag, so the file
    // is truncated; chunk 1 short of one byte is still longer than a tag, so it fails to
    // authenticate; a cut between chunks leaves a sound chunk without the last flag. In the made
    // file {100, 100} the reader takes all 232 bytes as one chunk, since a full one is 65552, and
    // that cannot authenticate.
    const std::pair<std::vector<uint8_t>, std::string> Cases[] = {
        {Replaced(Good, "age-encryption.org/v1", "age-encryption.org/v2"), "this age file is of version v2; Veltrane opens version v1"},
        {Replaced(Good, "age-encryption.org/v1\n", "age-encryption.org/v1 \n"), "this age file is of version v1 ; Veltrane opens version v1"},
        {Replaced(Good, "-> scrypt", "->  scrypt"), "the age header is damaged: a stanza's arguments are malformed"},
        {Replaced(Good, Stanza, Stanza + " extra"), "the age header is damaged: the scrypt stanza does not have three arguments"},
        {Replaced(Good, Stanza, Stanza.substr(0, Stanza.size() - 2) + "23"), "the file asks for scrypt work factor 23; at most 22 is accepted"},
        {Replaced(Good, Stanza, Stanza.substr(0, Stanza.size() - 2) + "010"), "the age header is damaged: the scrypt stanza's work factor is not a number"},
        {Replaced(Good, Body, NonCanonical), "the age header is damaged: a stanza's body is not canonical base64"},
        {Replaced(Good, Body, Body.substr(0, 40)), "the age header is damaged: the scrypt stanza's body is not 32 bytes"},
        {Replaced(Good, Mac, OtherMac), "the age header was altered: its MAC does not match"},
        {Replaced(Good, "--- ", "---"), "the age header is damaged: its MAC line is malformed"},
        {Replaced(Good, Stanza + "\n", Stanza + "\n" + Body + "\n-> X25519 abc\n"), "the age header is damaged: an scrypt stanza is not alone"},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(HeaderEnd - 5)), "the age header is damaged: a line is too long or does not end"},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload - 1)), "the age file is truncated: it ends before its payload"},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload)), Truncated},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + 1)), Truncated},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk - 1)), "the age file was altered or damaged: chunk 1 does not authenticate"},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk)), "the age file is truncated: it ends after chunk 1, which is not its last"},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + Chunk + 1)), Truncated},
        {std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + 2 * Chunk)), "the age file is truncated: it ends after chunk 2, which is not its last"},
        {std::vector<uint8_t>(Good.begin(), Good.end() - 1), "the age file was altered or damaged: chunk 3 does not authenticate"},
        {Swapped, "the age file was altered or damaged: chunk 1 does not authenticate"},
        {Flipped, Chunk2},
        {Trailing, "the age file was altered or damaged: chunk 3 does not authenticate"},
        {MadeFile(Key, {65536, 65536}, 0), "the age file has data after its end"},
        {MadeFile(Key, {65536, 100}, 5), "the age file is truncated: it ends after chunk 2, which is not its last"},
        {MadeFile(Key, {65536, 0}, 1), "the age file is damaged: its last chunk is empty"},
        {MadeFile(Key, {100, 100}, 1), "the age file was altered or damaged: chunk 1 does not authenticate"},
    };
    for (const auto& [File, Message] : Cases) {
        SCOPED_TRACE(Message);
        EXPECT_EQ(Refusal(File, WithPassphrase("pw")), Message);
    }
    // The undamaged file must open, or the refusals above would prove nothing about the damage.
    EXPECT_EQ(Refusal(Good, WithPassphrase("pw")), "");
    EXPECT_EQ(Refusal(MadeFile(Key, {65536, 100}, 1), WithPassphrase("pw")), "") << "the made files are sound otherwise";
    EXPECT_EQ(Refusal(MadeFile(Key, {0}, 0), WithPassphrase("pw")), "") << "an empty payload is one empty last chunk";
}

// Chunks past the first batch keep their numbers: a damage or a cut there is found and named.
TEST(AgeFile, DamageBeyondTheFirstBatchIsNamedByItsChunk)
{
    const auto Good = Encrypted(Random(17 * 65536 + 3), ForPassphrase("pw"));
    // Counted back from the end, so the header's length need not be known: 17 full sealed chunks,
    // then the last one with its 3 bytes and a 16-byte tag.
    const size_t Chunk = 65536 + 16, Payload = Good.size() - (17 * Chunk + 3 + 16);
    auto Flipped = Good;
    // Skipping 16 chunks lands in chunk 17, the first of the second batch; messages count chunks
    // from 1.
    Flipped[Payload + 16 * Chunk + 5] ^= 4;
    EXPECT_EQ(Refusal(Flipped, WithPassphrase("pw")), "the age file was altered or damaged: chunk 17 does not authenticate");
    // Cut exactly where the first batch ends. Its 16 chunks all authenticate, and the missing last
    // flag is the only sign that something is gone.
    EXPECT_EQ(Refusal(std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + 16 * Chunk)), WithPassphrase("pw")),
              "the age file is truncated: it ends after chunk 16, which is not its last");
    EXPECT_EQ(Refusal(std::vector<uint8_t>(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Payload + 17 * Chunk)), WithPassphrase("pw")),
              "the age file is truncated: it ends after chunk 17, which is not its last");
    EXPECT_EQ(Refusal(Good, WithPassphrase("pw")), "");
    // What went out before the damage was found: the first batch, opened, and nothing of chunk 17.
    const auto Plain = Decrypted(Good, WithPassphrase("pw"));
    for (const bool Buffered : {true, false}) {
        TMemoryStream Out;
        EXPECT_THROW(DecryptInto(Flipped, WithPassphrase("pw"), Out, Buffered), EAgeError);
        EXPECT_EQ(Out.Data(), std::vector<uint8_t>(Plain.begin(), Plain.begin() + 16 * 65536));
    }
}

// A source that raises once a read reaches byte At.
class TBreakingSource : public TMemoryStream {
public:
    TBreakingSource(std::vector<uint8_t> Data, size_t At) : TMemoryStream(std::move(Data)), FAt(At) {}
    int32_t Read(void* Buffer, int32_t Count) override
    {
        // Counts the bytes asked for, not those delivered, and raises before handing out any of
        // the request. A request that ends exactly at FAt still succeeds; one byte more raises.
        if (FRead + static_cast<size_t>(Count) > FAt)
            throw EReadError(Msg::ReadError, EIO);
        FRead += static_cast<size_t>(Count);
        return TMemoryStream::Read(Buffer, Count);
    }

private:
    size_t FAt, FRead = 0;
};

// The next batch is read while this one is worked on; a read that fails there still comes out
// only after this batch was written, and after a damage found in it.
TEST(AgeFile, AFailedReadComesOutAfterTheBatchBeforeIt)
{
    const auto Plain = Random(40 * 65536);
    // Chunks are sealed 15 at a time, so a break after 20 lies in the second batch, and the first
    // can be read whole.
    TBreakingSource Source(Plain, 20 * 65536);
    TMemoryStream Sealed;
    EXPECT_THROW(AgeEncrypt(Source, Sealed, ForPassphrase("pw")), EReadError);
    std::vector<uint8_t> Whole = Encrypted(Plain, ForPassphrase("pw"));
    // 40 full chunks with no empty one behind them; the last full chunk carries the flag. The
    // header's length depends on neither the random salt nor the file key, so the value also holds
    // for Sealed, which was encrypted separately.
    const size_t Header = Whole.size() - 40 * (65536 + 16);  // with the payload's nonce
    EXPECT_EQ(Sealed.Data().size(), Header + 15 * (65536 + 16));

    auto Damaged = Whole;
    // Byte 9 of chunk 3, in the first batch of 16, while the read below breaks after 20 chunks, in
    // the second.
    Damaged[Header + 2 * (65536 + 16) + 9] ^= 1;
    for (const auto* File : {&Whole, &Damaged}) {
        TBreakingSource Broken(*File, Header + 20 * (65536 + 16));
        TMemoryStream Out;
        // An empty Why stands for the sound file, where the read error itself must come out.
        const std::string Why = File == &Whole ? "" : "the age file was altered or damaged: chunk 3 does not authenticate";
        try {
            AgeDecrypt(Broken, Out, WithPassphrase("pw"));
            ADD_FAILURE() << "opened";
        } catch (const EReadError&) {
            EXPECT_EQ(Why, "");
            // All 16 chunks of the batch before the failed read were written.
            EXPECT_EQ(Out.Data(), std::vector<uint8_t>(Plain.begin(), Plain.begin() + 16 * 65536));
        } catch (const EAgeError& E) {
            EXPECT_EQ(E.Message(), Why);
            // Chunks 1 and 2 were sound, but they share a batch with the damaged chunk 3, and
            // nothing of that batch is released. The damage also wins over the read error waiting
            // behind it.
            EXPECT_TRUE(Out.Data().empty());
        }
    }
}

TEST(AgeFile, ArmourIsStrictButTakesCrlfAndSurroundingSpace)
{
    const auto Plain = Random(1000);
    const std::string A = Text(Encrypted(Plain, ForPassphrase("pw", true)));
    std::string Crlf;
    for (const char C : A)
        Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
    EXPECT_EQ(Decrypted(Bytes(Crlf), WithPassphrase("pw")), Plain);
    // Lines of blanks are taken before the begin line and after the end line, while the first case
    // below shows that any other character after it is refused.
    EXPECT_EQ(Decrypted(Bytes("\n  \n" + A + "\n \n"), WithPassphrase("pw")), Plain);
    // The newline that ends the second line, which is the first line of base64 after the begin
    // line.
    const size_t Second = A.find('\n', A.find('\n') + 1);
    // The three middle cases change that first base64 line. Without its newline it runs into the
    // next and is too long; one character less leaves 63, which is no whole number of
    // four-character groups; four less leave 60, which decodes but is too short for a line that is
    // not the last.
    const std::pair<std::string, std::string> Cases[] = {
        {A + "x", "the age armour is damaged: there is more after -----END AGE ENCRYPTED FILE-----"},
        {A.substr(0, Second) + A.substr(Second + 1), "the age armour is damaged: a line is not 64 columns"},
        {A.substr(0, Second - 1) + A.substr(Second), "the age armour is damaged: a line is not canonical base64"},
        {A.substr(0, Second - 4) + A.substr(Second), "the age armour is damaged: a short line is not the last"},
        {A.substr(0, A.size() - 33), "the age armour is damaged: it ends before -----END AGE ENCRYPTED FILE-----"},
    };
    for (const auto& [File, Message] : Cases) {
        SCOPED_TRACE(Message);
        EXPECT_EQ(Refusal(Bytes(File), WithPassphrase("pw")), Message);
    }
}

namespace {

// Runs a program on a terminal of its own, answering each prompt that asks for a passphrase.
struct TTtyResult {
    // Stays -1 unless the program ends by itself; 127 means it could not be started.
    int Exit = -1;
    std::string Screen;
};

// The program's output is gathered from the terminal's master side, and each new prompt found in
// it is answered once, until the program closes the terminal or a minute has passed.
TTtyResult RunOnTerminal(std::vector<std::string> Args, const std::string& Passphrase)
{
    int Master = -1;
    // forkpty makes the new terminal the child's controlling one. A program that asks for a
    // passphrase on its terminal rather than on standard input is reached this way, where a pipe
    // would not do.
    const pid_t Pid = ::forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid == 0) {
        std::vector<char*> Argv;
        for (auto& A : Args)
            Argv.push_back(A.data());
        // execvp needs the closing null pointer. The other pointers lead into Args, which lives on
        // until the program is replaced.
        Argv.push_back(nullptr);
        ::execvp(Argv[0], Argv.data());
        ::_exit(127);
    }
    TTtyResult R;
    size_t Answered = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd P{Master, POLLIN, 0};
        // Waits at most 100 ms, so the deadline below is checked even while the program prints
        // nothing.
        if (::poll(&P, 1, 100) > 0) {
            char Buffer[4096];
            const ssize_t N = ::read(Master, Buffer, sizeof Buffer);
            // On Linux the master side reports an error, not an end of file, once the program has
            // closed the terminal; both end the loop.
            if (N <= 0)
                break;
            R.Screen.append(Buffer, static_cast<size_t>(N));
        }
        // The whole screen is searched again each time, so a prompt that arrives split over two
        // reads is still found. Leaving out the first letter matches it in upper and lower case.
        size_t Prompts = 0;
        for (size_t At = 0; (At = R.Screen.find("assphrase", At)) != std::string::npos; ++At)
            ++Prompts;
        // Answered keeps the count over the rounds, so a prompt seen again gets no second answer,
        // while a further prompt that asks to confirm gets its own.
        for (; Answered < Prompts; ++Answered) {
            // A carriage return is what the Enter key sends on a terminal.
            const std::string Line = Passphrase + "\r";
            if (::write(Master, Line.data(), Line.size()) < 0)
                break;
        }
        if (std::chrono::steady_clock::now() > Deadline) {
            ::kill(Pid, SIGKILL);
            break;
        }
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    ::close(Master);
    // A program that was killed, as at the deadline, has no exit status and gives -1.
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}

// A file that cannot be opened reads as empty.
std::vector<uint8_t> ReadAll(const std::string& Path)
{
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), {}};
}

void WriteAll(const std::string& Path, const std::vector<uint8_t>& Data)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before another program is started on it.
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

bool HaveAge() { return std::system("command -v age >/dev/null 2>&1 && command -v age-keygen >/dev/null 2>&1") == 0; }

}  // namespace

// Each side opens what the other makes: keys, passphrases (typed on a terminal), armour.
class AgeInterop : public TempDirTest {};

TEST_F(AgeInterop, DebiansAgeOpensOurFilesAndWeOpenItsFiles)
{
    if (!HaveAge())
        GTEST_SKIP() << "age and age-keygen are not installed (scripts/bootstrap installs them)";
    const std::string D = Dir.string();
    ASSERT_EQ(std::system(("age-keygen -o " + D + "/key 2>/dev/null").c_str()), 0);
    std::string KeyText;
    // Skips the lines before the secret key and leaves the key itself in KeyText.
    for (std::ifstream F(D + "/key"); std::getline(F, KeyText) && KeyText.rfind("AGE-SECRET-KEY-", 0) != 0;) {
    }
    auto Id = ParseIdentity(KeyText);
    ASSERT_TRUE(Id);
    const std::string Recipient = RecipientText(Id->Recipient);
    const std::string Passphrase = "correct horse ✓ battery";
    // An empty file, sizes around the chunk boundary, and one byte more than the 16 chunks opened
    // in a batch.
    for (const size_t Size : {0u, 1u, 65536u, 65537u, 131072u, (16u << 16) + 1}) {
        const auto Plain = Random(Size, static_cast<uint32_t>(Size) + 7);
        WriteAll(D + "/plain", Plain);
        for (const bool Armor : {false, true}) {
            SCOPED_TRACE(std::to_string(Size) + (Armor ? " armoured" : ""));
            const std::string A = Armor ? " -a" : "";
            // Theirs, ours to open.
            ASSERT_EQ(std::system(("age" + A + " -r " + Recipient + " -o " + D + "/theirs.age " + D + "/plain").c_str()), 0);
            TAgeDecryption WithKey;
            WithKey.Identities = {Id.get()};
            EXPECT_EQ(Decrypted(ReadAll(D + "/theirs.age"), WithKey), Plain);
            // Ours, theirs to open.
            TAgeEncryption ToKey;
            ToKey.Recipients = {Id->Recipient};
            ToKey.Armor = Armor;
            WriteAll(D + "/ours.age", Encrypted(Plain, ToKey));
            // No -a here even for an armoured file: age has to recognise the armour by itself.
            ASSERT_EQ(std::system(("age -d -i " + D + "/key -o " + D + "/back " + D + "/ours.age").c_str()), 0);
            EXPECT_EQ(ReadAll(D + "/back"), Plain);
            // The passphrase part runs for one size only, 65537, which is one full chunk and one
            // of a single byte. Each pass through it costs several scrypt derivations and two
            // programs on terminals.
            if (Size != 65537)
                continue;
            // Passphrases, at age's own work factor.
            ::unlink((D + "/theirs.age").c_str());
            auto R = RunOnTerminal({"age", "-p", "-o", D + "/theirs.age", D + "/plain"}, Passphrase);
            // The screen is shown on failure, since age's own error message is printed there.
            ASSERT_EQ(R.Exit, 0) << R.Screen;
            EXPECT_EQ(Decrypted(ReadAll(D + "/theirs.age"), WithPassphrase(Passphrase)), Plain);
            TAgeEncryption ToPass;
            ToPass.Passphrase = Passphrase;
            ToPass.Armor = Armor;
            WriteAll(D + "/ours.age", Encrypted(Plain, ToPass));
            ::unlink((D + "/back").c_str());
            R = RunOnTerminal({"age", "-d", "-o", D + "/back", D + "/ours.age"}, Passphrase);
            ASSERT_EQ(R.Exit, 0) << R.Screen;
            EXPECT_EQ(ReadAll(D + "/back"), Plain);
        }
    }
}
