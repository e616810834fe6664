// TRegIniFile: the INI-style view of a key of HKEY_CURRENT_USER in the settings store.
#pragma once

#include "desktop/Registry.h"

#include <cstdint>
#include <string>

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
