// The text encodings of age files: base64 as the header writes it (canonical, unpadded) and as
// the armour writes it (padded), and Bech32 for keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Standard base64 without padding; Decode refuses padding, characters outside the alphabet and
// encodings that are not canonical (unused bits set, a length no encoding has).
std::string Base64Encode(const uint8_t* Data, size_t Size);
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view Text);

// Standard base64 with padding, as PEM has it; Decode is as strict.
std::string Base64EncodePadded(const uint8_t* Data, size_t Size);
std::optional<std::vector<uint8_t>> Base64DecodePadded(std::string_view Text);

// Bech32 (BIP 173, no length limit): the human-readable part and the data, in one case.
std::string Bech32Encode(std::string_view Hrp, const std::vector<uint8_t>& Data, bool Upper);
struct TBech32 {
    std::string Hrp;  // lower case
    std::vector<uint8_t> Data;
};
std::optional<TBech32> Bech32Decode(std::string_view Text);
