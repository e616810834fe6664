#include "jobs/Run.h"

#include "jobs/FileKind.h"
#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::string Join(const std::string& Folder, const std::string& Name)
{
    return !Folder.empty() && Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// The last part of Path, as basename gives it ("a/b/" is "b").
std::string BaseName(const std::string& Path)
{
    const size_t End = Path.find_last_not_of('/');
    if (End == std::string::npos)
        return Path.empty() ? Path : "/";
    const size_t Slash = Path.rfind('/', End);
    const size_t From = Slash == std::string::npos ? 0 : Slash + 1;
    return Path.substr(From, End - From + 1);
}

// The folder Path is in, as dirname gives it.
std::string DirName(const std::string& Path)
{
    const size_t End = Path.find_last_not_of('/');
    if (End == std::string::npos)
        return Path.empty() ? "." : "/";
    const size_t Slash = Path.rfind('/', End);
    if (Slash == std::string::npos)
        return ".";
    const size_t Keep = Path.find_last_not_of('/', Slash);
    return Keep == std::string::npos ? "/" : Path.substr(0, Keep + 1);
}

// The path with every link, "." and ".." resolved; empty when it does not exist.
std::string Canonical(const std::string& Path)
{
    std::error_code Ec;
    const std::filesystem::path Real = std::filesystem::canonical(Path, Ec);
    return Ec ? std::string() : Real.string();
}

bool Inside(const std::string& Path, const std::string& Folder)
{
    return Path == Folder || Path.rfind(Folder == "/" ? Folder : Folder + "/", 0) == 0;
}

std::string CaseFolded(std::string Path)
{
    std::transform(Path.begin(), Path.end(), Path.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
    return Path;
}

struct TCloseDir {
    void operator()(DIR* D) const { ::closedir(D); }
};

TListing ListNames(const std::string& Folder)
{
    TListing L;
    std::unique_ptr<DIR, TCloseDir> D(::opendir(Folder.c_str()));
    if (!D) {
        L.OpenError = errno;
        return L;
    }
    for (;;) {
        errno = 0;  // readdir's end and its failure differ only in errno
        const dirent* E = ::readdir(D.get());
        if (!E) {
            L.ReadError = errno;
            return L;
        }
        const std::string Name = E->d_name;
        if (Name != "." && Name != "..")
            L.Names.push_back(Name);
    }
}

// Whether Path opens a file that its folder lists under another name only (one that differs in
// case, where case does not count). The listing, unlike a cached lookup, says how it is named.
bool IsOtherName(const std::string& Path)
{
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0)
        return false;
    const TListing L = ListNames(DirName(Path));
    if (L.OpenError != 0 || L.ReadError != 0)
        return false;
    return std::find(L.Names.begin(), L.Names.end(), BaseName(Path)) == L.Names.end();
}

using TIdentity = std::pair<dev_t, ino_t>;

uint64_t HashOf(std::string_view Text) { return std::hash<std::string_view>()(Text); }

}  // namespace

uint32_t TRunPlan::Keep(std::string_view Text)
{
    if (FText.size() + Text.size() > UINT32_MAX)
        throw std::bad_alloc();  // 4 GiB of names
    const auto At = static_cast<uint32_t>(FText.size());
    FText.append(Text);
    return At;
}

std::string TRunPlan::SourceOf(size_t Index) const
{
    const TEntry& E = FEntries[Index];
    const std::string_view Own = Text(E.Source, E.SourceSize);
    return E.SourceInParent ? Join(SourceOf(static_cast<size_t>(E.Parent)), std::string(Own)) : std::string(Own);
}

std::string TRunPlan::OutputName(const std::string& Name, bool Encrypt) const
{
    const std::string Stem = TargetName(Name, Encrypt, Encrypt ? FAge : FTakesAge);
    return FUpgrade && !Stem.empty() ? Stem + ".age" : Stem;  // an upgrade's NAME.vlq becomes NAME.age
}

std::string TRunPlan::TargetOf(size_t Index) const
{
    const TEntry& E = FEntries[Index];
    switch (E.TargetHow) {
    case TTargetHow::None:
        break;
    case TTargetHow::Full:
        return std::string(Text(E.Target, E.TargetSize));
    case TTargetHow::InParent:
    case TTargetHow::InParentRenamed: {
        const std::string Name(Text(E.Source, E.SourceSize));
        return Join(TargetOf(static_cast<size_t>(E.Parent)),
                    E.TargetHow == TTargetHow::InParent ? Name : OutputName(Name, E.Encrypt));
    }
    }
    return {};
}

TRunItem TRunPlan::operator[](size_t Index) const
{
    const TEntry& E = FEntries[Index];
    TRunItem I;
    I.Kind = static_cast<TRunItem::TKind>(E.Kind);
    I.Source = SourceOf(Index);
    I.Target = TargetOf(Index);
    I.Encrypt = E.Encrypt;
    I.Why = static_cast<TRefusal>(E.Why);
    I.Error = E.Error;
    if (const auto O = FOthers.find(Index); O != FOthers.end())
        I.Other = O->second;
    I.Mode = E.Type;
    I.Parent = E.Parent;
    I.Size = E.Size;
    I.TopLevel = E.TopLevel;
    I.TargetExists = E.TargetExists;
    I.TargetLinked = E.TargetLinked;
    I.Replace = E.Replace;
    return I;
}

void TRunPlan::clear()
{
    FEntries.clear();
    FText.clear();
    FOthers.clear();
}

void TRunPlan::Replace(size_t Index) { FEntries[Index].Replace = true; }

void TRunPlan::Skip(size_t Index)
{
    FEntries[Index].Kind = static_cast<uint8_t>(TRunItem::TKind::Skipped);
    FEntries[Index].Why = static_cast<uint8_t>(TRefusal::UserSkipped);
}

class TPlanner {
public:
    using TKind = TRunItem::TKind;
    using TEntry = TRunPlan::TEntry;
    using THow = TRunPlan::TTargetHow;

    explicit TPlanner(const TRunRequest& Request) : R(Request)
    {
        P.FAge = Request.Age;
        P.FTakesAge = Request.TakesAge;
        P.FUpgrade = Request.Upgrade;
    }

    TRunPlan Plan()
    {
        for (const auto& S : R.Sources)
            Operand(S);
        std::sort(Sources.begin(), Sources.end());
        Sources.erase(std::unique(Sources.begin(), Sources.end()), Sources.end());
        Collisions();
        Sources = {};
        CaseMeetings();
        return std::move(P);
    }

private:
    bool EncryptsName(const std::string& Name) const
    {
        return R.Direction == TRunDirection::Encrypt ||
               (R.Direction == TRunDirection::ByName && TargetName(Name, false, R.TakesAge).empty());
    }

    // Source: the whole path, or with Parent a folder item and InParent, the last part.
    TEntry& Add(TKind Kind, std::string_view Source, int64_t Parent, bool Top, bool InParent = false)
    {
        if (P.FEntries.size() >= INT32_MAX)
            throw std::bad_alloc();
        TEntry& E = P.FEntries.emplace_back();
        E.Kind = static_cast<uint8_t>(Kind);
        E.Source = P.Keep(Source);
        E.SourceSize = static_cast<uint32_t>(Source.size());
        E.SourceInParent = InParent;
        E.Parent = static_cast<int32_t>(Parent);
        E.TopLevel = Top;
        E.Encrypt = R.Direction != TRunDirection::Decrypt;
        return E;
    }

    void SetTarget(TEntry& E, std::string_view Target)
    {
        E.TargetHow = THow::Full;
        E.Target = P.Keep(Target);
        E.TargetSize = static_cast<uint32_t>(Target.size());
    }

    int64_t Last() const { return static_cast<int64_t>(P.FEntries.size()) - 1; }

    void Refuse(const std::string& Source, TRefusal Why, int Error, int64_t Parent, bool Top,
                const std::string& Target = {})
    {
        TEntry& E = Add(TKind::Refused, Source, Parent, Top);
        E.Why = static_cast<uint8_t>(Why);
        E.Error = Error;
        if (!Target.empty())
            SetTarget(E, Target);
    }

    void Operand(const std::string& Source)
    {
        struct stat St {};
        if (Source == "-") {  // standard input, for the one source of As
            SetTarget(Add(TKind::File, Source, -1, true), R.Target);
            // It counts only against standard output (... - - < f >> f): a file named as the
            // target is replaced by a new one while the old one is read.
            if (R.Target == "-" && ::fstat(STDIN_FILENO, &St) == 0 && S_ISREG(St.st_mode))
                Sources.push_back({St.st_dev, St.st_ino});
            return;
        }
        if (::stat(Source.c_str(), &St) != 0)
            return Refuse(Source, TRefusal::CannotOpen, errno, -1, true);
        if (S_ISDIR(St.st_mode))
            return OperandFolder(Source);
        Sources.push_back({St.st_dev, St.st_ino});  // named, so never written over, even if refused
        if (::access(Source.c_str(), R_OK) != 0)
            return Refuse(Source, TRefusal::CannotOpen, errno, -1, true);
        const int64_t Size = S_ISREG(St.st_mode) ? St.st_size : -1;
        if (R.Placement == TPlacement::As) {
            TEntry& E = Add(TKind::File, Source, -1, true);
            SetTarget(E, R.Target);
            E.Size = Size;
            E.Encrypt = EncryptsName(BaseName(Source));
            return;
        }
        const std::string Folder = R.Placement == TPlacement::Into ? R.Target : DirName(Source);
        const std::string Name = BaseName(Source);
        const bool Encrypt = EncryptsName(Name);
        const std::string Target = P.OutputName(Name, Encrypt);
        if (Target.empty())
            return Refuse(Source, TRefusal::NoVlqEnding, 0, -1, true);
        TEntry& E = Add(TKind::File, Source, -1, true);
        E.Encrypt = Encrypt;
        SetTarget(E, Join(Folder, Target));
        E.Size = Size;
    }

    void OperandFolder(const std::string& Source)
    {
        // An upgrade's files go beside their sources, in the folders they are in.
        const bool InPlace = R.Placement == TPlacement::Beside && R.Upgrade;
        if (!R.Recursive || (R.Placement == TPlacement::Beside && !InPlace))
            return Refuse(Source, TRefusal::Folder, EISDIR, -1, true);
        if (R.Target == "-")
            return Refuse(Source, TRefusal::CannotOpen, EISDIR, -1, true);
        const std::string Name = SourceName(Source);
        const std::string Target = InPlace ? Source
                                   : R.Placement == TPlacement::As ? R.Target
                                   : Name == "/" ? R.Target
                                                 : Join(R.Target, Name);
        // As cp refuses: a copy inside its own source would copy itself without end.
        const std::string From = Canonical(Source);
        std::error_code Ec;  // the part of the target that does not exist yet is taken as written
        const std::string To = std::filesystem::weakly_canonical(std::filesystem::absolute(Target, Ec), Ec).string();
        if (!InPlace && !From.empty() && !Ec && Inside(To, From))
            return Refuse(Source, TRefusal::IntoItself, 0, -1, true, Target);
        struct stat St {};
        if (::stat(Target.c_str(), &St) == 0 && !S_ISDIR(St.st_mode))
            return Refuse(Source, TRefusal::FolderOverFile, 0, -1, true, Target);
        SetTarget(Add(TKind::Folder, Source, -1, true), Target);
        Tree(Source, Last());
    }

    // The folder item Parent's contents: each item its name in the folder.
    void Tree(const std::string& Folder, int64_t Parent)
    {
        TListing Listing = R.ListFolder ? R.ListFolder(Folder) : ListNames(Folder);
        std::vector<std::string>& Names = Listing.Names;
        // A listing cut short is no complete listing: what it did give still goes, and the run fails.
        if (Listing.OpenError != 0)
            Refuse(Folder, TRefusal::CannotOpenFolder, Listing.OpenError, Parent, false);
        else if (Listing.ReadError != 0)
            Refuse(Folder, TRefusal::CannotList, Listing.ReadError, Parent, false);
        std::sort(Names.begin(), Names.end());  // the same order on every run
        for (auto& Name : Names) {
            const std::string Path = Join(Folder, Name);
            struct stat St {};
            if (::lstat(Path.c_str(), &St) != 0) {
                const int Error = errno;
                TEntry& E = Add(TKind::Refused, Name, Parent, false, true);
                E.Error = Error;
                E.Why = static_cast<uint8_t>(TRefusal::CannotOpen);
            } else if (S_ISDIR(St.st_mode)) {
                Add(TKind::Folder, Name, Parent, false, true).TargetHow = THow::InParent;
                Tree(Path, Last());
            } else if (S_ISREG(St.st_mode)) {
                Sources.push_back({St.st_dev, St.st_ino});
                const bool Encrypt = EncryptsName(Name);
                if (P.OutputName(Name, Encrypt).empty()) {  // other files among the .vlq ones of a tree: left as they are
                    Add(TKind::Skipped, Name, Parent, false, true).Why = static_cast<uint8_t>(TRefusal::NoVlqEnding);
                    continue;
                }
                TEntry& E = Add(TKind::File, Name, Parent, false, true);
                E.Encrypt = Encrypt;
                E.TargetHow = THow::InParentRenamed;
                E.Size = St.st_size;
            } else {
                // Links are not followed and special files not read: either may lead anywhere.
                TEntry& E = Add(TKind::Skipped, Name, Parent, false, true);
                E.Why = static_cast<uint8_t>(S_ISLNK(St.st_mode) ? TRefusal::Link : TRefusal::Special);
                E.Type = static_cast<uint16_t>(St.st_mode & S_IFMT);
                // Not read, but what they lead to is not written over either.
                if (struct stat To {}; ::stat(Path.c_str(), &To) == 0 && !S_ISDIR(To.st_mode))
                    Sources.push_back({To.st_dev, To.st_ino});
            }
            std::string().swap(Name);  // what is kept of it is in the plan
        }
    }

    bool IsFile(const TEntry& E) const { return E.Kind == static_cast<uint8_t>(TKind::File); }

    size_t Files() const
    {
        return static_cast<size_t>(std::count_if(P.FEntries.begin(), P.FEntries.end(), [this](const TEntry& E) { return IsFile(E); }));
    }

    void RefuseFile(TEntry& E, TRefusal Why)
    {
        E.Kind = static_cast<uint8_t>(TKind::Refused);
        E.Why = static_cast<uint8_t>(Why);
        if (Why == TRefusal::SameTarget)  // what it would replace is the first one's
            E.TargetExists = E.TargetLinked = false;
    }

    // Nothing the run reads is written over, no target is made twice, and an existing target
    // is replaced only as the policy says. Targets are told apart by a hash, then by name.
    void Collisions()
    {
        struct stat St {};
        std::vector<std::pair<uint64_t, uint32_t>> ByTarget;  // (hash of the target, item)
        ByTarget.reserve(Files());
        for (size_t Index = 0; Index < P.size(); ++Index) {
            TEntry& E = P.FEntries[Index];
            if (!IsFile(E))
                continue;
            const std::string Target = P.TargetOf(Index);
            const bool Exists = Target == "-" ? ::fstat(STDOUT_FILENO, &St) == 0 && S_ISREG(St.st_mode)
                                              : ::stat(Target.c_str(), &St) == 0;
            if (Exists && std::binary_search(Sources.begin(), Sources.end(), TIdentity{St.st_dev, St.st_ino})) {
                RefuseFile(E, TRefusal::TargetIsSource);
                continue;
            }
            if (Target == "-")
                continue;
            E.TargetExists = Exists && S_ISREG(St.st_mode);
            E.TargetLinked = E.TargetExists && St.st_nlink > 1;
            ByTarget.emplace_back(HashOf(Normal(Target)), static_cast<uint32_t>(Index));
        }
        // The first of each target makes it; the others are refused.
        std::sort(ByTarget.begin(), ByTarget.end());
        for (size_t From = 0; From < ByTarget.size();) {
            size_t To = From + 1;
            while (To < ByTarget.size() && ByTarget[To].first == ByTarget[From].first)
                ++To;
            for (size_t A = From; To - From > 1 && A < To; ++A) {
                const uint32_t First = ByTarget[A].second;
                if (!IsFile(P.FEntries[First]))
                    continue;
                const std::string Key = Normal(P.TargetOf(First));
                for (size_t B = A + 1; B < To; ++B) {
                    TEntry& Other = P.FEntries[ByTarget[B].second];
                    if (IsFile(Other) && Normal(P.TargetOf(ByTarget[B].second)) == Key) {
                        RefuseFile(Other, TRefusal::SameTarget);
                        P.FOthers[ByTarget[B].second] = P.SourceOf(First);
                    }
                }
            }
            From = To;
        }
        for (auto& E : P.FEntries) {
            if (!IsFile(E) || !E.TargetExists)
                continue;
            if (R.Replace == TReplacePolicy::Always)
                E.Replace = true;
            else if (R.Replace == TReplacePolicy::Never)
                RefuseFile(E, TRefusal::TargetExists);
        }
    }

    // Where case does not count, two targets may be one file: the files whose targets differ
    // only in case are marked, for the run to look at as it writes them.
    void CaseMeetings()
    {
        std::vector<std::pair<uint64_t, uint32_t>> Folded;
        Folded.reserve(Files());
        for (size_t Index = 0; Index < P.size(); ++Index)
            if (IsFile(P.FEntries[Index]) && P.FEntries[Index].TargetHow != THow::None)
                if (const std::string T = P.TargetOf(Index); T != "-")
                    Folded.emplace_back(HashOf(CaseFolded(T)), static_cast<uint32_t>(Index));
        std::sort(Folded.begin(), Folded.end());
        for (size_t I = 0; I < Folded.size(); ++I) {
            const bool Before = I > 0 && Folded[I - 1].first == Folded[I].first;
            const bool After = I + 1 < Folded.size() && Folded[I + 1].first == Folded[I].first;
            P.FEntries[Folded[I].second].MayMeet = Before || After;
        }
    }

    static std::string Normal(const std::string& Path)
    {
        return std::filesystem::path(Path).lexically_normal().string();
    }

    const TRunRequest& R;
    TRunPlan P;
    std::deque<TIdentity> Sources;  // every file the run names or finds, as it was looked at
};

std::string SourceName(const std::string& Source)
{
    const std::string Name = BaseName(Source);
    if (Name != "." && Name != "..")
        return Name;
    // "..", "a/.." and the like: named as the folder they are.
    const std::string Real = Canonical(Source);
    return Real.empty() ? Name : BaseName(Real);
}

TRunPlan PlanRun(const TRunRequest& Request) { return TPlanner(Request).Plan(); }

TRunOutcome PlannedOutcome(const TRunItem& Item)
{
    TRunOutcome Out;
    if (Item.Kind == TRunItem::TKind::Refused)
        Out.Result = TRunOutcome::TResult::Refused;
    else if (Item.Kind == TRunItem::TKind::Skipped)
        Out.Result = TRunOutcome::TResult::Skipped;
    else
        return Out;
    Out.Why = Item.Why;
    Out.Error = Item.Error;
    Out.Other = Item.Other;
    return Out;
}

TRunOutcome RunOne(const TRunItem& Item, const std::string& Password, const TRunOptions& Options,
                   TJobControl* Control)
{
    TRunOutcome Out;
    TJobOptions Job;
    Job.Replace = Item.Replace;
    Job.FilesOnly = Options.FilesOnly;
    Job.InputHandle = Options.InputHandle;
    Job.OutputHandle = Options.OutputHandle;
    Job.SyncLater = Options.SyncLater;
    Job.Age = Options.Age;
    Job.AgeIdentities = Options.AgeIdentities;
    Job.AgePassphrase = Options.AgePassphrase;
    Job.NoPassword = Options.NoPassword;
    Job.Upgrade = Options.Upgrade;
    Job.OnBytes = [&Options, Control](int64_t Done, int64_t Total) {
        if (Control)
            Control->CheckCancel();
        if (Options.OnBytes)
            Options.OnBytes(Done, Total);
    };
    Job.OnFragment = [&Out](int32_t Bytes) { Out.Fragment = Bytes; };
    std::string Head;  // what a decryption wrote first, for the hint
    if (!Item.Encrypt && Options.CheckScrambled) {
        Job.Head = &Head;
        Job.HeadBytes = HeadCheckBytes + 1;
    }
    // The cancel is heard up to the last point before the target is put in place.
    const TJobProgress Progress = [Control](int Percent) {
        if (!Control)
            return;
        if (Percent < 100)
            Control->CheckCancel();
        Control->Position(Percent);
    };
    const auto Fail = [&Out](const std::string& Message, int Error, bool NamesFile) {
        Out.Result = TRunOutcome::TResult::Failed;
        Out.Message = Message;
        Out.Error = Error;
        Out.NamesFile = NamesFile;
        return Out;
    };
    try {
        RunFileJob(Item.Encrypt ? TJobDirection::Encrypt : TJobDirection::Decrypt, Item.Source, Item.Target,
                   Password, Progress, Job);
    } catch (const EJobCancelled&) {
        Out.Result = TRunOutcome::TResult::Cancelled;
        return Out;
    } catch (const ETerminalTarget& E) {
        Out.Terminal = true;
        return Fail(E.Message(), 0, false);
    } catch (const ETargetExists& E) {
        Out.Why = TRefusal::TargetExists;
        return Fail(E.Message(), E.Error(), true);
    } catch (const ETargetIsSource& E) {
        Out.Why = TRefusal::TargetIsSource;
        return Fail(E.Message(), E.Error(), true);
    } catch (const EFileStreamError& E) {  // "Cannot open file x", "Cannot create file x"
        return Fail(E.Message(), E.Error(), true);
    } catch (const EFolderSyncError& E) {
        return Fail(E.Message(), E.Error(), true);
    } catch (const ESourceChanged& E) {
        return Fail(E.Message(), E.Error(), true);
    } catch (const ENeedsPassword& E) {
        return Fail(E.Message(), 0, true);
    } catch (const EPasswordLooksWrong& E) {
        Out.LooksScrambled = true;
        return Fail(E.Message(), 0, true);
    } catch (const EUpgradeRefused& E) {
        return Fail(E.Message(), E.Error(), true);
    } catch (const Exception& E) {
        return Fail(E.Message(), E.Error(), false);
    } catch (const std::bad_alloc&) {
        return Fail(EOutOfMemory().Message(), 0, false);
    } catch (const std::exception& E) {
        return Fail(E.what(), 0, false);
    }
    Out.Result = TRunOutcome::TResult::Written;
    if (Job.Head)
        Out.LooksScrambled = LooksScrambled(reinterpret_cast<const uint8_t*>(Head.data()),
                                            std::min(Head.size(), HeadCheckBytes), Head.size() <= HeadCheckBytes,
                                            Options.Describe);
    return Out;
}

TRunSummary RunPlan(const TRunPlan& Items, const std::string& Password, const TRunOptions& Options,
                    const TRunReport& Report)
{
    using TResult = TRunOutcome::TResult;
    const size_t Count = Items.size();
    TRunSummary Summary;
    // The outcomes of the items ended and not yet reported: a run keeps no outcome of each file.
    std::map<size_t, TRunOutcome> Ended;
    std::vector<char> FolderMissing(Count, 0);
    TRunTally Tally;
    for (size_t I = 0; I < Count; ++I) {
        if (Items.KindOf(I) != TRunItem::TKind::File)
            continue;
        ++Tally.Files;
        Tally.TotalBytes = Tally.TotalBytes < 0 || Items.SizeOf(I) < 0 ? -1 : Tally.TotalBytes + Items.SizeOf(I);
    }

    std::mutex Mutex;
    // The report is woken for items to show and at the end, else it looks every 100 ms: a
    // wake-up for each small file would cost as much as its job.
    std::condition_variable Changed;
    std::condition_variable JobEnded;  // its name may be written again
    size_t Next = 0, Finished = 0;
    bool Stop = false;  // cancelled: nothing more is begun
    const size_t Workers = std::min<size_t>(std::max(Options.Jobs, 1), std::max<size_t>(Count, 1));
    auto Copied = std::make_unique<std::atomic<int64_t>[]>(Workers);  // each worker's file so far
    // The targets written, case folded, with their sources, of the files whose targets differ
    // from another's only in case: where case does not count (FAT, exFAT) two names are one file.
    std::map<std::string, std::string> Made;
    std::multiset<std::string> Running;  // the targets of the jobs under way, case folded

    // Items are taken in order; a folder is made while the lock is held, so that nothing that
    // goes into it starts before it is there, and a file waits while a job writes its name in
    // any case, so that two names of one file are told apart whatever the jobs at once.
    std::optional<TSyncLater> Later;  // a run of one keeps a single job's syncs
    if (Tally.Files > 1)
        Later.emplace();
    const auto Work = [&](size_t Worker) {
        TRunOptions Mine = Options;
        if (Later)
            Mine.SyncLater = &*Later;
        Mine.OnBytes = [&Options, &Copied, Worker](int64_t Done, int64_t Total) {
            Copied[Worker].store(Done, std::memory_order_relaxed);
            if (Options.OnBytes)
                Options.OnBytes(Done, Total);
        };
        std::unique_lock Lock(Mutex);
        while (Next < Count) {
            const size_t Index = Next++;
            const TRunItem Item = Items[Index];
            TRunOutcome Out;
            const bool Orphan = Item.Parent >= 0 && FolderMissing[static_cast<size_t>(Item.Parent)];
            const bool IsFile = Item.Kind == TRunItem::TKind::File;
            const bool MayMeet = IsFile && Items.MayMeetInCase(Index);
            const std::string Folded = MayMeet ? CaseFolded(Item.Target) : std::string();
            if (MayMeet && !Orphan && !Stop)  // its name, in any case, is written no more
                JobEnded.wait(Lock, [&] { return Running.count(Folded) == 0; });
            const auto M = MayMeet ? Made.find(Folded) : Made.end();
            if (Stop || Orphan) {
                FolderMissing[Index] = Item.Kind == TRunItem::TKind::Folder;
                Tally.FilesDone += IsFile;
            } else if (M != Made.end() && IsOtherName(Item.Target)) {
                Out.Result = TResult::Refused;
                Out.Why = TRefusal::CaseCollision;
                Out.Other = M->second;
                ++Tally.FilesDone;
            } else if (Item.Kind == TRunItem::TKind::Folder) {
                // As mkdir makes it: 0777 less the umask; one that is there already is used.
                Out.Result = TResult::FolderMade;
                if (::mkdir(Item.Target.c_str(), 0777) != 0) {
                    const int Error = errno;
                    struct stat St {};
                    if (Error != EEXIST || ::stat(Item.Target.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
                        FolderMissing[Index] = true;
                        Out.Result = TResult::Refused;
                        Out.Why = TRefusal::CannotMakeFolder;
                        Out.Error = Error;
                    }
                }
            } else if (Item.Kind == TRunItem::TKind::Refused || Item.Kind == TRunItem::TKind::Skipped) {
                Out = PlannedOutcome(Item);
                FolderMissing[Index] = true;  // a refused folder has nothing made in it
            } else {
                const auto At = MayMeet ? Running.insert(Folded) : Running.end();
                Lock.unlock();
                if (Options.Control)
                    Options.Control->File(static_cast<int>(Index) + 1, static_cast<int>(Count), BaseName(Item.Source));
                TRunOutcome Done = RunOne(Item, Password, Mine, Options.Control);
                Lock.lock();
                if (MayMeet) {
                    Running.erase(At);
                    JobEnded.notify_all();
                }
                Out = std::move(Done);
                if (MayMeet && Out.Result == TResult::Written)
                    Made.emplace(Folded, Item.Source);
                if (Out.Result == TResult::Cancelled)
                    Stop = true;
                ++Tally.FilesDone;
                Tally.BytesDone += Copied[Worker].exchange(0);
            }
            const bool SayNow = Out.Result != TResult::Written && Out.Result != TResult::FolderMade;
            Ended.emplace(Index, std::move(Out));
            ++Finished;
            // A file written or a folder made waits for the report's next look; what it must say
            // at once, and the end, wake it.
            if (SayNow || Finished == Count)
                Changed.notify_one();
        }
    };

    {
        std::vector<std::jthread> Threads;
        for (size_t W = 0; W < Workers; ++W) {
            try {
                Threads.emplace_back(Work, W);
            } catch (const std::system_error&) {
                break;  // fewer at once, the same result
            }
        }
        if (Threads.empty())  // under a process limit: this thread does the work
            Work(0);
        // Reports each item when it and all before it have ended: the same order whatever -j.
        std::unique_lock Lock(Mutex);
        for (size_t Shown = 0; Shown < Count;) {
            Changed.wait_for(Lock, std::chrono::milliseconds(100), [&] { return Ended.count(Shown) != 0; });
            std::vector<std::pair<size_t, TRunOutcome>> Now;
            for (auto At = Ended.find(Shown); At != Ended.end() && At->first == Shown; At = Ended.erase(At), ++Shown)
                Now.emplace_back(Shown, std::move(At->second));
            TRunTally Snapshot = Tally;
            for (size_t W = 0; W < Workers; ++W)
                Snapshot.BytesDone += Copied[W].load(std::memory_order_relaxed);
            Lock.unlock();
            for (const auto& [I, O] : Now) {
                Summary.Written += O.Result == TResult::Written;
                Summary.Failed += O.Result == TResult::Failed || O.Result == TResult::Refused;
                Summary.Cancelled = Summary.Cancelled || O.Result == TResult::Cancelled;
                if (Report.OnItem)
                    Report.OnItem(Items[I], O);
            }
            if (Report.OnTally)
                Report.OnTally(Snapshot);
            Lock.lock();
        }
    }
    if (Later)
        Summary.Unsynced = Later->SyncAll();
    return Summary;
}
