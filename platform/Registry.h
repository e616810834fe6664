// The registry: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT kept in one ".reg" text file, and the
// INI-style TRegIniFile view over a key of HKEY_CURRENT_USER.
#pragma once

#include "RegFormat.h"
#include "SysUtils.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// One ".reg" file. A store reads the file once, when it is made, and answers from what it read.
// Its first write takes the store's lock, keeps it until the store is destroyed, and reads the
// file again, since another copy may have saved meanwhile; each write then replaces the file
// atomically. So the writes of one store (a whole Save) never interleave with another copy's,
// and the last save wins. Only a missing file is an empty store: a file that cannot be read
// makes the reads raise and is never replaced; one that cannot be parsed makes the reads raise
// too, and a write moves it aside before putting the new file in its place. Key paths start
// with their root: "HKEY_CURRENT_USER\Software\...".
class TRegistryStore {
public:
    explicit TRegistryStore(std::string Path = DefaultPath());
    ~TRegistryStore();
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;
    // $XDG_CONFIG_HOME/veltrane/registry.reg, by default under ~/.config.
    static std::string DefaultPath();
    const std::string& Path() const { return FPath; }

    struct TKey {
        std::string Name;
        std::vector<std::pair<std::string, TRegValue>> Values;  // "" is the default value
    };
    // The reads raise what kept the file from being read: EFOpenError, EReadError, or an
    // ERegistryException naming the file and the line that could not be parsed.
    bool Readable() const { return !FReadError; }
    void CheckRead() const;
    bool KeyExists(const std::string& Key) const;
    std::optional<TKey> KeyOf(const std::string& Key) const;
    std::optional<TRegValue> Value(const std::string& Key, const std::string& Name) const;
    // Both create missing parent keys; false when the store cannot be written (the file is then
    // as it was) or a name has no form in the file.
    bool CreateKey(const std::string& Key);
    bool SetValue(const std::string& Key, const std::string& Name, const TRegValue& Value);
    // What to tell the user when a write has moved a file that could not be parsed aside; empty
    // otherwise.
    const std::string& AsideNotice() const { return FAsideNotice; }

private:
    void Reload();
    bool Modify(const std::function<bool(TRegKeys&)>& Change);
    void Save();
    std::string FPath;
    TRegKeys FKeys;
    std::exception_ptr FReadError;
    std::string FParseError;  // the message when the file is there but not in the format
    std::shared_ptr<void> FLock;
    std::string FAsideNotice;
};

// The INI-style view of HKEY_CURRENT_USER\<FileName>: sections are subkeys, entries are values.
// It reads the store once, when it is made; see TRegistryStore for its writes.
class TRegIniFile {
public:
    // Creates the key when it does not exist; reports nothing when that fails. Raises nothing:
    // a store that cannot be read makes the reads raise (CheckRead tells it at once).
    explicit TRegIniFile(const std::string& FileName, const std::string& StorePath = TRegistryStore::DefaultPath());

    void CheckRead() const { FStore.CheckRead(); }
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    const std::string& AsideNotice() const { return FStore.AsideNotice(); }

private:
    TRegistryStore FStore;
    std::string FKey;
};
