#include "desktop/Shell.h"

#include "platform/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

std::string CommandWithUrl(std::string Command, const std::string& Url)
{
    auto P = Command.find("\"%1\"");
    if (P == std::string::npos)
        P = Command.find("%1");
    if (P != std::string::npos)
        Command.resize(P);
    return Command + " " + Url;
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

std::vector<std::string> SplitPaths(const std::string& S)
{
    std::vector<std::string> Out;
    std::stringstream In(S);
    for (std::string Item; std::getline(In, Item, ':');)
        if (!Item.empty())
            Out.push_back(Item);
    return Out;
}

// The file execvp would run for Program, found before forking: between fork and exec only
// async-signal-safe calls are allowed. Empty, with Error set, when there is none.
std::string ProgramFile(const std::string& Program, int& Error)
{
    Error = ENOENT;
    if (Program.find('/') != std::string::npos)
        return Program;
    const char* Path = std::getenv("PATH");
    for (const auto& Dir : SplitPaths(Path && *Path ? Path : "/usr/bin:/bin")) {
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

// WinExec's code for a program that could not be run.
uint32_t ExecErrorCode(int Error)
{
    switch (Error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL: return ERROR_BAD_FORMAT;
    default: return 0;  // out of memory or resources
    }
}

// What the processes between fork and exec tell the starter through their pipe.
enum class TStage : int32_t { Fork, Exec, Exit };
struct TReport {
    TStage Stage;
    int32_t Value;  // errno, or for Exit the wait status
};

// Tell and Exec run in the children, between fork and exec: async-signal-safe calls only.
void Tell(int Fd, TReport Report)
{
    while (::write(Fd, &Report, sizeof Report) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void Exec(const char* Program, char* const* Argv, int Null, int Reports)
{
    ::setsid();  // the program outlives us
    // Our handlers and ignored signals are no business of the program; the mask, blocked
    // since the fork, opens only once the handlers are gone.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    for (int S = 1; S < NSIG; ++S)
        ::sigaction(S, &Default, nullptr);
    sigset_t None;
    ::sigemptyset(&None);
    ::sigprocmask(SIG_SETMASK, &None, nullptr);
    if (::dup2(Null, STDIN_FILENO) >= 0)
        ::execve(Program, Argv, environ);
    Tell(Reports, {TStage::Exec, errno});
    ::_exit(127);
}

// Starts Args[0] from a child that ends at once, so the program is never ours to reap; with
// Watch, a watcher between them waits for it and tells how it ended. Returns the read end of
// the report pipe, which closes once the program runs (without Watch) or has ended (with it);
// -1 with Code set when nothing was started.
int Launch(std::vector<std::string> Args, bool Watch, uint32_t& Code)
{
    int Error = 0;
    const std::string Program = ProgramFile(Args[0], Error);
    Code = ExecErrorCode(Error);
    if (Program.empty())
        return -1;
    std::vector<char*> Argv;
    for (auto& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);

    Code = 0;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return -1;
    TFd Reports(Pipe[0]);
    const TFd Writer(Pipe[1]);
    // Close-on-exec: the program gets it only as its input.
    const TFd Null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (Null.Get() < 0)
        return -1;

    // No handler of ours may run in the children: a signal waits until the program has its own.
    sigset_t All, Old;
    ::sigfillset(&All);
    ::pthread_sigmask(SIG_SETMASK, &All, &Old);
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Reports.Get());
        const pid_t Next = ::fork();
        if (Next == 0) {
            if (!Watch)
                Exec(Program.c_str(), Argv.data(), Null.Get(), Writer.Get());
            const pid_t Started = ::fork();
            if (Started == 0)
                Exec(Program.c_str(), Argv.data(), Null.Get(), Writer.Get());
            int Status = 0;
            if (Started < 0)
                Tell(Writer.Get(), {TStage::Fork, errno});
            else if (::waitpid(Started, &Status, 0) == Started)
                Tell(Writer.Get(), {TStage::Exit, Status});
            ::_exit(0);
        }
        if (Next < 0)
            Tell(Writer.Get(), {TStage::Fork, errno});
        ::_exit(0);
    }
    ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    if (Child < 0)
        return -1;
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    Code = 33;
    return Reports.Release();
}

std::optional<TReport> NextReport(int Fd)
{
    TReport Report{};
    ssize_t N;
    while ((N = ::read(Fd, &Report, sizeof Report)) < 0 && errno == EINTR) {
    }
    if (N == static_cast<ssize_t>(sizeof Report))
        return Report;
    return std::nullopt;
}

}  // namespace

uint32_t WinExec(const std::string& CommandLine, [[maybe_unused]] uint32_t ShowCmd)
{
    // Window placement belongs to the desktop here; the show command has nothing to steer.
    auto Args = SplitCommandLine(CommandLine);
    if (Args.empty() || Args[0].empty())
        return ERROR_FILE_NOT_FOUND;
    uint32_t Code = 0;
    const TFd Reports(Launch(std::move(Args), false, Code));
    if (Reports.Get() < 0)
        return Code;
    // Closed without a word once the program runs, or the reason it does not.
    if (const auto Report = NextReport(Reports.Get()))
        return Report->Stage == TStage::Exec ? ExecErrorCode(Report->Value) : 0;
    return 33;
}

namespace {

const std::string NoBrowser = "No program to open web pages was found (%s)";
const std::string NotOpened = "The web page could not be opened (xdg-open: %s)";

int StartDesktopOpen(const std::string& Url)
{
    uint32_t Code = 0;
    const int Reports = Launch({"xdg-open", Url}, true, Code);
    if (Reports >= 0)
        return Reports;
    if (Code == ERROR_FILE_NOT_FOUND)
        throw Exception(Format(NoBrowser, "xdg-open is not installed"));
    throw Exception(Format(NotOpened, "it could not be started"));
}

}  // namespace

TDesktopOpen::TDesktopOpen(const std::string& Url) : FReports(StartDesktopOpen(Url)) {}

void TDesktopOpen::Finish()
{
    // The watcher's last word; a failed exec or fork comes before it.
    std::optional<TReport> Last, Failed;
    while (const auto Report = NextReport(FReports.Get())) {
        Last = Report;
        if (Report->Stage != TStage::Exit && !Failed)
            Failed = Report;
    }
    if (Failed && Failed->Stage == TStage::Exec && Failed->Value == ENOENT)
        throw Exception(Format(NoBrowser, "xdg-open is not installed"));
    if (Failed)
        throw Exception(Format(NotOpened, std::strerror(Failed->Value)));
    if (!Last)
        throw Exception(Format(NotOpened, "its end was not seen"));
    const int Status = Last->Value;
    // 3: "A required tool could not be found", xdg-open's word for finding no browser.
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 3)
        throw Exception(Format(NoBrowser, "xdg-open found none"));
    if (WIFEXITED(Status) && WEXITSTATUS(Status) != 0)
        throw Exception(Format(NotOpened, "exit status " + std::to_string(WEXITSTATUS(Status))));
    if (WIFSIGNALED(Status))
        throw Exception(Format(NotOpened, "killed by signal " + std::to_string(WTERMSIG(Status))));
}
