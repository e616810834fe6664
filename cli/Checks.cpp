#include "cli/Checks.h"

#include "cli/Messages.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

std::optional<int> CheckFiles(const TArguments& Args)
{
    struct stat Source {}, Target {};
    const bool SourceIsFile = Args.Source != "-";
    if (SourceIsFile) {
        int Error = 0;
        if (::stat(Args.Source.c_str(), &Source) != 0 || ::access(Args.Source.c_str(), R_OK) != 0)
            Error = errno;
        else if (S_ISDIR(Source.st_mode))
            Error = EISDIR;
        if (Error != 0) {
            Say(WithReason(Format(Msg::FOpenError, Args.Source), Error));
            return ExitFailed;
        }
    }
    if (Args.Target == "-") {
        // Appending to the file that is read would never end (cat refuses it too).
        struct stat Out {}, In {};
        if (::fstat(STDOUT_FILENO, &Out) != 0 || !S_ISREG(Out.st_mode))
            return std::nullopt;
        const bool Same = SourceIsFile ? Source.st_dev == Out.st_dev && Source.st_ino == Out.st_ino
                                       : ::fstat(STDIN_FILENO, &In) == 0 && In.st_dev == Out.st_dev && In.st_ino == Out.st_ino;
        if (Same) {
            Say("standard output is the source file");
            return ExitFailed;
        }
        return std::nullopt;
    }
    if (::stat(Args.Target.c_str(), &Target) != 0)
        return std::nullopt;
    if (SourceIsFile && Source.st_dev == Target.st_dev && Source.st_ino == Target.st_ino) {
        Say(TargetIsSource(Args.Target));
        return ExitFailed;
    }
    if (S_ISREG(Target.st_mode) && !Args.Force) {
        Say(TargetExists(Args.Target));
        return ExitFailed;
    }
    if (S_ISREG(Target.st_mode) && Target.st_nlink > 1 && !Args.Quiet)
        Say(HardLinkWarning(Args.Target));
    return std::nullopt;
}
