// UTF-8 read strictly: only the shortest form of each Unicode scalar value counts, so overlong
// forms, encoded surrogates and anything past U+10FFFF are refused, and no two byte strings
// stand for the same text. Inline: the file-kind sieve runs it for every candidate password.
#pragma once

#include <cstddef>
#include <cstdint>

struct TUtf8Char {
    char32_t Code = 0;
    size_t Length = 0;  // its bytes; 0: no character starts here
    bool Cut = false;   // no character, but the bytes at hand begin one that goes on past them
};

// The character at the start of Data (Size bytes, at least 1).
inline TUtf8Char Utf8Char(const uint8_t* Data, size_t Size)
{
    const uint8_t Lead = Data[0];
    if (Lead < 0x80)
        return {Lead, 1, false};
    // The range of the byte after the lead, which rules out the overlong forms, the surrogates
    // and what lies past U+10FFFF, and how many follow the lead.
    uint8_t Low = 0x80, High = 0xBF;
    size_t More;
    char32_t Code;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        More = 1, Code = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        More = 2, Code = Lead & 0x0F;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        More = 3, Code = Lead & 0x07;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (size_t I = 1; I <= More; ++I) {
        if (I >= Size)
            return {0, 0, true};
        const uint8_t Next = Data[I];
        if (Next < (I == 1 ? Low : 0x80) || Next > (I == 1 ? High : 0xBF))
            return {};
        Code = Code << 6 | (Next & 0x3F);
    }
    return {Code, More + 1, false};
}

