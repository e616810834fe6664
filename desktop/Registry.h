// The registry store: HKEY_CURRENT_USER and HKEY_CLASSES_ROOT kept in one ".reg" text file,
// read once, written whole under its lock.
#pragma once

#include "desktop/RegFormat.h"
#include "platform/SysUtils.h"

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
    // The reads raise what kept the file from being read, naming the file and the reason:
    // EFOpenError, EReadError, or an ERegistryException naming the line that could not be parsed.
    bool Readable() const { return !FReadError; }
    void CheckRead() const;
    bool KeyExists(const std::string& Key) const;
    // A key that only has subkeys has no values.
    std::optional<TKey> KeyOf(const std::string& Key) const;
    std::optional<TRegValue> Value(const std::string& Key, const std::string& Name) const;
    // A key's parents exist by it, without lines of their own. False when the store cannot be
    // written (the file is then as it was) or a name has no form in the file.
    bool CreateKey(const std::string& Key);
    bool SetValue(const std::string& Key, const std::string& Name, const TRegValue& Value);
    // What to tell the user when a write has moved a file that could not be parsed aside; empty
    // otherwise.
    const std::string& AsideNotice() const { return FAsideNotice; }
    // Why the last write that returned false failed, naming the file; empty when a name had no
    // form in the file.
    const std::string& WriteFailure() const { return FWriteFailure; }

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
    std::string FWriteFailure;
};
