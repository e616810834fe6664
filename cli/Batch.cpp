#include "cli/Batch.h"
#include "platform/Translate.h"

#include "cli/Magic.h"
#include "cli/Messages.h"
#include "cli/ProgressLine.h"
#include "jobs/FileJobs.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TResult = TRunOutcome::TResult;

std::string Collision(const std::string& Target, const std::string& First, const std::string& Second)
{
    return Tr("%1 would be made from both %2 and %3; %3 is left out", {Target, First, Second});
}

// The line that says a file that is not read is skipped, by what it is.
std::string SpecialSkipped(const std::string& Source, mode_t Mode)
{
    if (S_ISFIFO(Mode))
        return Tr("%1 is a FIFO; skipped", {Source});
    if (S_ISSOCK(Mode))
        return Tr("%1 is a socket; skipped", {Source});
    return Tr("%1 is a device; skipped", {Source});
}

// Why an item of a run of many is not written (or, for a skipped one, the line saying so).
std::string Why(const TArguments& Args, const TRunItem& Item, const TRunOutcome& Out)
{
    const std::string& S = Item.Source;
    const std::string& T = Item.Target;
    switch (Out.Why) {
    case TRefusal::Folder:
        return Tr("%1 is a folder; use -r", {S});
    case TRefusal::NoVlqEnding:
        if (Out.Result == TRunOutcome::TResult::Skipped)
            return Tr("%1 does not end in .vlq or .age; skipped", {S});
        return Tr("%1 does not end in .vlq or .age; give SOURCE TARGET to name its output", {S});
    case TRefusal::CannotOpen:
        return WithReason(Format(Msg::FOpenError, S), Out.Error);
    case TRefusal::CannotOpenFolder:
        return WithReason(Tr("Cannot open folder %1", {S}), Out.Error);
    case TRefusal::CannotList:
        return WithReason(Tr("Cannot read folder %1", {S}), Out.Error);
    case TRefusal::TargetIsSource:
        return TargetIsSource(T);
    case TRefusal::TargetExists:
        return TargetExists(T);
    case TRefusal::SameTarget:
    case TRefusal::CaseCollision:
        return Collision(T, Out.Other, S);
    case TRefusal::IntoItself:
        return Args.Encrypt ? Tr("cannot encrypt a folder, %1, into itself, %2", {S, T})
                            : Tr("cannot decrypt a folder, %1, into itself, %2", {S, T});
    case TRefusal::FolderOverFile:
        return Tr("cannot make folder %1 from %2: %1 exists and is not a folder", {T, S});
    case TRefusal::CannotMakeFolder:
        return WithReason(Tr("Cannot create folder %1", {T}), Out.Error);
    case TRefusal::Link:
        return Tr("%1 is a symbolic link; skipped", {S});
    case TRefusal::Special:
        return SpecialSkipped(S, Item.Mode);
    case TRefusal::UserSkipped:
    case TRefusal::None:
        break;
    }
    return S;
}

// A failed job's message and reason, and what may be done about it.
std::string FailureText(const TRunOutcome& Out)
{
    const std::string Text = WithReason(Out.Message, Out.Error);
    return Out.LooksScrambled ? Tr("%1; --force upgrades it anyway", {Text}) : Text;
}

// A failed job's line: it names the file, or gets its name in front.
std::string Failure(const TRunItem& Item, const TRunOutcome& Out)
{
    if (Out.Terminal)
        return Item.Target + ": " + Out.Message;
    if (Out.Why == TRefusal::TargetExists)
        return TargetExists(Item.Target);
    if (Out.Why == TRefusal::TargetIsSource)
        return TargetIsSource(Item.Target);
    const std::string Text = FailureText(Out);
    return Out.NamesFile ? Text : Item.Source + ": " + Text;
}

std::string SourceOf(const TRunItem& Item) { return Item.Source == "-" ? std::string(Tr("standard input")) : Item.Source; }

TRunOptions OptionsOf(const TArguments& Args, const TAgeSetup& Age)
{
    TRunOptions Options;
    if (Age.Encryption)
        Options.Age = &*Age.Encryption;
    for (const auto& Id : Age.Identities)
        Options.AgeIdentities.push_back(Id.get());
    Options.NoPassword = Age.NoPassword;
    if (Age.Upgrade)
        Options.Upgrade = &*Age.Upgrade;
    Options.Jobs = Args.Jobs;
    Options.CheckScrambled = !Args.Encrypt && !Args.Upgrade && !Args.Quiet;
    // A handle of its own for each look (jobs run side by side); only a strong identification
    // silences the hint, as libmagic names some random bytes too.
    Options.Describe = StrongMagicDescription;
    Options.InputHandle = STDIN_FILENO;
    Options.OutputHandle = STDOUT_FILENO;
    return Options;
}

}  // namespace

TRunRequest RequestOf(const TArguments& Args)
{
    TRunRequest R;
    if (Args.Many) {
        R.Sources = Args.Sources;
        R.Target = Args.Directory;
        R.Placement = TPlacement::Into;
    } else {
        R.Sources = {Args.Source};
        R.Target = Args.Target;
        R.Placement = TPlacement::As;
    }
    R.Direction = Args.Encrypt ? TRunDirection::Encrypt : TRunDirection::Decrypt;
    if (Args.Upgrade) {
        R.Upgrade = true;
        R.Placement = Args.Directory.empty() ? TPlacement::Beside : TPlacement::Into;
    }
    R.Recursive = Args.Recursive;
    // Decrypting takes NAME.age beside NAME.vlq; encrypting makes NAME.age with --age.
    R.Age = Args.Age;
    R.TakesAge = !Args.Encrypt && !Args.Upgrade;
    R.Replace = Args.Force ? TReplacePolicy::Always : TReplacePolicy::Never;
    return R;
}

bool IsSingleJob(const TArguments& Args, const TRunPlan& Plan)
{
    return !Args.Many && Plan.size() == 1 && Plan.front().TopLevel;
}

std::optional<int> CheckSingleJob(const TArguments& Args, const TRunItem& Item)
{
    if (Item.Kind == TRunItem::TKind::Refused) {
        switch (Item.Why) {
        case TRefusal::Folder:  // as one file names it: the folder cannot be opened as a file
            Say(WithReason(Format(Msg::FOpenError, Item.Source), EISDIR));
            break;
        case TRefusal::TargetIsSource:
            Say(Item.Target == "-" ? std::string(Tr("standard output is the source file")) : TargetIsSource(Item.Target));
            break;
        default:
            Say(Why(Args, Item, PlannedOutcome(Item)));
        }
        return ExitFailed;
    }
    if (Item.TargetLinked && Item.Replace && !Args.Quiet)
        Say(HardLinkWarning(Item.Target));
    return std::nullopt;
}

int RunSingleJob(const TArguments& Args, const TRunItem& Item, const std::string& Password, const TAgeSetup& Age)
{
    const bool OnTerminal = ::isatty(STDERR_FILENO) == 1 && !Args.Quiet;
    TProgressLine Progress(OnTerminal);
    TRunOptions Options = OptionsOf(Args, Age);
    Options.OnBytes = std::ref(Progress);
    const TRunOutcome Out = RunOne(Item, Password, Options);
    if (Out.Result != TResult::Written) {
        Progress.Clear();
        if (Out.Terminal)
            return UsageError(Out.Message);
        if (Out.Error == EPIPE)
            return ExitBrokenPipe;  // the reader went away: end as a filter does, quietly
        if (Out.Why == TRefusal::TargetExists)
            Say(TargetExists(Args.Target));  // it appeared meanwhile
        else if (Out.Why == TRefusal::TargetIsSource)
            Say(TargetIsSource(Args.Target));
        else
            Say(FailureText(Out));
        return ExitFailed;
    }
    Progress.Finish();
    if (Out.Fragment > 0 && !Args.Quiet)
        Say(FragmentWarning(SourceOf(Item), Out.Fragment));
    if (Out.LooksScrambled)
        Say(ScrambledWarning(""));
    if (OnTerminal)
        std::fprintf(stderr, "%s\n", Tr(Args.Encrypt ? EncryptionFinished : DecryptionFinished));
    return 0;
}

int RunMany(const TArguments& Args, const TRunPlan& Plan, const std::string& Password, const TAgeSetup& Age)
{
    const bool OnTerminal = ::isatty(STDERR_FILENO) == 1 && !Args.Quiet;
    TProgressLine Progress(OnTerminal);
    TRunReport Report;
    Report.OnItem = [&](const TRunItem& Item, const TRunOutcome& Out) {
        std::vector<std::string> Lines;
        if (Item.TargetLinked && Item.Replace && !Args.Quiet && Out.Result != TResult::NotRun)
            Lines.push_back(HardLinkWarning(Item.Target));
        switch (Out.Result) {
        case TResult::Refused:
            Lines.push_back(Why(Args, Item, Out));
            break;
        case TResult::Skipped:
            if (!Args.Quiet)
                Lines.push_back(Why(Args, Item, Out));
            break;
        case TResult::Failed:
            Lines.push_back(Failure(Item, Out));
            break;
        case TResult::Written:
            if (Out.Fragment > 0 && !Args.Quiet)
                Lines.push_back(FragmentWarning(Item.Source, Out.Fragment));
            if (Out.LooksScrambled)
                Lines.push_back(ScrambledWarning(Item.Target));
            break;
        default:
            break;
        }
        if (!Lines.empty())
            Progress.Clear();
        for (const auto& L : Lines)
            Say(L);
    };
    Report.OnTally = [&Progress](const TRunTally& T) {
        Progress.Files(T.FilesDone, T.Files);
        Progress(T.BytesDone, T.TotalBytes);
    };
    const TRunSummary Summary = RunPlan(Plan, Password, OptionsOf(Args, Age), Report);
    Progress.Finish();
    if (Summary.Unsynced)
        Say(WithReason(Tr("the files written in %1 could not be synced, so they may not survive a crash", {Summary.Unsynced->Folder}),
                       Summary.Unsynced->Error));
    if (!Args.Quiet) {
        const std::string Written = std::to_string(Summary.Written);
        std::string Line = Args.Upgrade   ? TrCount("%1 file upgraded", "%1 files upgraded", Summary.Written, {Written})
                           : Args.Encrypt ? TrCount("%1 file encrypted", "%1 files encrypted", Summary.Written, {Written})
                                          : TrCount("%1 file decrypted", "%1 files decrypted", Summary.Written, {Written});
        if (Summary.Failed > 0)
            Line = TrCount("%1, %2 failed", "%1, %2 failed", Summary.Failed, {Line, std::to_string(Summary.Failed)});
        std::fprintf(stderr, "%s\n", Line.c_str());
    }
    return Summary.Failed > 0 || Summary.Unsynced ? ExitFailed : 0;
}
