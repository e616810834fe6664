// The ".reg" text format of the registry editor: a file's text parsed into keys and values, and
// keys written back as text.
#pragma once

#include "platform/SysUtils.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };

struct TRegValue {
    uint32_t Type = REG_SZ;
    std::vector<uint8_t> Data;  // REG_SZ: UTF-8 and a zero byte; REG_EXPAND_SZ: UTF-16LE, as in the file

    static TRegValue Text(const std::string& S);
    static TRegValue Dword(uint32_t V);
    bool IsText() const { return Type == REG_SZ || Type == REG_EXPAND_SZ; }
    std::string AsText() const;  // up to the first zero character
    bool operator==(const TRegValue&) const = default;
};

// Registry names compare without case (ASCII letters only): this is the form they are found by.
std::string FoldCase(std::string_view Name);

// Named items in the order they came, found by name without case. A name keeps the spelling it
// was first given.
template <class T>
class TNamedList {
public:
    using TItem = std::pair<std::string, T>;

    TNamedList() = default;
    TNamedList(const TNamedList& Other)
    {
        for (const auto& [Name, Item] : Other.FItems)
            Put(Name) = Item;
    }
    TNamedList& operator=(const TNamedList& Other)
    {
        if (this != &Other)
            *this = TNamedList(Other);
        return *this;
    }
    // A list's nodes move with it, so the index stays valid.
    TNamedList(TNamedList&&) noexcept = default;
    TNamedList& operator=(TNamedList&&) noexcept = default;

    T* Find(std::string_view Name)
    {
        const auto At = FIndex.find(FoldCase(Name));
        return At == FIndex.end() ? nullptr : &At->second->second;
    }
    const T* Find(std::string_view Name) const { return const_cast<TNamedList*>(this)->Find(Name); }
    // With the name as it is spelt here.
    const TItem* FindItem(std::string_view Name) const
    {
        const auto At = FIndex.find(FoldCase(Name));
        return At == FIndex.end() ? nullptr : &*At->second;
    }

    // The item of that name, added at the end when there is none.
    T& Put(const std::string& Name)
    {
        auto [At, Added] = FIndex.try_emplace(FoldCase(Name));
        if (Added)
            At->second = FItems.insert(FItems.end(), TItem(Name, T()));
        return At->second->second;
    }

    void Erase(std::string_view Name)
    {
        const auto At = FIndex.find(FoldCase(Name));
        if (At == FIndex.end())
            return;
        FItems.erase(At->second);
        FIndex.erase(At);
    }

    // For key paths: Name and every item below it ("Name\...").
    void EraseTree(std::string_view Name)
    {
        Erase(Name);
        const std::string Prefix = FoldCase(Name) + '\\';
        auto At = FIndex.lower_bound(Prefix);
        while (At != FIndex.end() && At->first.compare(0, Prefix.size(), Prefix) == 0) {
            FItems.erase(At->second);
            At = FIndex.erase(At);
        }
    }
    // The first item below Name in the order of folded names; null when there is none.
    const TItem* FirstBelow(std::string_view Name) const
    {
        const std::string Prefix = FoldCase(Name) + '\\';
        const auto At = FIndex.lower_bound(Prefix);
        return At != FIndex.end() && At->first.compare(0, Prefix.size(), Prefix) == 0 ? &*At->second : nullptr;
    }
    bool HasItemsBelow(std::string_view Name) const { return FirstBelow(Name) != nullptr; }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    // Same names in the same order, with equal items.
    bool operator==(const TNamedList& Other) const { return FItems == Other.FItems; }

private:
    std::list<TItem> FItems;
    std::map<std::string, typename std::list<TItem>::iterator, std::less<>> FIndex;
};

using TRegValues = TNamedList<TRegValue>;  // "" is the default value
using TRegKeys = TNamedList<TRegValues>;   // full key paths: "HKEY_CURRENT_USER\Software\..."

// A text that is not a ".reg" file; Line counts from 1.
class ERegFormatError : public Exception {
public:
    ERegFormatError(int Line, const std::string& Reason)
        : Exception("line " + std::to_string(Line) + ": " + Reason), FLine(Line), FReason(Reason)
    {
    }
    int Line() const { return FLine; }
    const std::string& Reason() const { return FReason; }

private:
    int FLine;
    std::string FReason;
};

// Reads the registry editor's files: version 5.00 in UTF-8 or UTF-16LE (with its byte order
// mark), REGEDIT4, CRLF or LF lines, deletion lines. Raises ERegFormatError.
TRegKeys ParseRegFile(std::string_view Text);
// A version 5.00 file in UTF-8 that ParseRegFile reads back as Keys. Names must be writable.
std::string SerializeRegFile(const TRegKeys& Keys);
// Names that have a form in the file: a key path that is not empty, does not start with "-" and
// has no line break; a value name without a line break.
bool IsWritableKeyName(std::string_view Name);
bool IsWritableValueName(std::string_view Name);

// REG_SZ text is held as bytes, UTF-8 where they are valid; the file's UTF-16 form maps each
// byte that is not part of valid UTF-8 to U+DC80..U+DCFF and back, so every byte string has
// one UTF-16 form and comes back from it unchanged.
std::vector<uint8_t> BytesToUtf16(const uint8_t* Data, size_t Size);
// False when Data is not such a form (an odd length, or another unpaired surrogate).
bool Utf16ToBytes(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out);
