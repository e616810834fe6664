#include "cli/Messages.h"

#include <cstdio>
#include <cstring>

void Say(const std::string& Text) { std::fprintf(stderr, "veltrane-cli: %s\n", Text.c_str()); }

int UsageError(const std::string& Text)
{
    Say(Text);
    std::fputs("Try 'veltrane-cli --help'.\n", stderr);
    return ExitUsage;
}

std::string TargetExists(const std::string& Target) { return Target + " exists; use --force to replace it"; }

std::string TargetIsSource(const std::string& Target) { return Target + " is the source file"; }

std::string HardLinkWarning(const std::string& Target)
{
    return "warning: " + Target + " has other hard links; it is replaced by a new file, and they keep the old contents";
}

std::string FragmentWarning(const std::string& Source, int32_t Bytes)
{
    return "warning: the last " + std::to_string(Bytes) + " bytes of " + Source +
           " do not make a whole block and were left out (the input may be truncated, or not a .vlq file)";
}

std::string ScrambledWarning(const std::string& Target)
{
    return "warning: " + (Target.empty() ? std::string("the result") : Target) +
           " looks scrambled, like no known kind of file: was the password right?";
}

std::string WithReason(const std::string& Text, int Error)
{
    return Error == 0 ? Text : Text + ": " + std::strerror(Error);
}
