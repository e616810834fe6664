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

class TPlanner {
public:
    explicit TPlanner(const TRunRequest& Request) : R(Request) {}

    std::vector<TRunItem> Plan()
    {
        for (const auto& S : R.Sources)
            Operand(S);
        Collisions();
        return std::move(Items);
    }

private:
    bool EncryptsName(const std::string& Name) const
    {
        return R.Direction == TRunDirection::Encrypt ||
               (R.Direction == TRunDirection::ByName && TargetName(Name, false).empty());
    }

    TRunItem& Add(TRunItem::TKind Kind, const std::string& Source, int64_t Parent, bool Top)
    {
        TRunItem& I = Items.emplace_back();
        I.Kind = Kind;
        I.Source = Source;
        I.Parent = Parent;
        I.TopLevel = Top;
        I.Encrypt = R.Direction != TRunDirection::Decrypt;
        return I;
    }

    void Refuse(const std::string& Source, TRefusal Why, int Error, int64_t Parent, bool Top,
                const std::string& Target = {})
    {
        TRunItem& I = Add(TRunItem::TKind::Refused, Source, Parent, Top);
        I.Why = Why;
        I.Error = Error;
        I.Target = Target;
    }

    void Operand(const std::string& Source)
    {
        struct stat St {};
        if (Source == "-") {  // standard input, for the one source of As
            TRunItem& I = Add(TRunItem::TKind::File, Source, -1, true);
            I.Target = R.Target;
            // It counts only against standard output (... - - < f >> f): a file named as the
            // target is replaced by a new one while the old one is read.
            if (R.Target == "-" && ::fstat(STDIN_FILENO, &St) == 0 && S_ISREG(St.st_mode))
                Sources.insert({St.st_dev, St.st_ino});
            return;
        }
        if (::stat(Source.c_str(), &St) != 0)
            return Refuse(Source, TRefusal::CannotOpen, errno, -1, true);
        if (S_ISDIR(St.st_mode))
            return OperandFolder(Source);
        Sources.insert({St.st_dev, St.st_ino});  // named, so never written over, even if refused
        if (::access(Source.c_str(), R_OK) != 0)
            return Refuse(Source, TRefusal::CannotOpen, errno, -1, true);
        const int64_t Size = S_ISREG(St.st_mode) ? St.st_size : -1;
        if (R.Placement == TPlacement::As) {
            TRunItem& I = Add(TRunItem::TKind::File, Source, -1, true);
            I.Target = R.Target;
            I.Size = Size;
            I.Encrypt = EncryptsName(BaseName(Source));
            return;
        }
        const std::string Folder = R.Placement == TPlacement::Into ? R.Target : DirName(Source);
        AddFile(Source, BaseName(Source), Folder, -1, Size, true);
    }

    void OperandFolder(const std::string& Source)
    {
        if (!R.Recursive || R.Placement == TPlacement::Beside)
            return Refuse(Source, TRefusal::Folder, EISDIR, -1, true);
        if (R.Target == "-")
            return Refuse(Source, TRefusal::CannotOpen, EISDIR, -1, true);
        const std::string Name = SourceName(Source);
        const std::string Target = R.Placement == TPlacement::As ? R.Target : Name == "/" ? R.Target : Join(R.Target, Name);
        // As cp refuses: a copy inside its own source would copy itself without end.
        const std::string From = Canonical(Source);
        std::error_code Ec;  // the part of the target that does not exist yet is taken as written
        const std::string To = std::filesystem::weakly_canonical(std::filesystem::absolute(Target, Ec), Ec).string();
        if (!From.empty() && !Ec && Inside(To, From))
            return Refuse(Source, TRefusal::IntoItself, 0, -1, true, Target);
        struct stat St {};
        if (::stat(Target.c_str(), &St) == 0 && !S_ISDIR(St.st_mode))
            return Refuse(Source, TRefusal::FolderOverFile, 0, -1, true, Target);
        TRunItem& I = Add(TRunItem::TKind::Folder, Source, -1, true);
        I.Target = Target;
        Tree(Source, Target, static_cast<int64_t>(Items.size()) - 1);
    }

    void AddFile(const std::string& Source, const std::string& Name, const std::string& Folder, int64_t Parent,
                 int64_t Size, bool Top)
    {
        const bool Encrypt = EncryptsName(Name);
        const std::string Target = TargetName(Name, Encrypt);
        if (Target.empty() && !Top) {  // other files among the .vlq ones of a tree: left as they are
            Add(TRunItem::TKind::Skipped, Source, Parent, Top).Why = TRefusal::NoVlqEnding;
            return;
        }
        if (Target.empty())
            return Refuse(Source, TRefusal::NoVlqEnding, 0, Parent, Top);
        TRunItem& I = Add(TRunItem::TKind::File, Source, Parent, Top);
        I.Encrypt = Encrypt;
        I.Target = Join(Folder, Target);
        I.Size = Size;
    }

    void Tree(const std::string& Folder, const std::string& Target, int64_t Parent)
    {
        TListing Listing = R.ListFolder ? R.ListFolder(Folder) : ListNames(Folder);
        std::vector<std::string>& Names = Listing.Names;
        // A listing cut short is no complete listing: what it did give still goes, and the run fails.
        if (Listing.OpenError != 0)
            Refuse(Folder, TRefusal::CannotOpenFolder, Listing.OpenError, Parent, false);
        else if (Listing.ReadError != 0)
            Refuse(Folder, TRefusal::CannotList, Listing.ReadError, Parent, false);
        std::sort(Names.begin(), Names.end());  // the same order on every run
        for (const auto& Name : Names) {
            const std::string Path = Join(Folder, Name);
            struct stat St {};
            if (::lstat(Path.c_str(), &St) != 0) {
                Refuse(Path, TRefusal::CannotOpen, errno, Parent, false);
            } else if (S_ISDIR(St.st_mode)) {
                TRunItem& I = Add(TRunItem::TKind::Folder, Path, Parent, false);
                I.Target = Join(Target, Name);
                Tree(Path, Join(Target, Name), static_cast<int64_t>(Items.size()) - 1);
            } else if (S_ISREG(St.st_mode)) {
                Sources.insert({St.st_dev, St.st_ino});
                AddFile(Path, Name, Target, Parent, St.st_size, false);
            } else {
                // Links are not followed and special files not read: either may lead anywhere.
                TRunItem& I = Add(TRunItem::TKind::Skipped, Path, Parent, false);
                I.Why = S_ISLNK(St.st_mode) ? TRefusal::Link : TRefusal::Special;
                I.Mode = St.st_mode;
                // Not read, but what they lead to is not written over either.
                if (struct stat To {}; ::stat(Path.c_str(), &To) == 0 && !S_ISDIR(To.st_mode))
                    Sources.insert({To.st_dev, To.st_ino});
            }
        }
    }

    // Nothing the run reads is written over, no target is made twice, and an existing target
    // is replaced only as the policy says.
    void Collisions()
    {
        struct stat St {};
        std::map<std::string, const TRunItem*> ByTarget;
        for (auto& I : Items) {
            if (I.Kind != TRunItem::TKind::File)
                continue;
            const bool Exists = I.Target == "-" ? ::fstat(STDOUT_FILENO, &St) == 0 && S_ISREG(St.st_mode)
                                                : ::stat(I.Target.c_str(), &St) == 0;
            if (Exists && Sources.count({St.st_dev, St.st_ino}) != 0) {
                I.Kind = TRunItem::TKind::Refused;
                I.Why = TRefusal::TargetIsSource;
                continue;
            }
            if (I.Target == "-")
                continue;
            const std::string Key = std::filesystem::path(I.Target).lexically_normal().string();
            if (const auto [At, New] = ByTarget.emplace(Key, &I); !New) {
                I.Kind = TRunItem::TKind::Refused;
                I.Why = TRefusal::SameTarget;
                I.Other = At->second->Source;
                continue;
            }
            if (!Exists || !S_ISREG(St.st_mode))
                continue;
            I.TargetExists = true;
            I.TargetLinked = St.st_nlink > 1;
            if (R.Replace == TReplacePolicy::Always) {
                I.Replace = true;
            } else if (R.Replace == TReplacePolicy::Never) {
                I.Kind = TRunItem::TKind::Refused;
                I.Why = TRefusal::TargetExists;
            }
        }
    }

    const TRunRequest& R;
    std::vector<TRunItem> Items;
    std::set<TIdentity> Sources;  // every file the run names or finds, as it was looked at
};

}  // namespace

std::string SourceName(const std::string& Source)
{
    const std::string Name = BaseName(Source);
    if (Name != "." && Name != "..")
        return Name;
    // "..", "a/.." and the like: named as the folder they are.
    const std::string Real = Canonical(Source);
    return Real.empty() ? Name : BaseName(Real);
}

std::vector<TRunItem> PlanRun(const TRunRequest& Request) { return TPlanner(Request).Plan(); }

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

TRunSummary RunPlan(const std::vector<TRunItem>& Items, const std::string& Password, const TRunOptions& Options,
                    const TRunReport& Report)
{
    using TResult = TRunOutcome::TResult;
    const size_t Count = Items.size();
    TRunSummary Summary;
    Summary.Outcomes.resize(Count);
    std::vector<TRunOutcome>& Outcomes = Summary.Outcomes;
    std::vector<char> Ready(Count, 0), FolderMissing(Count, 0);
    TRunTally Tally;
    for (const auto& I : Items) {
        if (I.Kind != TRunItem::TKind::File)
            continue;
        ++Tally.Files;
        Tally.TotalBytes = Tally.TotalBytes < 0 || I.Size < 0 ? -1 : Tally.TotalBytes + I.Size;
    }

    std::mutex Mutex;
    // The report is woken for items to show and at the end, else it looks every 100 ms: a
    // wake-up for each small file would cost as much as its job.
    std::condition_variable Changed;
    std::condition_variable Ended;  // a job has ended: its name may be written again
    size_t Next = 0, Finished = 0;
    bool Stop = false;  // cancelled: nothing more is begun
    const size_t Workers = std::min<size_t>(std::max(Options.Jobs, 1), std::max<size_t>(Count, 1));
    auto Copied = std::make_unique<std::atomic<int64_t>[]>(Workers);  // each worker's file so far
    // The targets written, case folded, with their sources: where case does not count (FAT,
    // exFAT) two names are one file.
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
            const TRunItem& Item = Items[Index];
            TRunOutcome& Out = Outcomes[Index];
            const bool Orphan = Item.Parent >= 0 && FolderMissing[static_cast<size_t>(Item.Parent)];
            const bool IsFile = Item.Kind == TRunItem::TKind::File;
            const std::string Folded = IsFile ? CaseFolded(Item.Target) : std::string();
            if (IsFile && !Orphan && !Stop)  // its name, in any case, is written no more
                Ended.wait(Lock, [&] { return Running.count(Folded) == 0; });
            const auto M = IsFile ? Made.find(Folded) : Made.end();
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
                const auto At = Running.insert(Folded);
                Lock.unlock();
                if (Options.Control)
                    Options.Control->File(static_cast<int>(Index) + 1, static_cast<int>(Count), BaseName(Item.Source));
                TRunOutcome Done = RunOne(Item, Password, Mine, Options.Control);
                Lock.lock();
                Running.erase(At);
                Ended.notify_all();
                Out = std::move(Done);
                if (Out.Result == TResult::Written)
                    Made.emplace(Folded, Item.Source);
                if (Out.Result == TResult::Cancelled)
                    Stop = true;
                ++Tally.FilesDone;
                Tally.BytesDone += Copied[Worker].exchange(0);
            }
            Ready[Index] = 1;
            ++Finished;
            // A file written or a folder made waits for the report's next look; what it must say
            // at once, and the end, wake it.
            if ((Out.Result != TResult::Written && Out.Result != TResult::FolderMade) || Finished == Count)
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
            Changed.wait_for(Lock, std::chrono::milliseconds(100), [&] { return Ready[Shown] != 0; });
            std::vector<size_t> Now;
            for (; Shown < Count && Ready[Shown]; ++Shown)
                Now.push_back(Shown);
            TRunTally Snapshot = Tally;
            for (size_t W = 0; W < Workers; ++W)
                Snapshot.BytesDone += Copied[W].load(std::memory_order_relaxed);
            Lock.unlock();
            for (const size_t I : Now) {
                const TRunOutcome& O = Outcomes[I];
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
