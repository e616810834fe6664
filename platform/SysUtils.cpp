#include "platform/SysUtils.h"

#include "platform/Translate.h"

#include <algorithm>
#include <cctype>

std::string Format(const std::string& Pattern, const std::string& Arg)
{
    std::string Result = Tr(Pattern.c_str());
    const auto At = Result.find("%s");
    if (At == std::string::npos)
        return Result;
    Result.replace(At, 2, Arg);
    return Result;
}

int32_t StrToIntDef(const std::string& S, int32_t Default)
{
    size_t I = 0;
    while (I < S.size() && S[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < S.size() && (S[I] == '-' || S[I] == '+'))
        Negative = S[I++] == '-';
    int Base = 10;
    if (I < S.size() && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Base = 16;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Base = 16;
        I += 2;
    }
    if (I >= S.size())
        return Default;
    uint64_t Value = 0;
    for (; I < S.size(); ++I) {
        const char C = S[I];
        int Digit;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (Base == 16 && C >= 'a' && C <= 'f')
            Digit = C - 'a' + 10;
        else if (Base == 16 && C >= 'A' && C <= 'F')
            Digit = C - 'A' + 10;
        else
            return Default;
        Value = Value * static_cast<uint64_t>(Base) + static_cast<uint64_t>(Digit);
        if (Value > 0xFFFFFFFFull)
            return Default;
    }
    if (Base == 10) {
        if (Value > (Negative ? 2147483648ull : 2147483647ull))
            return Default;
        return static_cast<int32_t>(Negative ? -static_cast<int64_t>(Value) : static_cast<int64_t>(Value));
    }
    // Hexadecimal covers the whole 32-bit pattern, as the class library allows.
    const auto Bits = static_cast<uint32_t>(Value);
    return static_cast<int32_t>(Negative ? 0u - Bits : Bits);
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

bool SameText(const std::string& A, const std::string& B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}
