// Command lines: the splitter takes anything; an argument list quoted and split again is the
// same list; and a desktop entry's Exec line, made into an open command, cut at its placeholder,
// given the address and split, is the argument list the entry runs.
#include "desktop/Shell.h"
#include "tests/fuzz/FuzzInput.h"

#include <string>
#include <vector>

namespace {

using TArgv = std::vector<std::string>;

bool Contains(const std::string& S, char C) { return S.find(C) != std::string::npos; }

// What SplitCommandLine gives back for Argv quoted: a program name with '"' runs through env.
TArgv AsStarted(TArgv Argv)
{
    if (!Argv.empty() && Contains(Argv[0], '"'))
        Argv.insert(Argv.begin(), {"env", "--"});
    return Argv;
}

void RoundTrip(const TArgv& Argv)
{
    const auto Line = QuoteCommandLine(Argv);
    if (!Line) {
        Check(!Argv.empty() && Contains(Argv[0], '"') && Contains(Argv[0], '='), "a list refused for no reason");
        return;
    }
    Check(Line->find("\"%1\"") == std::string::npos, "a quoted %1 that is no placeholder");
    Check(SplitCommandLine(*Line) == AsStarted(Argv), "quoted and split again, the list changed");
}

void ExecLine(const std::string& Exec, const TDesktopEntry& Entry)
{
    // Two addresses tell the address's arguments from the others.
    const std::string Urls[] = {"https://a.example/%1?q=\"x\"", "file:///b%u"};
    const TArgv A = ExecArguments(Exec, Urls[0], Entry);
    const TArgv B = ExecArguments(Exec, Urls[1], Entry);
    const std::string Command = DesktopExecCommand(Exec, Entry);
    if (Command.empty()) {
        // Refused only when the address is not one last argument after a program, or the
        // program name cannot be carried.
        const bool AddressLast = A.size() >= 2 && A.size() == B.size() && A.back() == Urls[0] &&
                                 B.back() == Urls[1] && TArgv(A.begin(), A.end() - 1) == TArgv(B.begin(), B.end() - 1);
        Check(!AddressLast || (Contains(A[0], '"') && Contains(A[0], '=')), "an Exec line refused for no reason");
        return;
    }
    // LaunchUrl appends the address unquoted: only addresses without blanks, quotes and
    // backslashes pass through it whole, as the maker's page does.
    const std::string Url = "https://veltrane.example/p?a=%1&b=%25";
    Check(SplitCommandLine(CommandWithUrl(Command, Url)) == AsStarted(ExecArguments(Exec, Url, Entry)),
          "an Exec line did not reach the program as the entry says");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Whole(reinterpret_cast<const char*>(Data), Size);
    const TArgv Split = SplitCommandLine(Whole);
    // What the splitter gives has no quote in its program name, so it quotes back directly.
    if (const auto Again = QuoteCommandLine(Split))
        Check(SplitCommandLine(*Again) == Split, "split, quoted and split again, the list changed");
    else
        Check(false, "a split list cannot be quoted");

    // The input as NUL-separated arguments.
    TArgv Argv;
    TFuzzInput In(Data, Size);
    while (!In.Empty())
        Argv.push_back(In.Until('\0'));
    RoundTrip(Argv);

    // The input as an Exec line, then the entry's icon, name and location.
    TFuzzInput Entry(Data, Size);
    const std::string Exec = Entry.Until('\0');
    const std::string Icon = Entry.Until('\0');
    const std::string Name = Entry.Until('\0');
    ExecLine(Exec, TDesktopEntry{Icon, Name, Entry.Until('\0')});
    return 0;
}
