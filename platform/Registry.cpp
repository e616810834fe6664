/*
 * Keeps settings as keys and typed values in one text file in the registry export format, and
 * offers them as sections and identifiers with defaults. TRegIniFile puts each section under its
 * own key and calls TRegistryStore, which parses the whole file for a lookup; for a change it
 * takes the store lock, loads, alters the keys in memory and writes the whole file back. No keys
 * are cached between calls, so a read sees what another process last saved.
 */
#include "Registry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* Header = "Windows Registry Editor Version 5.00";
using TKeys = std::vector<TRegistryStore::TKey>;

// Key paths and value names compare without case, as in the registry.
TRegistryStore::TKey* FindKey(TKeys& Keys, const std::string& Name)
{
    // The pointer returned goes into Keys itself, so it is void once a key is added.
    for (auto& K : Keys)
        if (SameText(K.Name, Name))
            return &K;
    return nullptr;
}

// Replaces the value of that name, or adds it.
void PutValue(std::vector<std::pair<std::string, TRegValue>>& Values, const std::string& Name, const TRegValue& Value)
{
    auto Same = std::find_if(Values.begin(), Values.end(), [&](const auto& V) { return SameText(V.first, Name); });
    if (Same != Values.end())
        Same->second = Value;
    else
        Values.emplace_back(Name, Value);
}

std::string Unquote(const std::string& S, size_t& I, bool& Ok)
{
    std::string Out;
    Ok = false;
    if (I >= S.size() || S[I] != '"')
        return Out;
    for (++I; I < S.size(); ++I) {
        if (S[I] == '\\' && I + 1 < S.size()) {
            Out.push_back(S[++I]);
        } else if (S[I] == '"') {
            ++I;
            Ok = true;
            return Out;
        } else {
            Out.push_back(S[I]);
        }
    }
    return Out;
}

std::string Quote(const std::string& S)
{
    std::string Out = "\"";
    for (char C : S) {
        if (C == '\\' || C == '"')
            Out.push_back('\\');
        Out.push_back(C);
    }
    return Out + "\"";
}

// A comma, space or tab ends a byte, so 1,ff gives the bytes 1 and 255. Empty input is valid and
// gives no bytes; three digits in a row or a foreign character fail, perhaps after Out has taken
// some bytes.
bool ParseHexBytes(const std::string& S, std::vector<uint8_t>& Out)
{
    std::string Digits;
    for (char C : S) {
        if (C == ',' || C == ' ' || C == '\t') {
            if (!Digits.empty()) {
                if (Digits.size() > 2)
                    return false;
                Out.push_back(static_cast<uint8_t>(std::stoul(Digits, nullptr, 16)));
                Digits.clear();
            }
        } else if (std::isxdigit(static_cast<unsigned char>(C))) {
            Digits.push_back(C);
        } else {
            return false;
        }
    }
    if (!Digits.empty()) {
        if (Digits.size() > 2)
            return false;
        Out.push_back(static_cast<uint8_t>(std::stoul(Digits, nullptr, 16)));
    }
    return true;
}

// The start of the text decides the type: a quote, dword: or hex, the last with an optional type
// number, so hex(2): gives type 2 and hex: gives REG_BINARY. A false result makes Parse refuse the
// whole text.
bool ParseData(const std::string& S, TRegValue& Value)
{
    if (!S.empty() && S[0] == '"') {
        size_t I = 0;
        bool Ok;
        const std::string Text = Unquote(S, I, Ok);
        if (!Ok || I != S.size())
            return false;
        Value = TRegValue::Text(Text);
        return true;
    }
    if (S.rfind("dword:", 0) == 0) {
        const std::string Digits = S.substr(6);
        // At most eight digits, so the number fits in 32 bits; dword:0000001f gives 31.
        if (Digits.empty() || Digits.size() > 8 ||
            !std::all_of(Digits.begin(), Digits.end(), [](char C) { return std::isxdigit(static_cast<unsigned char>(C)); }))
            return false;
        Value = TRegValue::Dword(static_cast<uint32_t>(std::stoul(Digits, nullptr, 16)));
        return true;
    }
    if (S.rfind("hex", 0) == 0) {
        size_t I = 3;
        uint32_t Type = REG_BINARY;
        if (I < S.size() && S[I] == '(') {
            const size_t Close = S.find(')', I);
            if (Close == std::string::npos || Close == I + 1 || Close - I - 1 > 8)
                return false;
            const std::string T = S.substr(I + 1, Close - I - 1);
            if (!std::all_of(T.begin(), T.end(), [](char C) { return std::isxdigit(static_cast<unsigned char>(C)); }))
                return false;
            Type = static_cast<uint32_t>(std::stoul(T, nullptr, 16));
            I = Close + 1;
        }
        if (I >= S.size() || S[I] != ':')
            return false;
        Value.Type = Type;
        Value.Data.clear();
        return ParseHexBytes(S.substr(I + 1), Value.Data);
    }
    return false;
}

// Joins continued lines first, then reads the header, keys and values. One line that does not fit
// gives nullopt for the whole text, so Load never gets part of a file. Empty text is no failure
// but an empty set of keys.
std::optional<TKeys> Parse(const std::string& Text)
{
    std::istringstream In(Text);
    std::string Line;
    std::vector<std::string> Lines;
    while (std::getline(In, Line)) {
        // The carriage return goes first, as it would hide a backslash at the end of the line.
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        // A value's data may go on over lines ending in a backslash.
        if (!Lines.empty() && !Lines.back().empty() && Lines.back().back() == '\\' && Lines.back()[0] != '[') {
            Lines.back().pop_back();
            const size_t First = Line.find_first_not_of(" \t");
            Lines.back() += First == std::string::npos ? "" : Line.substr(First);
        } else {
            Lines.push_back(Line);
        }
    }
    TKeys Keys;
    bool SeenHeader = false;
    for (auto& L : Lines) {
        // The header is compared exactly, so a byte order mark before it has to go.
        if (!SeenHeader && L.rfind("\xEF\xBB\xBF", 0) == 0)
            L.erase(0, 3);
        if (L.empty() || L[0] == ';')
            continue;
        if (!SeenHeader) {
            if (L != Header)
                return std::nullopt;
            SeenHeader = true;
            continue;
        }
        if (L[0] == '[') {
            // Refuses an empty name and the [-key] form, which asks for a key to be deleted.
            if (L.back() != ']' || L.size() < 3 || L[1] == '-')
                return std::nullopt;
            const std::string Name = L.substr(1, L.size() - 2);
            if (!FindKey(Keys, Name))
                Keys.push_back({Name, {}});
            continue;
        }
        if (Keys.empty())
            return std::nullopt;
        std::string Name;
        size_t I = 0;
        // The sign @ stands for the key's default value, held under the empty name.
        if (L[0] == '@') {
            I = 1;
        } else {
            bool Ok;
            Name = Unquote(L, I, Ok);
            if (!Ok)
                return std::nullopt;
        }
        if (I >= L.size() || L[I] != '=')
            return std::nullopt;
        TRegValue Value;
        if (!ParseData(L.substr(I + 1), Value))
            return std::nullopt;
        PutValue(Keys.back().Values, Name, Value);
    }
    if (!SeenHeader && !Keys.empty())
        return std::nullopt;
    return Keys;
}

// Breaks the line after a comma once it is longer than 76 characters, and only when more bytes
// follow. With the prefix "a"=hex: of 8 characters the first line takes 23 bytes (8 + 23 * 3 =
// 77), and later ones, indented by 2, take 25.
std::string HexData(const std::string& Prefix, const std::vector<uint8_t>& Data)
{
    std::string Out = Prefix;
    size_t Column = Prefix.size();
    char Byte[4];
    for (size_t I = 0; I < Data.size(); ++I) {
        std::snprintf(Byte, sizeof Byte, "%02x", Data[I]);
        Out += Byte;
        Column += 2;
        if (I + 1 < Data.size()) {
            Out += ',';
            ++Column;
            if (Column > 76) {
                Out += "\\\n  ";
                Column = 2;
            }
        }
    }
    return Out;
}

std::string Serialize(const TKeys& Keys)
{
    std::string Out = std::string(Header) + "\n";
    for (const auto& K : Keys) {
        Out += "\n[" + K.Name + "]\n";
        for (const auto& [Name, V] : K.Values) {
            const std::string Lead = (Name.empty() ? std::string("@") : Quote(Name)) + "=";
            // A quoted string can only stand for data with a single zero, at its end; other REG_SZ
            // data goes out as hex so that its bytes are kept. The empty test must come before
            // back() and end() - 1, which need an element.
            const bool PlainText = V.Type == REG_SZ && !V.Data.empty() && V.Data.back() == 0 &&
                                   std::find(V.Data.begin(), V.Data.end() - 1, 0) == V.Data.end() - 1;
            if (PlainText) {
                Out += Lead + Quote(V.AsText()) + "\n";
            } else if (V.Type == REG_DWORD && V.Data.size() == 4) {
                char Digits[16];
                // The lowest byte comes first, so 1f 00 00 00 becomes dword:0000001f. The top byte
                // is widened to keep the shift out of an int's sign bit.
                const uint32_t D = V.Data[0] | V.Data[1] << 8 | V.Data[2] << 16 | static_cast<uint32_t>(V.Data[3]) << 24;
                std::snprintf(Digits, sizeof Digits, "dword:%08x", D);
                Out += Lead + Digits + "\n";
            } else {
                char Type[24];
                if (V.Type == REG_BINARY)
                    std::snprintf(Type, sizeof Type, "hex:");
                else
                    std::snprintf(Type, sizeof Type, "hex(%x):", V.Type);
                Out += HexData(Lead + Type, V.Data) + "\n";
            }
        }
    }
    return Out;
}

std::string ParentOf(const std::string& Key)
{
    const auto At = Key.rfind('\\');
    return At == std::string::npos ? std::string() : Key.substr(0, At);
}

// Adds missing parents first, so they stand before their subkeys in the file.
// HKEY_CURRENT_USER\A\B adds HKEY_CURRENT_USER\A and then itself; a key already there is left
// alone.
void AddKey(TKeys& Keys, const std::string& Key)
{
    if (Key.empty() || FindKey(Keys, Key))
        return;
    const std::string Parent = ParentOf(Key);
    if (!Parent.empty() && Parent.find('\\') != std::string::npos)  // roots are never written alone
        AddKey(Keys, Parent);
    Keys.push_back({Key, {}});
}

// The store's lock file, held with flock. One handle per store path and process, shared, so
// two views in one process never wait for each other.
class TStoreLock {
public:
    // Waits while another process holds the lock; Held is false if the file cannot be opened or
    // locked. The lock has a file of its own because Save replaces the store by rename, and a lock
    // on the replaced file would not cover the new one.
    explicit TStoreLock(const std::string& Path)
    {
        FFd = ::open((Path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TStoreLock()
    {
        if (FFd >= 0)
            ::close(FFd);  // releases the lock
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;
    bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// The map keeps only weak pointers, so the lock is released with its last holder and the next call
// opens the file anew. Returns null when the lock cannot be had.
std::shared_ptr<TStoreLock> AcquireLock(const std::string& Path)
{
    static std::mutex Mutex;
    static std::map<std::string, std::weak_ptr<TStoreLock>> Locks;
    // Stays locked through the wait for flock, so two threads cannot both open the lock file and
    // the second wait for the first.
    std::lock_guard Guard(Mutex);
    auto& Slot = Locks[Path];
    if (auto Held = Slot.lock())
        return Held;
    std::error_code Ec;
    fs::create_directories(fs::path(Path).parent_path(), Ec);
    auto Lock = std::make_shared<TStoreLock>(Path);
    if (!Lock->Held())
        return nullptr;
    Slot = Lock;
    return Lock;
}

// Gives nullopt when the file cannot be opened, which Load takes as an empty store.
std::optional<std::string> ReadWhole(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return std::nullopt;
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

// The keys of the file; a file that cannot be parsed is moved aside and reads as empty.
TKeys Load(const std::string& Path, bool Locked)
{
    const auto Text = ReadWhole(Path);
    if (!Text)
        return {};
    if (auto Keys = Parse(*Text))
        return *Keys;
    // Ordinary reads need no lock, since Save swaps in a finished file. Here a held lock stops
    // another process from saving between the second read and the rename, which would move a good
    // file aside.
    std::shared_ptr<TStoreLock> Lock;
    if (!Locked)
        Lock = AcquireLock(Path);
    // Another copy may have mended or moved it meanwhile.
    const auto Again = ReadWhole(Path);
    if (!Again)
        return {};
    if (auto Keys = Parse(*Again))
        return *Keys;
    const auto Stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string Aside = Path + ".unreadable-" + std::to_string(Stamp);
    if (::rename(Path.c_str(), Aside.c_str()) == 0)
        std::fprintf(stderr, "veltrane: the settings file %s could not be read; it was kept as %s\n",
                     Path.c_str(), Aside.c_str());
    else
        std::fprintf(stderr, "veltrane: the settings file %s could not be read; it is left as it is\n", Path.c_str());
    return {};
}

// Writes a temporary file beside the store, so that the rename stays within one file system and
// readers find either the old file or the new one, whole. On failure the old file stays and the
// temporary one is removed.
bool Save(const std::string& Path, const TKeys& Keys)
{
    const std::string Dir = fs::path(Path).parent_path().string();
    std::string Templ = Path + ".XXXXXX";
    const int Fd = ::mkostemp(Templ.data(), O_CLOEXEC);
    if (Fd < 0)
        return false;
    const std::string Text = Serialize(Keys);
    bool Ok = ::fchmod(Fd, 0600) == 0;
    for (size_t Done = 0; Ok && Done < Text.size();) {
        const ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        // A write that moves nothing counts as a failure, or the loop would never end.
        Ok = N > 0;
        Done += N > 0 ? static_cast<size_t>(N) : 0;
    }
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    Ok = Ok && ::fsync(Fd) == 0;
    // The close stands before the && so that it runs even after an earlier failure.
    Ok = ::close(Fd) == 0 && Ok;
    Ok = Ok && ::rename(Templ.c_str(), Path.c_str()) == 0;
    if (!Ok)
        ::unlink(Templ.c_str());
    return Ok;
}

}  // namespace

// The closing zero is part of the data, as Serialize expects of plain text: "ab" is held as 61 62
// 00.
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

// REG_EXPAND_SZ data is decoded from UTF-16; data of other types is taken byte by byte up to the
// first zero, whatever the type.
std::string TRegValue::AsText() const
{
    std::string Out;
    if (Type == REG_EXPAND_SZ) {
        // UTF-16LE to UTF-8, up to the first zero character.
        for (size_t I = 0; I + 1 < Data.size(); I += 2) {
            uint32_t C = Data[I] | Data[I + 1] << 8;
            if (C == 0)
                break;
            if (C >= 0xD800 && C < 0xDC00 && I + 3 < Data.size()) {
                const uint32_t Low = Data[I + 2] | Data[I + 3] << 8;
                if (Low >= 0xDC00 && Low < 0xE000) {
                    C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
                    I += 2;
                }
            }
            if (C < 0x80) {
                Out.push_back(static_cast<char>(C));
            } else if (C < 0x800) {
                Out.push_back(static_cast<char>(0xC0 | C >> 6));
                Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
            } else if (C < 0x10000) {
                Out.push_back(static_cast<char>(0xE0 | C >> 12));
                Out.push_back(static_cast<char>(0x80 | (C >> 6 & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
            } else {
                Out.push_back(static_cast<char>(0xF0 | C >> 18));
                Out.push_back(static_cast<char>(0x80 | (C >> 12 & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | (C >> 6 & 0x3F)));
                Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
            }
        }
        return Out;
    }
    for (uint8_t B : Data) {
        if (B == 0)
            break;
        Out.push_back(static_cast<char>(B));
    }
    return Out;
}

TRegistryStore::TRegistryStore(std::string Path) : FPath(std::move(Path)) {}

// A relative XDG_CONFIG_HOME is ignored, as an empty one is; then .config under HOME is used, or
// under the root directory when HOME is missing or empty.
std::string TRegistryStore::DefaultPath()
{
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    fs::path Base;
    if (Config && *Config && fs::path(Config).is_absolute()) {
        Base = Config;
    } else {
        const char* Home = std::getenv("HOME");
        Base = fs::path(Home && *Home ? Home : "/") / ".config";
    }
    return (Base / "veltrane" / "registry.reg").string();
}

bool TRegistryStore::KeyExists(const std::string& Key) const
{
    TKeys Keys = Load(FPath, false);
    if (FindKey(Keys, Key))
        return true;
    // A key that only has subkeys written exists too.
    const std::string Prefix = Key + "\\";
    // The prefix ends in a backslash, so the key A\Bc does not make A\B exist.
    return std::any_of(Keys.begin(), Keys.end(), [&](const TKey& K) {
        return K.Name.size() > Prefix.size() && SameText(K.Name.substr(0, Prefix.size()), Prefix);
    });
}

// Returns a copy, as the loaded keys go with the call. Unlike KeyExists it does not count a key
// that only has subkeys written.
std::optional<TRegistryStore::TKey> TRegistryStore::KeyOf(const std::string& Key) const
{
    TKeys Keys = Load(FPath, false);
    if (const TKey* K = FindKey(Keys, Key))
        return *K;
    return std::nullopt;
}

std::optional<TRegValue> TRegistryStore::Value(const std::string& Key, const std::string& Name) const
{
    TKeys Keys = Load(FPath, false);
    if (const TKey* K = FindKey(Keys, Key))
        for (const auto& [N, V] : K->Values)
            if (SameText(N, Name))
                return V;
    return std::nullopt;
}

// The lock is taken before loading, so no other process using it can save between the load and the
// save and have its change overwritten. FLock keeps it after the return, for later changes too.
// False means that the lock or the save failed; a Change that returns false leaves the file
// untouched and counts as success.
bool TRegistryStore::Modify(const std::function<bool(TKeys&)>& Change)
{
    if (!FLock)
        FLock = AcquireLock(FPath);
    if (!FLock)
        return false;
    TKeys Keys = Load(FPath, true);
    if (!Change(Keys))
        return true;  // nothing to change
    return Save(FPath, Keys);
}

bool TRegistryStore::CreateKey(const std::string& Key)
{
    // Looks without the lock first, so that a key already there costs no waiting and no write.
    if (KeyExists(Key))
        return true;
    return Modify([&](TKeys& Keys) {
        // Another process may have added the key before the lock was taken.
        if (FindKey(Keys, Key))
            return false;
        AddKey(Keys, Key);
        return true;
    });
}

bool TRegistryStore::SetValue(const std::string& Key, const std::string& Name, const TRegValue& Value)
{
    return Modify([&](TKeys& Keys) {
        AddKey(Keys, Key);
        // Looked up only after AddKey, which may have moved the keys in memory.
        PutValue(FindKey(Keys, Key)->Values, Name, Value);
        return true;
    });
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr const char* CurrentUser = "HKEY_CURRENT_USER\\";
}

TRegIniFile::TRegIniFile(const std::string& FileName, const std::string& StorePath)
    : FStore(StorePath), FKey(CurrentUser + FileName)
{
    // The result is not checked, so the object can still read, giving defaults, where the store
    // cannot be written; WriteString reports such a failure.
    FStore.CreateKey(FKey);
}

// Default stands in for a missing value or one that is not text and has no data. Other data that
// is not text raises ERegistryException, which ReadInteger and ReadBool pass on.
std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    const auto V = FStore.Value(FKey + "\\" + Section, Ident);
    if (!V)
        return Default;
    if (!V->IsText()) {
        if (V->Data.empty())
            return Default;  // no data: as if missing
        throw ERegistryException(Format("Invalid data type for '%s'", Ident));
    }
    return V->AsText();
}

// Numbers are kept as text, so an empty string also gives Default.
int32_t TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const
{
    const std::string S = ReadString(Section, Ident, "");
    return S.empty() ? Default : StrToIntDef(S, Default);
}

// A number other than 0 is true, so a stored 2 reads as true.
bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// Creating the key on its own lets the error tell a key that could not be made from a value that
// could not be set.
void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string Key = FKey + "\\" + Section;
    if (!FStore.CreateKey(Key))
        throw ERegistryException(Format("Failed to create key %s", Section));
    if (!FStore.SetValue(Key, Ident, TRegValue::Text(Value)))
        throw ERegistryException(Format("Failed to set data for '%s'", Ident));
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

// Written as the digits that ReadBool takes back through ReadInteger.
void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}
