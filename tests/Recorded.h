// Scripts the tests start in place of a browser, and what they leave behind: a script writes
// what it saw to a file, then the same name with ".done", so a test knows it has finished.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// Writes an executable shell script.
inline void WriteScript(const std::string& Path, const std::string& Body)
{
    std::ofstream(Path) << "#!/bin/sh\n" << Body;
    std::filesystem::permissions(Path, std::filesystem::perms(0755));
}

// A script body that writes its arguments to Record, one a line.
inline std::string RecordArguments(const std::string& Record)
{
    return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + Record + "'\n: > '" + Record + ".done'\n";
}

// What the script wrote to Record once it is done (empty when it has not finished within five
// seconds); both files are removed for the next run.
inline std::string Recorded(const std::string& Record)
{
    const std::string Done = Record + ".done";
    for (int I = 0; I < 250 && !std::filesystem::exists(Done); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream In(Record);
    std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    std::filesystem::remove(Record);
    std::filesystem::remove(Done);
    return Text;
}
