#include "cli/Messages.h"
#include "platform/Translate.h"

#include <cstdio>
#include <cstring>

void Say(const std::string& Text) { std::fprintf(stderr, "veltrane-cli: %s\n", Text.c_str()); }

int UsageError(const std::string& Text)
{
    Say(Text);
    std::fprintf(stderr, "%s\n", Tr("Try 'veltrane-cli --help'."));
    return ExitUsage;
}

std::string TargetExists(const std::string& Target) { return Tr("%1 exists; use --force to replace it", {Target}); }

std::string TargetIsSource(const std::string& Target) { return Tr("%1 is the source file", {Target}); }

std::string HardLinkWarning(const std::string& Target)
{
    return Tr("warning: %1 has other hard links; it is replaced by a new file, and they keep the old contents", {Target});
}

std::string FragmentWarning(const std::string& Source, int32_t Bytes)
{
    // English says "bytes" for any count, as it always did; other languages take their forms.
    return TrCount("warning: the last %1 bytes of %2 do not make a whole block and were left out (the input may be "
                   "truncated, or not a .vlq file)",
                   "warning: the last %1 bytes of %2 do not make a whole block and were left out (the input may be "
                   "truncated, or not a .vlq file)",
                   static_cast<uint64_t>(Bytes), {std::to_string(Bytes), Source});
}

std::string ScrambledWarning(const std::string& Target)
{
    return Target.empty() ? std::string(Tr("warning: the result looks scrambled, like no known kind of file: was the "
                                           "password right?"))
                          : Tr("warning: %1 looks scrambled, like no known kind of file: was the password right?",
                               {Target});
}

std::string WithReason(const std::string& Text, int Error)
{
    return Error == 0 ? Text : Text + ": " + std::strerror(Error);
}
