#include "Password.h"

#include "AuxFuncs.h"
#include "Classes.h"
#include "SysUtils.h"

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

std::string ReadPasswordFile(const std::string& Path)
{
    TFileStream File(Path, fmOpenRead);
    std::string Content;
    char Buffer[4096];
    for (;;) {
        const int32_t N = File.Read(Buffer, sizeof Buffer);
        Content.append(Buffer, static_cast<size_t>(N));
        if (N < static_cast<int32_t>(sizeof Buffer) || Content.find('\n') != std::string::npos)
            break;
    }
    SecureZero(Buffer, sizeof Buffer);
    const auto End = Content.find('\n');
    std::string Password = Content.substr(0, End);
    if (End != std::string::npos && !Password.empty() && Password.back() == '\r')
        Password.pop_back();
    SecureClear(Content);
    return Password;
}

namespace {

struct termios SavedTerminal;
volatile sig_atomic_t EchoIsOff = 0;

void RestoreEchoAndDie(int Signal)
{
    if (EchoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}

}  // namespace

bool PromptPassword(const char* Prompt, std::string& Password)
{
    if (::tcgetattr(STDIN_FILENO, &SavedTerminal) != 0)
        return false;
    struct termios Quiet = SavedTerminal;
    Quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    Quiet.c_lflag |= ECHONL;
    // A signal while echo is off must not leave the terminal silent.
    for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
        ::signal(Signal, RestoreEchoAndDie);
    EchoIsOff = 1;
    // Echo goes off before the prompt shows, and nothing typed ahead is thrown away.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &Quiet);
    std::fputs(Prompt, stderr);
    std::fflush(stderr);

    SecureClear(Password);
    Password.reserve(256);
    bool Complete = false;
    char C;
    while (::read(STDIN_FILENO, &C, 1) == 1) {
        if (C == '\n') {
            Complete = true;
            break;
        }
        Password.push_back(C);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    EchoIsOff = 0;
    for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
        ::signal(Signal, SIG_DFL);
    if (!Password.empty() && Password.back() == '\r')
        Password.pop_back();
    return Complete;
}

size_t CharacterCount(const std::string& Text)
{
    size_t Count = 0;
    for (unsigned char C : Text)
        if ((C & 0xC0) != 0x80)
            ++Count;
    return Count;
}
