#include "cipher/RC5.h"
#include "tests/ReferenceFold.h"
#include "tests/TestStreams.h"

#include <cryptopp/rc5.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>

namespace {

std::vector<uint8_t> FromHex(const std::string& Hex)
{
    std::vector<uint8_t> Out;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Out.push_back(static_cast<uint8_t>(std::stoi(Hex.substr(I, 2), nullptr, 16)));
    return Out;
}

// Crypto++'s RC5 with 12 rounds over the folded 64-byte key material.
struct TOracle {
    explicit TOracle(const std::vector<uint8_t>& Material)
    {
        Enc.SetKeyWithRounds(Material.data(), Material.size(), 12);
        Dec.SetKeyWithRounds(Material.data(), Material.size(), 12);
    }
    CryptoPP::RC5::Encryption Enc;
    CryptoPP::RC5::Decryption Dec;
};

}  // namespace

TEST(RC5, PublishedVectors)
{
    std::ifstream In(VELTRANE_TEST_DATA "/rc5-32-12-16.txt");
    ASSERT_TRUE(In.good());
    std::string Line;
    int Count = 0;
    while (std::getline(In, Line)) {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::istringstream Fields(Line);
        std::string KeyHex, PlainHex, CipherHex;
        Fields >> KeyHex >> PlainHex >> CipherHex;
        const auto Key = FromHex(KeyHex);
        auto Block = FromHex(PlainHex);
        TRC5KeyTable S{};
        RC5ExpandKey(Key.data(), Key.size(), S);
        RC5EncryptBlock(S, Block.data());
        EXPECT_EQ(Block, FromHex(CipherHex)) << Line;
        RC5DecryptBlock(S, Block.data());
        EXPECT_EQ(Block, FromHex(PlainHex)) << Line;
        ++Count;
    }
    EXPECT_EQ(Count, 5);
}

TEST(RC5, AgreesWithCryptoPPForPasswordsOfEveryLength)
{
    std::mt19937 Rng(2026);
    std::vector<size_t> Lengths;
    for (size_t L = 1; L <= 300; ++L)
        Lengths.push_back(L);
    for (size_t L : Lengths) {
        std::string Password(L, '\0');
        for (auto& C : Password)
            C = static_cast<char>(Rng() & 0xFF);
        Password[0] = static_cast<char>(L % 2 ? 0x00 : 0xFF);
        Password[L / 2] = static_cast<char>(L % 2 ? 0xFF : 0x00);
        SCOPED_TRACE(L);

        TRC5 Cipher(Password);
        const auto Material = ReferenceFold(std::vector<uint8_t>(64, 0), Password);
        ASSERT_EQ(std::vector<uint8_t>(Cipher.KeyBuffer(), Cipher.KeyBuffer() + 64), Material);
        TOracle Oracle(Material);
        for (int B = 0; B < 4; ++B) {
            auto Block = Pattern(8, static_cast<uint32_t>(L * 7 + B));
            std::vector<uint8_t> Expected(8);
            Oracle.Enc.ProcessBlock(Block.data(), Expected.data());
            const auto Plain = Block;
            ASSERT_TRUE(Cipher.EncryptBlock(Block.data()));
            ASSERT_EQ(Block, Expected);
            std::vector<uint8_t> Back(8);
            Oracle.Dec.ProcessBlock(Block.data(), Back.data());
            ASSERT_EQ(Back, Plain);
            ASSERT_TRUE(Cipher.DecryptBlock(Block.data()));
            ASSERT_EQ(Block, Plain);
        }
    }
}

TEST(RC5, RekeyingFoldsOntoTheOldMaterialAndReschedules)
{
    TRC5 Cipher("abcd");
    Cipher.SetKey("wxyz!");
    const auto Material = ReferenceFold(ReferenceFold(std::vector<uint8_t>(64, 0), "abcd"), "wxyz!");
    TOracle Oracle(Material);
    auto Block = Pattern(8);
    std::vector<uint8_t> Expected(8);
    Oracle.Enc.ProcessBlock(Block.data(), Expected.data());
    Cipher.EncryptBlock(Block.data());
    EXPECT_EQ(Block, Expected);
}

TEST(RC5, AnEmptyKeyNeverSchedulesYetStillInverts)
{
    TRC5 Cipher("");
    EXPECT_EQ(Cipher.ExpandedKey(), TRC5KeyTable{});
    EXPECT_EQ(Cipher.BufferSize(), 2048);
    EXPECT_EQ(Cipher.Name(), "RC5");
    std::vector<uint8_t> Zero(8, 0);
    Cipher.EncryptBlock(Zero.data());
    EXPECT_EQ(Zero, std::vector<uint8_t>(8, 0)) << "with an all-zero table, zero stays zero";
    for (uint32_t Seed = 1; Seed < 50; ++Seed) {
        auto Block = Pattern(8, Seed);
        const auto Plain = Block;
        Cipher.EncryptBlock(Block.data());
        EXPECT_NE(Block, Plain);
        Cipher.DecryptBlock(Block.data());
        EXPECT_EQ(Block, Plain);
    }
}

TEST(RC5, ElectronicCodebook)
{
    TRC5 A("pw"), B("pw");
    std::string Data = std::string("12345678") + "abcdefgh" + "12345678";
    std::string Other = Data;
    A.EncryptString(Data);
    B.EncryptString(Other);
    EXPECT_EQ(Data, Other);
    EXPECT_EQ(Data.substr(0, 8), Data.substr(16, 8));
    EXPECT_NE(Data.substr(0, 8), Data.substr(8, 8));
}

TEST(RC5, DestructionWipesTheRoundKeys)
{
    alignas(TRC5) unsigned char Storage[sizeof(TRC5)];
    TRC5* Cipher = std::construct_at(reinterpret_cast<TRC5*>(Storage), std::string("pass"));
    const TRC5KeyTable S = Cipher->ExpandedKey();
    const auto* Table = reinterpret_cast<const unsigned char*>(Cipher->ExpandedKey().data());
    const size_t Offset = static_cast<size_t>(Table - Storage);
    std::destroy_at(Cipher);
    std::vector<unsigned char> After(Storage + Offset, Storage + Offset + sizeof S);
    EXPECT_EQ(After, std::vector<unsigned char>(sizeof S, 0));
}
