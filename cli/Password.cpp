#include "cli/Password.h"
#include "platform/Translate.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Wipe.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TSecret::TSecret() { FText.reserve(Capacity); }

TSecret::~TSecret() { SecureClear(FText); }

bool TSecret::Append(const char* At, size_t Count)
{
    if (Count > Capacity - FText.size())
        return false;
    FText.append(At, Count);  // within the reserved storage: no copy is left behind
    return true;
}

void TSecret::Clear() { SecureZero(FText.data(), FText.size()), FText.clear(); }

void ReadFirstLine(const std::function<int32_t(char*, int32_t)>& ReadSome, TSecret& Password)
{
    Password.Clear();
    std::array<char, 4096> Chunk;
    struct TWipe {
        std::array<char, 4096>& C;
        ~TWipe() { SecureZero(C.data(), C.size()); }
    } Wipe{Chunk};
    auto Take = [&](const char* At, size_t Count) {
        if (!Password.Append(At, Count)) {
            Password.Clear();
            throw EPasswordTooLong(Tr(PasswordLineTooLong));
        }
    };
    bool PendingCr = false;  // a chunk ended in '\r': part of the line unless '\n' follows
    for (;;) {
        const int32_t N = ReadSome(Chunk.data(), static_cast<int32_t>(Chunk.size()));
        if (N <= 0) {
            if (PendingCr)
                Take("\r", 1);
            return;  // no line end: all of it is the line
        }
        const auto* End = static_cast<const char*>(std::memchr(Chunk.data(), '\n', static_cast<size_t>(N)));
        size_t Count = End ? static_cast<size_t>(End - Chunk.data()) : static_cast<size_t>(N);
        if (PendingCr && !(End && Count == 0))
            Take("\r", 1);
        PendingCr = Count > 0 && Chunk[Count - 1] == '\r';
        Take(Chunk.data(), Count - (PendingCr ? 1 : 0));
        if (End)
            return;  // a '\r' before the '\n' belongs to the line end
    }
}

void ReadPasswordFile(const std::string& Path, TSecret& Password)
{
    TFileStream File(Path, fmOpenRead);
    // One read at a time, never waiting to fill a chunk: a pipe may hold just the line.
    ReadFirstLine(
        [&File](char* Buffer, int32_t Count) -> int32_t {
            for (;;) {
                const ssize_t N = ::read(File.Handle(), Buffer, static_cast<size_t>(Count));
                if (N >= 0)
                    return static_cast<int32_t>(N);
                if (errno != EINTR)
                    throw EReadError(Msg::ReadError, errno);
            }
        },
        Password);
}

// ---------------------------------------------------------------------------------------------

TTerminal::TTerminal() : FFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

TTerminal::~TTerminal()
{
    if (FFd >= 0)
        ::close(FFd);
}

void TTerminal::Say(const std::string& Text)
{
    THandleStream(FFd).Write(Text.data(), static_cast<int32_t>(Text.size()));  // a prompt: best effort
}

namespace {

// The prompt's terminal state, shared with the signal handler.
int TerminalFd = -1;
struct termios Saved;
volatile sig_atomic_t Quiet = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int StoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
struct sigaction Previous[NSIG];

// Echo off, and the line read key by key: the line discipline would cut it at 4095 bytes.
bool TurnQuiet()
{
    struct termios Raw = Saved;
    Raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    // tcsetattr succeeds when any part of the change was made: check what took.
    struct termios Now {};
    return ::tcsetattr(TerminalFd, TCSANOW, &Raw) == 0 && ::tcgetattr(TerminalFd, &Now) == 0 &&
           (Now.c_lflag & (ECHO | ICANON)) == 0;
}

// Only in the foreground: a prompt continued in the background leaves the terminal alone.
void QuietAgain()
{
    struct termios Now {};
    if (!Quiet || ::tcgetpgrp(TerminalFd) != ::getpgrp() || ::tcgetattr(TerminalFd, &Now) != 0)
        return;
    if ((Now.c_lflag & (ECHO | ICANON)) != 0)
        Saved = Now;
    TurnQuiet();
}

extern "C" void OnPromptSignal(int Signal)
{
    const int SavedErrno = errno;
    if (Quiet)
        ::tcsetattr(TerminalFd, TCSANOW, &Saved);  // never leave the terminal silent
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    struct sigaction Ours {};
    ::sigaction(Signal, &Default, &Ours);
    sigset_t Unblock;
    sigemptyset(&Unblock);
    sigaddset(&Unblock, Signal);
    ::sigprocmask(SIG_UNBLOCK, &Unblock, nullptr);
    ::raise(Signal);  // stops here (Ctrl-Z), or ends the program
    ::sigaction(Signal, &Ours, nullptr);
    QuietAgain();  // continued (fg): SIGCONT has done it already, unless it came first
    errno = SavedErrno;
}

// Continued after any stop, SIGSTOP included, which cannot be caught: the shell gave the
// terminal back with echo on, so echo goes off again before anything more is typed. Settings
// changed meanwhile (stty) are what the terminal is left with at the end.
extern "C" void OnContinue(int)
{
    const int SavedErrno = errno;
    QuietAgain();
    errno = SavedErrno;
}

void InstallPromptHandlers()
{
    struct sigaction Action {};
    Action.sa_handler = OnPromptSignal;
    sigemptyset(&Action.sa_mask);
    for (int S : EndingSignals)
        sigaddset(&Action.sa_mask, S);
    for (int S : StoppingSignals)
        sigaddset(&Action.sa_mask, S);
    Action.sa_flags = SA_RESTART;
    for (int S : EndingSignals)
        ::sigaction(S, &Action, &Previous[S]);
    for (int S : StoppingSignals)
        ::sigaction(S, &Action, &Previous[S]);
    Action.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &Action, &Previous[SIGCONT]);
}

void RestoreHandlers()
{
    for (int S : EndingSignals)
        ::sigaction(S, &Previous[S], nullptr);
    for (int S : StoppingSignals)
        ::sigaction(S, &Previous[S], nullptr);
    ::sigaction(SIGCONT, &Previous[SIGCONT], nullptr);
}

// Removes the last character of a UTF-8 text.
void EraseCharacter(TSecret& Text)
{
    while (!Text.Text().empty()) {
        const auto Last = static_cast<unsigned char>(Text.Text().back());
        Text.PopBack();
        if ((Last & 0xC0) != 0x80)
            return;
    }
}

}  // namespace

TPrompt PromptPassword(TTerminal& Terminal, const char* Prompt, TSecret& Password)
{
    Password.Clear();
    TerminalFd = Terminal.Handle();
    if (TerminalFd < 0 || ::tcgetattr(TerminalFd, &Saved) != 0)
        throw Exception(Tr("cannot use the terminal for the password"));
    InstallPromptHandlers();
    Quiet = 1;
    // Echo goes off before the prompt shows, and nothing typed ahead is thrown away.
    if (!TurnQuiet()) {
        ::tcsetattr(TerminalFd, TCSANOW, &Saved);
        Quiet = 0;
        RestoreHandlers();
        throw Exception(Tr("cannot turn off echo on the terminal"));
    }
    Terminal.Say(Prompt);

    TPrompt Result = TPrompt::Ended;
    bool Fits = true;
    char C = 0;
    for (;;) {
        const ssize_t N = ::read(TerminalFd, &C, 1);
        if (N < 0 && errno == EINTR)
            continue;
        if (N != 1)
            break;
        const auto Is = [Key = static_cast<cc_t>(C)](int Index) {
            return Saved.c_cc[Index] != _POSIX_VDISABLE && Key == Saved.c_cc[Index];
        };
        if (C == '\n' || C == '\r' || (Is(VEOF) && !Password.Text().empty())) {
            Result = TPrompt::Typed;
            break;
        }
        if (Is(VEOF))
            break;  // Ctrl-D on an empty line: nothing typed
        if (Is(VERASE) || C == '\b')
            EraseCharacter(Password);
        else if (Is(VKILL))
            Password.Clear();
        else if (Is(VWERASE)) {
            while (!Password.Text().empty() && Password.Text().back() == ' ')
                Password.PopBack();
            while (!Password.Text().empty() && Password.Text().back() != ' ')
                Password.PopBack();
        } else
            Fits = Fits && Password.Append(&C, 1);
    }
    SecureZero(&C, sizeof C);
    ::tcsetattr(TerminalFd, TCSANOW, &Saved);
    Quiet = 0;
    RestoreHandlers();
    Terminal.Say("\n");  // the line end that echo did not show
    if (!Fits) {
        Password.Clear();
        throw EPasswordTooLong(Tr("the password is longer than 64 KiB"));
    }
    return Result;
}

size_t CharacterCount(const std::string& Text)
{
    size_t Count = 0;
    for (unsigned char C : Text)
        if ((C & 0xC0) != 0x80)
            ++Count;
    return Count;
}
