// The fuzz input taken a piece at a time; an exhausted input gives zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class TFuzzInput {
public:
    TFuzzInput(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

    bool Empty() const { return FAt >= FSize; }
    uint8_t Byte() { return Empty() ? 0 : FData[FAt++]; }
    uint32_t Number(int Bytes)
    {
        uint32_t V = 0;
        for (int I = 0; I < Bytes; ++I)
            V = V << 8 | Byte();
        return V;
    }
    // Bytes up to the next Separator (dropped) or the end.
    std::string Until(char Separator)
    {
        std::string S;
        while (!Empty()) {
            const char C = static_cast<char>(FData[FAt++]);
            if (C == Separator)
                break;
            S.push_back(C);
        }
        return S;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

// Stops the run with What when a property does not hold.
inline void Check(bool Ok, const char* What)
{
    if (!Ok) {
        std::fprintf(stderr, "property broken: %s\n", What);
        std::abort();
    }
}
