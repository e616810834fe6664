#include "desktop/RegFormat.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::string_view Header5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view Header4 = "REGEDIT4";

void PutUtf8(std::vector<uint8_t>& Out, uint32_t C)
{
    if (C < 0x80) {
        Out.push_back(static_cast<uint8_t>(C));
    } else if (C < 0x800) {
        Out.push_back(static_cast<uint8_t>(0xC0 | C >> 6));
        Out.push_back(static_cast<uint8_t>(0x80 | (C & 0x3F)));
    } else if (C < 0x10000) {
        Out.push_back(static_cast<uint8_t>(0xE0 | C >> 12));
        Out.push_back(static_cast<uint8_t>(0x80 | (C >> 6 & 0x3F)));
        Out.push_back(static_cast<uint8_t>(0x80 | (C & 0x3F)));
    } else {
        Out.push_back(static_cast<uint8_t>(0xF0 | C >> 18));
        Out.push_back(static_cast<uint8_t>(0x80 | (C >> 12 & 0x3F)));
        Out.push_back(static_cast<uint8_t>(0x80 | (C >> 6 & 0x3F)));
        Out.push_back(static_cast<uint8_t>(0x80 | (C & 0x3F)));
    }
}

void PutUnit(std::vector<uint8_t>& Out, uint32_t U)
{
    Out.push_back(static_cast<uint8_t>(U));
    Out.push_back(static_cast<uint8_t>(U >> 8));
}

// Converts UTF-16LE to bytes; returns how many bytes of Data it took (Size when all). Lenient:
// an unpaired surrogate without a byte form becomes U+FFFD instead of stopping.
size_t Utf16Prefix(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out, bool Lenient)
{
    size_t I = 0;
    for (; I + 1 < Size; I += 2) {
        uint32_t C = Data[I] | Data[I + 1] << 8;
        if (C >= 0xD800 && C < 0xDC00 && I + 3 < Size) {
            const uint32_t Low = Data[I + 2] | Data[I + 3] << 8;
            if (Low >= 0xDC00 && Low < 0xE000) {
                PutUtf8(Out, 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00));
                I += 2;
                continue;
            }
        }
        if (C >= 0xDC80 && C <= 0xDCFF) {
            Out.push_back(static_cast<uint8_t>(C - 0xDC00));
            continue;
        }
        if (C >= 0xD800 && C < 0xE000) {
            if (!Lenient)
                return I;
            C = 0xFFFD;
        }
        PutUtf8(Out, C);
    }
    return I;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && (IsBlank(S.back()) || S.back() == '\r'))
        S.remove_suffix(1);
    return S;
}

bool StartsNoCase(std::string_view S, std::string_view Prefix)
{
    return S.size() >= Prefix.size() && FoldCase(S.substr(0, Prefix.size())) == Prefix;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits and nothing else.
bool ParseHexNumber(std::string_view S, uint32_t& Value)
{
    if (S.empty() || S.size() > 8)
        return false;
    Value = 0;
    for (char C : S) {
        const int D = HexDigit(C);
        if (D < 0)
            return false;
        Value = Value << 4 | static_cast<uint32_t>(D);
    }
    return true;
}

// "01,ab, 7f": bytes of one or two hex digits between commas; nothing at all is no bytes.
bool ParseHexBytes(std::string_view S, std::vector<uint8_t>& Out)
{
    if (Trim(S).empty())
        return true;
    for (;;) {
        const size_t Comma = S.find(',');
        uint32_t Byte;
        const std::string_view Item = Trim(S.substr(0, Comma));
        if (Item.size() > 2 || !ParseHexNumber(Item, Byte))
            return false;
        Out.push_back(static_cast<uint8_t>(Byte));
        if (Comma == std::string_view::npos)
            return true;
        S.remove_prefix(Comma + 1);
    }
}

// A quoted string starting at S[I]: \\ and \" stand for themselves, any other backslash is
// kept as it is. I ends after the closing quote.
bool Unquote(std::string_view S, size_t& I, std::string& Out)
{
    if (I >= S.size() || S[I] != '"')
        return false;
    for (size_t J = I + 1; J < S.size(); ++J) {
        if (S[J] == '\\' && J + 1 < S.size() && (S[J + 1] == '\\' || S[J + 1] == '"')) {
            Out.push_back(S[++J]);
        } else if (S[J] == '"') {
            I = J + 1;
            return true;
        } else {
            Out.push_back(S[J]);
        }
    }
    return false;
}

void AppendQuoted(std::string& Out, std::string_view S)
{
    Out.push_back('"');
    for (char C : S) {
        if (C == '\\' || C == '"')
            Out.push_back('\\');
        Out.push_back(C);
    }
    Out.push_back('"');
}

class TLines {
public:
    explicit TLines(std::string_view Text) : FText(Text) {}
    bool Next(std::string_view& Line)
    {
        if (FPos >= FText.size())
            return false;
        const size_t End = std::min(FText.find('\n', FPos), FText.size());
        Line = FText.substr(FPos, End - FPos);
        FPos = End + 1;
        ++FNumber;
        return true;
    }
    int Number() const { return FNumber; }

private:
    std::string_view FText;
    size_t FPos = 0;
    int FNumber = 0;
};

TRegValue ParseData(std::string_view Data, TLines& Lines, int Line, bool Version4)
{
    TRegValue Value;
    if (!Data.empty() && Data[0] == '"') {
        size_t I = 0;
        std::string Text;
        if (!Unquote(Data, I, Text))
            throw ERegFormatError(Line, "a text without its closing quote");
        if (I != Data.size())
            throw ERegFormatError(Line, "more after the closing quote");
        return TRegValue::Text(Text);
    }
    if (StartsNoCase(Data, "dword:")) {
        uint32_t D;
        if (!ParseHexNumber(Data.substr(6), D))
            throw ERegFormatError(Line, "a dword that is not 1 to 8 hex digits");
        return TRegValue::Dword(D);
    }
    if (!StartsNoCase(Data, "hex"))
        throw ERegFormatError(Line, "data that is not a text, a dword or hex bytes");
    size_t I = 3;
    Value.Type = REG_BINARY;
    if (I < Data.size() && Data[I] == '(') {
        const size_t Close = Data.find(')', I);
        if (Close == std::string_view::npos || !ParseHexNumber(Data.substr(I + 1, Close - I - 1), Value.Type))
            throw ERegFormatError(Line, "a hex type that is not 1 to 8 hex digits in brackets");
        I = Close + 1;
    }
    if (I >= Data.size() || Data[I] != ':')
        throw ERegFormatError(Line, "no \":\" after hex");
    // Only hex data goes on over lines ending in a backslash, as the registry editor writes it.
    std::string Joined;
    std::string_view Bytes = Data.substr(I + 1);
    while (!Bytes.empty() && Bytes.back() == '\\') {
        Joined.append(Bytes.substr(0, Bytes.size() - 1));
        std::string_view Next;
        if (!Lines.Next(Next))
            throw ERegFormatError(Line, "hex data going on past the end of the file");
        Bytes = Trim(Next);
    }
    Joined.append(Bytes);
    std::vector<uint8_t> Raw;
    if (!ParseHexBytes(Joined, Raw))
        throw ERegFormatError(Line, "hex bytes that are not 1 or 2 hex digits between commas");
    if (Value.Type == REG_SZ && !Version4) {
        // Text the editor could not quote: UTF-16LE, held as bytes.
        if (!Utf16ToBytes(Raw.data(), Raw.size(), Value.Data))
            throw ERegFormatError(Line, "hex(1) text that is not UTF-16");
    } else if ((Value.Type == REG_EXPAND_SZ || Value.Type == 7) && Version4) {
        // REGEDIT4 holds these in 8 bits; they are UTF-16LE everywhere else.
        Value.Data = BytesToUtf16(Raw.data(), Raw.size());
    } else {
        Value.Data = std::move(Raw);
    }
    return Value;
}

void AppendHexData(std::string& Out, size_t Column, const std::vector<uint8_t>& Data)
{
    static constexpr char Digits[] = "0123456789abcdef";
    for (size_t I = 0; I < Data.size(); ++I) {
        Out.push_back(Digits[Data[I] >> 4]);
        Out.push_back(Digits[Data[I] & 15]);
        Column += 2;
        if (I + 1 < Data.size()) {
            Out.push_back(',');
            ++Column;
            if (Column > 76) {
                Out += "\\\n  ";
                Column = 2;
            }
        }
    }
}

// REG_SZ that fits between quotes on one line: its terminator at the end and nowhere else, no
// line break.
bool IsQuotable(const std::vector<uint8_t>& Data)
{
    if (Data.empty() || Data.back() != 0)
        return false;
    for (size_t I = 0; I + 1 < Data.size(); ++I)
        if (Data[I] == 0 || Data[I] == '\r' || Data[I] == '\n')
            return false;
    return true;
}

}  // namespace

TRegValue TRegValue::Text(const std::string& S)
{
    TRegValue V;
    V.Type = REG_SZ;
    V.Data.assign(S.begin(), S.end());
    V.Data.push_back(0);
    return V;
}

TRegValue TRegValue::Dword(uint32_t D)
{
    TRegValue V;
    V.Type = REG_DWORD;
    V.Data = {static_cast<uint8_t>(D), static_cast<uint8_t>(D >> 8), static_cast<uint8_t>(D >> 16),
              static_cast<uint8_t>(D >> 24)};
    return V;
}

std::string TRegValue::AsText() const
{
    std::vector<uint8_t> Out;
    if (Type == REG_EXPAND_SZ) {
        size_t End = 0;
        while (End + 1 < Data.size() && (Data[End] | Data[End + 1]) != 0)
            End += 2;
        Utf16Prefix(Data.data(), End, Out, true);
    } else {
        size_t End = 0;
        while (End < Data.size() && Data[End] != 0)
            ++End;
        Out.assign(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(End));
    }
    return {Out.begin(), Out.end()};
}

std::string FoldCase(std::string_view Name)
{
    std::string Out(Name);
    for (char& C : Out)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Out;
}

std::vector<uint8_t> BytesToUtf16(const uint8_t* Data, size_t Size)
{
    std::vector<uint8_t> Out;
    Out.reserve(Size * 2);
    for (size_t I = 0; I < Size;) {
        // Strict UTF-8 only, so that no two byte strings share a UTF-16 form.
        const TUtf8Char Char = Utf8Char(Data + I, Size - I);
        const uint32_t C = Char.Code;
        const size_t Length = Char.Length;
        if (Length == 0) {
            PutUnit(Out, 0xDC00 + Data[I]);  // a byte outside valid UTF-8: 0x80..0xFF
            ++I;
            continue;
        }
        I += Length;
        if (C >= 0x10000) {
            PutUnit(Out, 0xD800 + ((C - 0x10000) >> 10));
            PutUnit(Out, 0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
            PutUnit(Out, C);
        }
    }
    return Out;
}

bool Utf16ToBytes(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out)
{
    Out.clear();
    return Size % 2 == 0 && Utf16Prefix(Data, Size, Out, false) == Size;
}

bool IsWritableKeyName(std::string_view Name)
{
    return !Name.empty() && Name[0] != '-' && Name.find('\n') == std::string_view::npos;
}

bool IsWritableValueName(std::string_view Name) { return Name.find('\n') == std::string_view::npos; }

TRegKeys ParseRegFile(std::string_view Text)
{
    std::string Decoded;
    if (Text.size() >= 2 && static_cast<uint8_t>(Text[0]) == 0xFF && static_cast<uint8_t>(Text[1]) == 0xFE) {
        std::vector<uint8_t> Bytes;
        const auto* Units = reinterpret_cast<const uint8_t*>(Text.data()) + 2;
        const size_t Size = Text.size() - 2;
        const size_t Done = Utf16Prefix(Units, Size, Bytes, false);
        Decoded.assign(Bytes.begin(), Bytes.end());
        if (Done != Size) {
            const auto Line = 1 + std::count(Decoded.begin(), Decoded.end(), '\n');
            throw ERegFormatError(static_cast<int>(Line), "text that is not UTF-16");
        }
        Text = Decoded;
    } else if (Text.substr(0, 3) == "\xEF\xBB\xBF") {
        Text.remove_prefix(3);
    }

    TRegKeys Keys;
    TLines Lines(Text);
    bool SeenHeader = false;
    bool Version4 = false;
    bool Deleted = false;  // the last key line was a deletion
    TRegValues* Current = nullptr;
    for (std::string_view Raw; Lines.Next(Raw);) {
        const std::string_view L = Trim(Raw);
        const int Line = Lines.Number();
        if (L.empty() || L[0] == ';')
            continue;
        if (!SeenHeader) {
            if (L != Header5 && L != Header4)
                throw ERegFormatError(Line, "no \"" + std::string(Header5) + "\" or \"" + std::string(Header4) + "\" first");
            Version4 = L == Header4;
            SeenHeader = true;
            continue;
        }
        if (L[0] == '[') {
            if (L.back() != ']' || L.size() < 2)
                throw ERegFormatError(Line, "a key name without its closing bracket");
            std::string_view Name = L.substr(1, L.size() - 2);
            Deleted = !Name.empty() && Name[0] == '-';
            if (Deleted)
                Name.remove_prefix(1);
            if (Name.empty())
                throw ERegFormatError(Line, "an empty key name");
            if (Deleted) {
                Keys.EraseTree(Name);
                Current = nullptr;
            } else {
                Current = &Keys.Put(std::string(Name));
            }
            continue;
        }
        if (L[0] != '"' && L[0] != '@')
            throw ERegFormatError(Line, "not a key, a value or a comment");
        if (!Current)
            throw ERegFormatError(Line, Deleted ? "a value under a deleted key" : "a value before the first key");
        std::string Name;
        size_t I = 1;
        if (L[0] == '"') {
            I = 0;
            if (!Unquote(L, I, Name))
                throw ERegFormatError(Line, "a value name without its closing quote");
        }
        while (I < L.size() && IsBlank(L[I]))
            ++I;
        if (I >= L.size() || L[I] != '=')
            throw ERegFormatError(Line, "no \"=\" after the value name");
        const std::string_view Data = Trim(L.substr(I + 1));
        if (Data == "-") {
            Current->Erase(Name);
            continue;
        }
        Current->Put(Name) = ParseData(Data, Lines, Line, Version4);
    }
    return Keys;
}

std::string SerializeRegFile(const TRegKeys& Keys)
{
    std::string Out(Header5);
    Out += '\n';
    for (const auto& [Key, Values] : Keys) {
        Out += "\n[";
        Out += Key;
        Out += "]\n";
        for (const auto& [Name, V] : Values) {
            const size_t LineStart = Out.size();
            if (Name.empty())
                Out += '@';
            else
                AppendQuoted(Out, Name);
            Out += '=';
            if (V.Type == REG_SZ && IsQuotable(V.Data)) {
                AppendQuoted(Out, std::string_view(reinterpret_cast<const char*>(V.Data.data()), V.Data.size() - 1));
            } else if (V.Type == REG_DWORD && V.Data.size() == 4) {
                char Digits[16];
                const uint32_t D = V.Data[0] | V.Data[1] << 8 | V.Data[2] << 16 | static_cast<uint32_t>(V.Data[3]) << 24;
                std::snprintf(Digits, sizeof Digits, "dword:%08x", D);
                Out += Digits;
            } else {
                char Type[24];
                if (V.Type == REG_BINARY)
                    std::snprintf(Type, sizeof Type, "hex:");
                else
                    std::snprintf(Type, sizeof Type, "hex(%x):", V.Type);
                Out += Type;
                // Text that cannot be quoted goes as UTF-16LE, as the registry editor writes it.
                if (V.Type == REG_SZ)
                    AppendHexData(Out, Out.size() - LineStart, BytesToUtf16(V.Data.data(), V.Data.size()));
                else
                    AppendHexData(Out, Out.size() - LineStart, V.Data);
            }
            Out += '\n';
        }
    }
    return Out;
}
