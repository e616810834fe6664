// The registry: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT kept in one ".reg" text file, and the
// INI-style TRegIniFile view over a key of HKEY_CURRENT_USER.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// One ".reg" file (Windows Registry Editor 5.00, UTF-8). Every call reads the file afresh, so
// other running copies' saves are seen; each write replaces it atomically. The first write
// takes the store's lock and this object keeps it until it is destroyed, so the writes of one
// object (a whole Save) are never interleaved with another copy's and the last save wins. An
// unreadable file is moved aside with a warning, never overwritten. Key paths start with their
// root: "HKEY_CURRENT_USER\Software\...".
class TRegistryStore {
public:
    explicit TRegistryStore(std::string Path = DefaultPath());
    // $XDG_CONFIG_HOME/veltrane/registry.reg, by default under ~/.config.
    static std::string DefaultPath();
    const std::string& Path() const { return FPath; }

    bool KeyExists(const std::string& Key) const;
    struct TKey;
    std::optional<TKey> KeyOf(const std::string& Key) const;
    std::optional<TRegValue> Value(const std::string& Key, const std::string& Name) const;
    // Both create missing parent keys; false when the store cannot be written.
    bool CreateKey(const std::string& Key);
    bool SetValue(const std::string& Key, const std::string& Name, const TRegValue& Value);

    struct TKey {
        std::string Name;
        std::vector<std::pair<std::string, TRegValue>> Values;  // "" is the default value
    };

private:
    bool Modify(const std::function<bool(std::vector<TKey>&)>& Change);
    std::string FPath;
    std::shared_ptr<void> FLock;
};

// The INI-style view of HKEY_CURRENT_USER\<FileName>: sections are subkeys, entries are values.
class TRegIniFile {
public:
    // Creates the key when it does not exist; reports nothing when that fails.
    explicit TRegIniFile(const std::string& FileName, const std::string& StorePath = TRegistryStore::DefaultPath());

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

private:
    TRegistryStore FStore;
    std::string FKey;
};
