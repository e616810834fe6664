/*
 * Converts between bytes and the two text forms age uses, base64 and Bech32. The base64 functions
 * share one encoder and one strict decoder, the padded forms adding only the handling of the
 * equals signs. Bech32 regroups bytes into 5-bit values and guards them, together with the prefix,
 * by a checksum of six characters. Decoders give nullopt for malformed text and never a partial
 * result.
 */
#include "age/Encoding.h"

#include <array>
#include <cctype>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of Alphabet, built at compile time: -1 marks characters outside it, the equals sign
// among them. With 256 entries and the cast to uint8_t, any char is a valid index.
constexpr std::array<int8_t, 256> Values = [] {
    std::array<int8_t, 256> V{};
    V.fill(-1);
    for (int I = 0; I < 64; ++I)
        V[static_cast<uint8_t>(Alphabet[I])] = static_cast<int8_t>(I);
    return V;
}();

// Three bytes become four characters; one or two left over become two or three, with zeros in the
// unused bits. For 0x48 0x69, W is 0x486900, whose groups 18, 6 and 36 give SGk, or SGk= with
// padding.
std::string Encode(const uint8_t* Data, size_t Size, bool Pad)
{
    std::string Out;
    Out.reserve((Size + 2) / 3 * 4);
    size_t I = 0;
    for (; I + 3 <= Size; I += 3) {
        const uint32_t W = uint32_t(Data[I]) << 16 | uint32_t(Data[I + 1]) << 8 | Data[I + 2];
        for (int S = 18; S >= 0; S -= 6)
            Out += Alphabet[W >> S & 63];
    }
    if (const size_t Left = Size - I; Left > 0) {
        const uint32_t W = uint32_t(Data[I]) << 16 | (Left == 2 ? uint32_t(Data[I + 1]) << 8 : 0);
        Out += Alphabet[W >> 18 & 63];
        Out += Alphabet[W >> 12 & 63];
        if (Left == 2)
            Out += Alphabet[W >> 6 & 63];
        if (Pad)
            Out.append(3 - Left, '=');
    }
    return Out;
}

std::optional<std::vector<uint8_t>> Decode(std::string_view Text)
{
    // One character over a multiple of four carries 6 bits, too few for a byte.
    if (Text.size() % 4 == 1)
        return std::nullopt;
    std::vector<uint8_t> Out;
    Out.reserve(Text.size() * 3 / 4);
    uint32_t Bits = 0;
    int Count = 0;
    for (const char C : Text) {
        const int V = Values[static_cast<uint8_t>(C)];
        if (V < 0)
            return std::nullopt;
        Bits = Bits << 6 | static_cast<uint32_t>(V);
        if (++Count == 4) {
            Out.push_back(static_cast<uint8_t>(Bits >> 16));
            Out.push_back(static_cast<uint8_t>(Bits >> 8));
            Out.push_back(static_cast<uint8_t>(Bits));
            Bits = 0;
            Count = 0;
        }
    }
    // A last group of 2 or 3 characters: the bits past the last whole byte must be zero.
    if (Count == 2) {
        // Two characters hold 12 bits, 8 of data and 4 unused. QQ gives 0x410, whose low four bits
        // are zero, and so the byte 0x41; QR gives 0x411 and is refused, or two texts would stand
        // for the same byte.
        if ((Bits & 0xF) != 0)
            return std::nullopt;
        Out.push_back(static_cast<uint8_t>(Bits >> 4));
    } else if (Count == 3) {
        // Three characters hold 18 bits: two bytes and 2 unused bits.
        if ((Bits & 0x3) != 0)
            return std::nullopt;
        Out.push_back(static_cast<uint8_t>(Bits >> 10));
        Out.push_back(static_cast<uint8_t>(Bits >> 2));
    }
    return Out;
}

constexpr char Charset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// The Bech32 checksum, a remainder of 30 bits. Each step shifts in one 5-bit value, and the five
// bits pushed out at the top choose which generators are mixed back in.
uint32_t Polymod(const std::vector<uint8_t>& Values)
{
    constexpr uint32_t Gen[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    uint32_t Chk = 1;
    for (const uint8_t V : Values) {
        const uint32_t Top = Chk >> 25;
        Chk = (Chk & 0x1ffffff) << 5 ^ V;
        for (int I = 0; I < 5; ++I)
            if (Top >> I & 1)
                Chk ^= Gen[I];
    }
    return Chk;
}

// Puts the prefix under the checksum as 5-bit values: the high bits of each character, a zero,
// then the low bits. The letter a (0x61) gives 3 in the first half and 1 in the second.
std::vector<uint8_t> Expanded(std::string_view Hrp)
{
    std::vector<uint8_t> Out;
    for (const char C : Hrp)
        Out.push_back(static_cast<uint8_t>(C) >> 5);
    Out.push_back(0);
    for (const char C : Hrp)
        Out.push_back(static_cast<uint8_t>(C) & 31);
    return Out;
}

// Regroups bits: 8 to 5 (with padding) or 5 to 8 (refusing padding that is not zero).
std::optional<std::vector<uint8_t>> Regrouped(const std::vector<uint8_t>& In, int From, int To, bool Pad)
{
    // Values must fit in From bits. Old bits may run off the top of Acc, as only the lowest Bits
    // of it are still needed. Regrouping 0xFF from 8 to 5 gives 31 and leaves three bits, which
    // padding turns into 7 << 2 = 28.
    uint32_t Acc = 0;
    int Bits = 0;
    std::vector<uint8_t> Out;
    const uint32_t Max = (1u << To) - 1;
    for (const uint8_t V : In) {
        Acc = Acc << From | V;
        Bits += From;
        while (Bits >= To) {
            Bits -= To;
            Out.push_back(static_cast<uint8_t>(Acc >> Bits & Max));
        }
    }
    if (Pad) {
        if (Bits > 0)
            Out.push_back(static_cast<uint8_t>(Acc << (To - Bits) & Max));
    } else if (Bits >= From || (Acc << (To - Bits) & Max) != 0) {
        // Five or more bits left over mean a surplus character, and nonzero ones would be a second
        // spelling of the same data.
        return std::nullopt;
    }
    return Out;
}

}  // namespace

std::string Base64Encode(const uint8_t* Data, size_t Size) { return Encode(Data, Size, false); }

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view Text) { return Decode(Text); }

std::string Base64EncodePadded(const uint8_t* Data, size_t Size) { return Encode(Data, Size, true); }

std::optional<std::vector<uint8_t>> Base64DecodePadded(std::string_view Text)
{
    if (Text.size() % 4 != 0)
        return std::nullopt;
    size_t Pad = 0;
    // Strips two signs at most; a third stays in the text, and Decode refuses it as outside the
    // alphabet.
    while (Pad < 2 && Pad < Text.size() && Text[Text.size() - 1 - Pad] == '=')
        ++Pad;
    auto Out = Decode(Text.substr(0, Text.size() - Pad));
    // The padding must be exactly what the length asks for.
    if (Out && Base64EncodePadded(Out->data(), Out->size()).size() != Text.size())
        return std::nullopt;
    return Out;
}

std::string Bech32Encode(std::string_view Hrp, const std::vector<uint8_t>& Data, bool Upper)
{
    // Safe to dereference, since with Pad set Regrouped has no path that fails.
    const std::vector<uint8_t> Five = *Regrouped(Data, 8, 5, true);
    std::vector<uint8_t> Values = Expanded(Hrp);
    Values.insert(Values.end(), Five.begin(), Five.end());
    // Holds the places of the six checksum characters. Mod is the value that, put there, brings
    // Polymod over the whole to 1, which is what Bech32Decode tests.
    Values.insert(Values.end(), 6, 0);
    const uint32_t Mod = Polymod(Values) ^ 1;
    std::string Out(Hrp);
    Out += '1';
    for (const uint8_t V : Five)
        Out += Charset[V];
    for (int I = 0; I < 6; ++I)
        Out += Charset[Mod >> (5 * (5 - I)) & 31];
    // Comes after the checksum, which covers Hrp as given. Hrp must therefore be lower case,
    // because Bech32Decode lowers the text before it checks.
    if (Upper)
        for (char& C : Out)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return Out;
}

std::optional<TBech32> Bech32Decode(std::string_view Text)
{
    bool Lower = false, UpperSeen = false;
    for (const char C : Text) {
        if (C < 33 || C > 126)
            return std::nullopt;
        Lower = Lower || (C >= 'a' && C <= 'z');
        UpperSeen = UpperSeen || (C >= 'A' && C <= 'Z');
    }
    if (Lower && UpperSeen)
        return std::nullopt;
    std::string S(Text);
    for (char& C : S)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    // The last 1 is the separator: the character is not in Charset, but a prefix may contain it.
    const size_t Sep = S.rfind('1');
    // Asks for a prefix and at least six characters after the separator, which also keeps the
    // later removal of the checksum from going below zero.
    if (Sep == std::string::npos || Sep == 0 || Sep + 7 > S.size())
        return std::nullopt;
    std::vector<uint8_t> Five;
    for (size_t I = Sep + 1; I < S.size(); ++I) {
        const char* At = std::char_traits<char>::find(Charset, 32, S[I]);
        if (!At)
            return std::nullopt;
        Five.push_back(static_cast<uint8_t>(At - Charset));
    }
    TBech32 Out;
    Out.Hrp = S.substr(0, Sep);
    std::vector<uint8_t> Values = Expanded(Out.Hrp);
    Values.insert(Values.end(), Five.begin(), Five.end());
    if (Polymod(Values) != 1)
        return std::nullopt;
    Five.resize(Five.size() - 6);
    auto Data = Regrouped(Five, 5, 8, false);
    if (!Data)
        return std::nullopt;
    Out.Data = std::move(*Data);
    return Out;
}
