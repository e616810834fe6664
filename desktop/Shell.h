// The window's link to the web: registry keys opened for querying (the ".htm" association the
// settings store may hold), WinExec for the association's open command, and xdg-open for the
// desktop's own way of opening a page.
#pragma once

#include "desktop/Registry.h"
#include "platform/Fd.h"

#include <cstdint>
#include <string>
#include <vector>

enum class THKey { ClassesRoot, CurrentUser };

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_PATH_NOT_FOUND = 3;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_BAD_FORMAT = 11;
inline constexpr long ERROR_MORE_DATA = 234;

// A key opened for querying: a snapshot of its values.
struct TRegKey {
    std::string Name;
    std::vector<std::pair<std::string, TRegValue>> Values;
};

// Opens Root\SubKey as the settings store holds it.
long RegOpenKeyEx(THKey Root, const std::string& SubKey, TRegKey& Key,
                  const std::string& StorePath = TRegistryStore::DefaultPath());
// Size: in, the room in Data; out, the bytes the value needs (ERROR_MORE_DATA when too small).
long RegQueryValueEx(const TRegKey& Key, const std::string& Name, uint32_t& Type, uint8_t* Data, uint32_t& Size);

// An open command with Url in place of its placeholder: cut before the first quoted "%1", or
// else the first bare %1, then a blank and Url.
std::string CommandWithUrl(std::string Command, const std::string& Url);

// Splits a command line as the Windows C runtime does.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

// Starts the program of CommandLine directly, never through a shell, in a session of its own
// with /dev/null as its input and the default signal handling. Returns 33 when it started,
// otherwise an error code below 32: 0 when no process could be made. Never our child to reap.
uint32_t WinExec(const std::string& CommandLine, uint32_t ShowCmd);

// xdg-open started with Url as its one argument, as WinExec starts a program. It runs on its
// own; Descriptor() turns readable once it has ended.
class TDesktopOpen {
public:
    // Raises "No program to open web pages was found (xdg-open is not installed)" when there
    // is no xdg-open on PATH.
    explicit TDesktopOpen(const std::string& Url);
    int Descriptor() const { return FReports.Get(); }
    // Once Descriptor() is readable: raises what went wrong when xdg-open did not open the page.
    void Finish();

private:
    TFd FReports;
};
