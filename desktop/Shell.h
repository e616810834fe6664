// What the shell of the original platform gave: registry keys opened for querying (with the
// ".htm" browser association), and WinExec.
#pragma once

#include "desktop/Registry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class THKey { ClassesRoot, CurrentUser };

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_PATH_NOT_FOUND = 3;
inline constexpr long ERROR_BAD_FORMAT = 11;
inline constexpr long ERROR_MORE_DATA = 234;

// A key opened for querying: a snapshot of its values.
struct TRegKey {
    std::string Name;
    std::vector<std::pair<std::string, TRegValue>> Values;
};

// HKEY_CLASSES_ROOT is answered from the store when it holds the key; ".htm" and its open
// command otherwise come from the desktop's default browser.
long RegOpenKeyEx(THKey Root, const std::string& SubKey, TRegKey& Key,
                  const std::string& StorePath = TRegistryStore::DefaultPath());
// Size: in, the room in Data; out, the bytes the value needs (ERROR_MORE_DATA when too small).
long RegQueryValueEx(const TRegKey& Key, const std::string& Name, uint32_t& Type, uint8_t* Data, uint32_t& Size);

// The desktop's command for opening a web page, with "%1" standing for the address; empty
// when the desktop names none.
std::string DesktopBrowserCommand();

// What the field codes %i, %c and %k of an Exec line stand for.
struct TDesktopEntry {
    std::string Icon, Name, Location;
};

// The argument list a desktop entry's Exec line runs to open Url: its quoting undone, its field
// codes expanded; Url is appended when the line has no URL field code.
std::vector<std::string> ExecArguments(const std::string& Exec, const std::string& Url, const TDesktopEntry& Entry = {});

// The command line of Exec with "%1" standing for the address, such that CommandWithUrl and
// SplitCommandLine give ExecArguments (after "env --" where QuoteCommandLine needs it); empty
// when that form cannot carry it (the address within an argument or before another one).
std::string DesktopExecCommand(const std::string& Exec, const TDesktopEntry& Entry = {});

// The command line that SplitCommandLine splits into Argv. A program name holding '"' is
// started as "env -- NAME ..."; none when such a name also holds '='.
std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& Argv);

// An open command with Url in place of its placeholder: cut before the first quoted "%1", or
// else the first bare %1, then a blank and Url.
std::string CommandWithUrl(std::string Command, const std::string& Url);

// Splits a command line as the Windows C runtime does.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// Starts the program of CommandLine directly, never through a shell. Returns 33 when it
// started, otherwise an error code below 32. The child is reaped when it ends.
uint32_t WinExec(const std::string& CommandLine, uint32_t ShowCmd);
