// The association's open command: the splitter takes anything, and the address given to any
// command reaches the program whole, at the end of its last argument.
#include "desktop/Shell.h"
#include "tests/fuzz/FuzzInput.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Command(reinterpret_cast<const char*>(Data), Size);
    const auto Split = SplitCommandLine(Command);
    // Quotes only group in the program name; none is left in it.
    Check(Split.empty() || Split[0].find('"') == std::string::npos, "a quote left in the program name");

    // An address as LaunchUrl passes them: no blanks, quotes or backslashes.
    const std::string Url = "file:///usr/share/doc/p?a=%1&b=%25";
    const auto Started = SplitCommandLine(CommandWithUrl(Command, Url));
    Check(!Started.empty() && Started.back().ends_with(Url), "the address did not reach the program whole");
    return 0;
}
