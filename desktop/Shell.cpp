#include "desktop/Shell.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* HtmClass = "htmlfile";

std::string Env(const char* Name, const std::string& Default)
{
    const char* V = std::getenv(Name);
    return V && *V ? V : Default;
}

std::vector<std::string> SplitPaths(const std::string& S)
{
    std::vector<std::string> Out;
    std::stringstream In(S);
    for (std::string Item; std::getline(In, Item, ':');)
        if (!Item.empty())
            Out.push_back(Item);
    return Out;
}

std::string HomeDir() { return Env("HOME", "/"); }

std::vector<std::string> DataDirs()
{
    std::vector<std::string> Dirs{Env("XDG_DATA_HOME", HomeDir() + "/.local/share")};
    for (const auto& D : SplitPaths(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        Dirs.push_back(D);
    return Dirs;
}

// The value of Key in [Group] of a desktop-style file.
std::string IniValue(const std::string& Path, const std::string& Group, const std::string& Key)
{
    std::ifstream In(Path);
    std::string Line;
    bool InGroup = false;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (!Line.empty() && Line[0] == '[') {
            InGroup = Line == "[" + Group + "]";
            continue;
        }
        if (InGroup && Line.rfind(Key + "=", 0) == 0)
            return Line.substr(Key.size() + 1);
    }
    return {};
}

std::string FindDesktopFile(const std::string& Id)
{
    for (const auto& D : DataDirs()) {
        const fs::path P = fs::path(D) / "applications" / Id;
        std::error_code Ec;
        if (fs::is_regular_file(P, Ec))
            return P.string();
    }
    return {};
}

// The desktop entry the user's desktop opens web pages with.
std::string DefaultHtmlDesktopFile()
{
    std::vector<std::pair<std::string, std::string>> Lists;  // file, group
    Lists.emplace_back(Env("XDG_CONFIG_HOME", HomeDir() + "/.config") + "/mimeapps.list", "Default Applications");
    for (const auto& D : SplitPaths(Env("XDG_CONFIG_DIRS", "/etc/xdg")))
        Lists.emplace_back(D + "/mimeapps.list", "Default Applications");
    for (const auto& D : DataDirs())
        Lists.emplace_back(D + "/applications/mimeapps.list", "Default Applications");
    for (const auto& D : DataDirs())
        Lists.emplace_back(D + "/applications/mimeinfo.cache", "MIME Cache");
    for (const auto& [File, Group] : Lists) {
        std::stringstream Ids(IniValue(File, Group, "text/html"));
        for (std::string Id; std::getline(Ids, Id, ';');)
            if (!Id.empty())
                if (auto Path = FindDesktopFile(Id); !Path.empty())
                    return Path;
    }
    return {};
}

// One argument of an Exec line after its field codes: the text around each URL field code
// (%u %U %f %F), so one code gives two parts and a lone code two empty ones.
using TExecParts = std::vector<std::string>;

// Exec= of a desktop entry split into its arguments. Inside double quotes a backslash escapes
// only '"', '`', '$' and '\'; any other backslash, and every one outside quotes, is plain.
std::vector<TExecParts> ParseExec(const std::string& Exec, const TDesktopEntry& Entry)
{
    std::vector<std::string> Args;
    std::string Current;
    bool InArg = false, Quoted = false;
    for (size_t I = 0; I < Exec.size(); ++I) {
        const char C = Exec[I];
        if (Quoted) {
            if (C == '\\' && I + 1 < Exec.size() && std::strchr("\"`$\\", Exec[I + 1]))
                Current.push_back(Exec[++I]);
            else if (C == '"')
                Quoted = false;
            else
                Current.push_back(C);
        } else if (C == '"') {
            Quoted = InArg = true;
        } else if (C == ' ' || C == '\t') {
            if (InArg)
                Args.push_back(Current);
            Current.clear();
            InArg = false;
        } else {
            Current.push_back(C);
            InArg = true;
        }
    }
    if (InArg)
        Args.push_back(Current);

    std::vector<TExecParts> Out;
    for (const auto& A : Args) {
        if (A == "%i") {  // two arguments, or none without an icon
            if (!Entry.Icon.empty()) {
                Out.push_back({"--icon"});
                Out.push_back({Entry.Icon});
            }
            continue;
        }
        TExecParts Parts{""};
        bool Dropped = false;
        for (size_t I = 0; I < A.size(); ++I) {
            if (A[I] != '%' || I + 1 >= A.size()) {
                Parts.back().push_back(A[I]);
                continue;
            }
            const char Code = A[++I];
            if (Code == '%')
                Parts.back().push_back('%');
            else if (std::strchr("uUfF", Code))
                Parts.emplace_back();
            else if (Code == 'c')
                Parts.back() += Entry.Name;
            else if (Code == 'k')
                Parts.back() += Entry.Location;
            else
                Dropped = true;  // the deprecated codes, and %i within an argument, carry nothing
        }
        if (Parts.size() > 1 || !Parts[0].empty() || !Dropped)
            Out.push_back(std::move(Parts));
    }
    return Out;
}

std::string Joined(const TExecParts& Parts, const std::string& Url)
{
    std::string Out = Parts[0];
    for (size_t I = 1; I < Parts.size(); ++I)
        Out += Url + Parts[I];
    return Out;
}

// The program name's rules: quotes group, nothing escapes; it cannot hold a '"'.
std::string QuoteProgram(const std::string& P)
{
    if (!P.empty() && P.find_first_of(" \t") == std::string::npos)
        return P;
    return "\"" + P + "\"";
}

// The arguments' rules: backslashes are plain except before a '"'.
std::string QuoteArgument(const std::string& A)
{
    if (!A.empty() && A.find_first_of(" \t\"") == std::string::npos)
        return A;
    std::string Out = "\"";
    size_t Backslashes = 0;
    for (char C : A) {
        if (C == '\\') {
            ++Backslashes;
        } else if (C == '"') {
            Out.append(Backslashes + 1, '\\');  // doubles those already out, escapes the quote
            Backslashes = 0;
        } else {
            Backslashes = 0;
        }
        Out.push_back(C);
    }
    Out.append(Backslashes, '\\');
    // A quoted argument never ends in %1" (after an escaped quote that would read as the
    // quoted placeholder): the quotes close before the 1.
    if (A.ends_with("%1"))
        return Out.substr(0, Out.size() - 1) + "\"1";
    return Out + "\"";
}

std::string FindInPath(const std::string& Program)
{
    for (const auto& D : SplitPaths(Env("PATH", "/usr/bin:/bin"))) {
        const std::string P = D + "/" + Program;
        if (::access(P.c_str(), X_OK) == 0)
            return P;
    }
    return {};
}

void Snapshot(TRegKey& Key, const std::string& Name, const std::string& Default)
{
    Key.Name = Name;
    Key.Values = {{"", TRegValue::Text(Default)}};
}

}  // namespace

std::vector<std::string> ExecArguments(const std::string& Exec, const std::string& Url, const TDesktopEntry& Entry)
{
    std::vector<std::string> Argv;
    bool HasUrl = false;
    for (const auto& Parts : ParseExec(Exec, Entry)) {
        HasUrl = HasUrl || Parts.size() > 1;
        Argv.push_back(Joined(Parts, Url));
    }
    if (!HasUrl && !Argv.empty())
        Argv.push_back(Url);
    return Argv;
}

std::optional<std::string> QuoteCommandLine(const std::vector<std::string>& Argv)
{
    if (Argv.empty())
        return std::string();
    std::string Line;
    const std::string& Program = Argv[0];
    if (Program.find('"') == std::string::npos) {
        Line = QuoteProgram(Program);
    } else {
        // Through env (found on PATH) the name takes the argument rules; env reads one with '=' as a variable.
        if (Program.find('=') != std::string::npos)
            return std::nullopt;
        Line = "env -- " + QuoteArgument(Program);
    }
    for (size_t I = 1; I < Argv.size(); ++I)
        Line += " " + QuoteArgument(Argv[I]);
    return Line;
}

std::string DesktopExecCommand(const std::string& Exec, const TDesktopEntry& Entry)
{
    const auto Args = ParseExec(Exec, Entry);
    // The address can only follow everything else, as an argument of its own.
    size_t Prefix = Args.size();
    for (size_t I = 0; I < Args.size(); ++I)
        if (Args[I].size() > 1) {
            if (I == 0 || I + 1 != Args.size() || Args[I] != TExecParts{"", ""})
                return {};
            Prefix = I;
            break;
        }
    if (Prefix == 0)
        return {};
    std::vector<std::string> Argv;
    for (size_t I = 0; I < Prefix; ++I)
        Argv.push_back(Args[I][0]);
    const auto Line = QuoteCommandLine(Argv);
    return Line ? *Line + " \"%1\"" : std::string();
}

std::string CommandWithUrl(std::string Command, const std::string& Url)
{
    auto P = Command.find("\"%1\"");
    if (P == std::string::npos)
        P = Command.find("%1");
    if (P != std::string::npos)
        Command.resize(P);
    return Command + " " + Url;
}

std::string DesktopBrowserCommand()
{
    if (const auto Desktop = DefaultHtmlDesktopFile(); !Desktop.empty()) {
        const TDesktopEntry Entry{IniValue(Desktop, "Desktop Entry", "Icon"), IniValue(Desktop, "Desktop Entry", "Name"),
                                  Desktop};
        const auto Command = DesktopExecCommand(IniValue(Desktop, "Desktop Entry", "Exec"), Entry);
        if (!Command.empty())
            return Command;
    }
    // xdg-open runs what the desktop entry says, however its Exec line is made.
    if (const auto Open = FindInPath("xdg-open"); !Open.empty())
        if (const auto Line = QuoteCommandLine({Open}))
            return *Line + " \"%1\"";
    return {};
}

long RegOpenKeyEx(THKey Root, const std::string& SubKey, TRegKey& Key, const std::string& StorePath)
{
    const std::string RootName = Root == THKey::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
    const TRegistryStore Store(StorePath);
    const std::string Full = RootName + "\\" + SubKey;
    if (auto Stored = Store.KeyOf(Full)) {
        Key.Name = Full;
        Key.Values = Stored->Values;
        return ERROR_SUCCESS;
    }
    if (Store.KeyExists(Full)) {
        Key.Name = Full;
        Key.Values.clear();
        return ERROR_SUCCESS;
    }
    // Without a stored association, the desktop's browser stands in for the ".htm" class.
    if (Root == THKey::ClassesRoot && !Store.KeyExists(RootName + "\\.htm")) {
        const bool Htm = SameText(SubKey, ".htm");
        const bool Command = SameText(SubKey, std::string(HtmClass) + "\\shell\\open\\command");
        if (Htm || Command) {
            const std::string Browser = DesktopBrowserCommand();
            if (!Browser.empty()) {
                Snapshot(Key, Full, Htm ? HtmClass : Browser);
                return ERROR_SUCCESS;
            }
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

long RegQueryValueEx(const TRegKey& Key, const std::string& Name, uint32_t& Type, uint8_t* Data, uint32_t& Size)
{
    for (const auto& [N, V] : Key.Values) {
        if (!SameText(N, Name))
            continue;
        Type = V.Type;
        // Texts come out as 8-bit text with their terminator, as the ANSI call gives them.
        std::vector<uint8_t> Bytes = V.Data;
        if (V.Type == REG_EXPAND_SZ)
            Bytes = TRegValue::Text(V.AsText()).Data;
        const auto Needed = static_cast<uint32_t>(Bytes.size());
        const uint32_t Room = Size;
        Size = Needed;
        if (Needed > Room)
            return ERROR_MORE_DATA;
        if (Needed > 0)
            std::memcpy(Data, Bytes.data(), Needed);
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

std::vector<std::string> SplitCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> Args;
    size_t I = 0;
    const size_t N = CommandLine.size();
    auto Blank = [&](size_t At) { return CommandLine[At] == ' ' || CommandLine[At] == '\t'; };
    while (I < N && Blank(I))
        ++I;
    if (I >= N)
        return Args;
    // The program name: quotes group, backslashes are plain.
    std::string Program;
    bool Quoted = false;
    for (; I < N && (Quoted || !Blank(I)); ++I) {
        if (CommandLine[I] == '"')
            Quoted = !Quoted;
        else
            Program.push_back(CommandLine[I]);
    }
    Args.push_back(Program);
    for (;;) {
        while (I < N && Blank(I))
            ++I;
        if (I >= N)
            break;
        std::string Arg;
        bool InQuotes = false;
        while (I < N && (InQuotes || !Blank(I))) {
            size_t Backslashes = 0;
            while (I < N && CommandLine[I] == '\\') {
                ++Backslashes;
                ++I;
            }
            if (I < N && CommandLine[I] == '"') {
                Arg.append(Backslashes / 2, '\\');
                if (Backslashes % 2 == 1) {
                    Arg.push_back('"');
                } else if (InQuotes && I + 1 < N && CommandLine[I + 1] == '"') {
                    Arg.push_back('"');  // "" inside quotes is a literal quote
                    ++I;
                } else {
                    InQuotes = !InQuotes;
                }
                ++I;
            } else {
                Arg.append(Backslashes, '\\');
                if (I < N && (InQuotes || !Blank(I)))
                    Arg.push_back(CommandLine[I++]);
            }
        }
        Args.push_back(Arg);
    }
    return Args;
}

namespace {

// The file execvp would run for Program, found before forking: between fork and exec only
// async-signal-safe calls are allowed. Empty, with Error set, when there is none.
std::string ProgramFile(const std::string& Program, int& Error)
{
    Error = ENOENT;
    if (Program.find('/') != std::string::npos)
        return Program;
    for (const auto& Dir : SplitPaths(Env("PATH", "/usr/bin:/bin"))) {
        const std::string P = Dir + "/" + Program;
        struct stat St {};
        if (::stat(P.c_str(), &St) != 0)
            continue;
        if (S_ISREG(St.st_mode) && ::access(P.c_str(), X_OK) == 0)
            return P;
        Error = EACCES;
    }
    return {};
}

uint32_t ErrorCode(int Error)
{
    switch (Error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    case EACCES: return 5;  // ERROR_ACCESS_DENIED
    default: return 0;      // out of resources
    }
}

}  // namespace

uint32_t WinExec(const std::string& CommandLine, [[maybe_unused]] uint32_t ShowCmd)
{
    // Window placement belongs to the desktop here; the show command has nothing to steer.
    auto Args = SplitCommandLine(CommandLine);
    if (Args.empty() || Args[0].empty())
        return ERROR_FILE_NOT_FOUND;
    int Error = 0;
    const std::string Program = ProgramFile(Args[0], Error);
    if (Program.empty())
        return ErrorCode(Error);
    std::vector<char*> Argv;
    for (auto& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);

    // The program is started by a child that ends at once, so it is never ours to reap: the
    // child is waited for here, and tells through the pipe why an exec failed.
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return 0;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        const pid_t Grandchild = ::fork();
        if (Grandchild == 0) {
            ::setsid();  // the browser outlives us
            const int Null = ::open("/dev/null", O_RDONLY);
            if (Null >= 0)
                ::dup2(Null, STDIN_FILENO);
            ::execve(Program.c_str(), Argv.data(), environ);
        }
        if (Grandchild <= 0) {  // the exec, or the fork, failed
            const int Failed = errno;
            [[maybe_unused]] const ssize_t W = ::write(Pipe[1], &Failed, sizeof Failed);
        }
        ::_exit(0);
    }
    ::close(Pipe[1]);
    if (Child < 0) {
        ::close(Pipe[0]);
        return 0;
    }
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    // Closed without a word once the program runs (close-on-exec), or the reason it does not.
    int Failed = 0;
    ssize_t N;
    while ((N = ::read(Pipe[0], &Failed, sizeof Failed)) < 0 && errno == EINTR) {
    }
    ::close(Pipe[0]);
    if (N == static_cast<ssize_t>(sizeof Failed))
        return ErrorCode(Failed);
    return 33;
}
