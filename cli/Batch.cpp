#include "cli/Batch.h"

#include "cli/Magic.h"
#include "cli/Messages.h"
#include "cli/ProgressLine.h"
#include "jobs/FileJobs.h"
#include "jobs/FileKind.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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
    return Path.substr(Slash == std::string::npos ? 0 : Slash + 1, End - (Slash == std::string::npos ? 0 : Slash + 1) + 1);
}

// What a file that is not read is, for the line that says it is skipped.
const char* KindOf(mode_t Mode)
{
    if (S_ISLNK(Mode))
        return "a symbolic link";
    if (S_ISFIFO(Mode))
        return "a FIFO";
    if (S_ISSOCK(Mode))
        return "a socket";
    return "a device";
}

std::string Collision(const std::string& Target, const std::string& First, const std::string& Second)
{
    return Target + " would be made from both " + First + " and " + Second + "; " + Second + " is left out";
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

// The names in Folder; nothing, with errno set, when it cannot be opened.
std::optional<std::vector<std::string>> NamesIn(const std::string& Folder)
{
    std::unique_ptr<DIR, TCloseDir> D(::opendir(Folder.c_str()));
    if (!D)
        return std::nullopt;
    std::vector<std::string> Names;
    while (const dirent* E = ::readdir(D.get())) {
        const std::string Name = E->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    return Names;
}

// Whether Path opens a file that its folder lists under another name only (one that differs in
// case, where case does not count). The listing, unlike a cached lookup, says how it is named.
bool IsOtherName(const std::string& Path)
{
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0)
        return false;
    const size_t Slash = Path.rfind('/');
    const auto Names = NamesIn(Slash == std::string::npos ? "." : Path.substr(0, Slash + 1));
    return Names && std::find(Names->begin(), Names->end(), Path.substr(Slash + 1)) == Names->end();
}

}  // namespace

TBatch::TBatch(const TArguments& Args) : FArgs(Args)
{
    for (const auto& S : Args.Sources)
        AddOperand(S);
    RefuseCollisions();
}

void TBatch::AddOperand(const std::string& Source)
{
    struct stat St {};
    const bool Exists = ::stat(Source.c_str(), &St) == 0;
    if (Exists && S_ISDIR(St.st_mode)) {
        if (!FArgs.Recursive) {
            FItems.push_back({TKind::Refused, Source, "", Source + " is a folder; use -r"});
            return;
        }
        const std::string Target = Join(FArgs.Directory, BaseName(Source));
        FItems.push_back({TKind::Folder, Source, Target, ""});
        AddTree(Source, Target, static_cast<int64_t>(FItems.size()) - 1);
        return;
    }
    // A source that cannot be looked at is left to its job, which says why as one file does.
    AddFile(Source, BaseName(Source), FArgs.Directory, -1, !Exists ? 0 : S_ISREG(St.st_mode) ? St.st_size : -1);
}

void TBatch::AddFile(const std::string& Source, const std::string& Name, const std::string& Folder, int64_t Parent,
                     int64_t Size)
{
    const std::string Target = TargetName(Name, FArgs.Encrypt);
    if (Target.empty())
        FItems.push_back({TKind::Refused, Source, "", Source + " does not end in .vlq; give SOURCE TARGET to name its output",
                          Parent});
    else
        FItems.push_back({TKind::File, Source, Join(Folder, Target), "", Parent, Size});
}

void TBatch::AddTree(const std::string& Folder, const std::string& Target, int64_t Parent)
{
    auto Names = NamesIn(Folder);
    if (!Names) {
        FItems.push_back({TKind::Refused, Folder, "", WithReason("Cannot open folder " + Folder, errno), Parent});
        return;
    }
    std::sort(Names->begin(), Names->end());  // the same order on every run
    for (const auto& Name : *Names) {
        const std::string Path = Join(Folder, Name);
        struct stat St {};
        if (::lstat(Path.c_str(), &St) != 0) {
            FItems.push_back({TKind::Refused, Path, "", WithReason(Format(Msg::FOpenError, Path), errno), Parent});
        } else if (S_ISDIR(St.st_mode)) {
            FItems.push_back({TKind::Folder, Path, Join(Target, Name), "", Parent});
            AddTree(Path, Join(Target, Name), static_cast<int64_t>(FItems.size()) - 1);
        } else if (S_ISREG(St.st_mode)) {
            AddFile(Path, Name, Target, Parent, St.st_size);
        } else {
            // Links are not followed and special files not read: either may lead anywhere.
            FItems.push_back({TKind::Skipped, Path, "", Path + " is " + KindOf(St.st_mode) + "; skipped", Parent});
        }
    }
}

void TBatch::RefuseCollisions()
{
    std::set<std::pair<dev_t, ino_t>> Sources;
    for (const auto& I : FItems) {
        struct stat St {};
        if (I.Kind == TKind::File && ::stat(I.Source.c_str(), &St) == 0)
            Sources.insert({St.st_dev, St.st_ino});
    }
    std::map<std::string, const TItem*> ByTarget;
    for (auto& I : FItems) {
        if (I.Kind != TKind::File)
            continue;
        struct stat St {};
        if (::stat(I.Target.c_str(), &St) == 0 && Sources.count({St.st_dev, St.st_ino}) != 0) {
            I.Kind = TKind::Refused;
            I.Message = TargetIsSource(I.Target);
        } else if (const auto [At, New] = ByTarget.emplace(I.Target, &I); !New) {
            I.Kind = TKind::Refused;
            I.Message = Collision(I.Target, At->second->Source, I.Source);
        }
    }
}

namespace {

// What became of one item, for the report in order.
struct TOutcome {
    bool Ready = false;
    bool Failed = false;
    bool Written = false;
    bool FolderMissing = false;  // a folder not made: what was to go into it is left out
    std::vector<std::string> Lines;
};

// Runs one file's job; Copied hears its bytes as they go.
TOutcome RunFile(const TArguments& Args, const TBatch::TItem& Item, const std::string& Password,
                 std::atomic<int64_t>& Copied)
{
    TOutcome Out;
    // A message that does not name the file gets its name in front.
    const auto Fail = [&](const std::string& Text) {
        const bool Named = Text.find(Item.Source) != std::string::npos || Text.find(Item.Target) != std::string::npos;
        Out.Lines.push_back(Named ? Text : Item.Source + ": " + Text);
        Out.Failed = true;
        return Out;
    };
    struct stat St {};
    if (Args.Force && !Args.Quiet && ::stat(Item.Target.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_nlink > 1)
        Out.Lines.push_back(HardLinkWarning(Item.Target));
    int32_t Fragment = 0;
    TJobOptions Options;
    Options.OnBytes = [&Copied](int64_t Done, int64_t) { Copied.store(Done, std::memory_order_relaxed); };
    Options.OnFragment = [&Fragment](int32_t Bytes) { Fragment = Bytes; };
    std::string Head;  // what a decryption wrote first, for the hint
    if (!Args.Encrypt && !Args.Quiet) {
        Options.Head = &Head;
        Options.HeadBytes = HeadCheckBytes + 1;
    }
    try {
        TJobSource Source(Item.Source);
        TTargetFile Target(Item.Target, Source.NewTargetMode(), Args.Force);
        if (Args.Encrypt && Target.IsTerminal())
            return Fail(Item.Target + ": refusing to write encrypted data to a terminal");
        RunJob(Args.Encrypt ? TJobDirection::Encrypt : TJobDirection::Decrypt, Source, Target, Password, nullptr,
               Options);
    } catch (const ETargetExists&) {
        return Fail(TargetExists(Item.Target));
    } catch (const ETargetIsSource&) {
        return Fail(TargetIsSource(Item.Target));
    } catch (const Exception& E) {
        return Fail(WithReason(E.Message(), E.Error()));
    } catch (const std::bad_alloc&) {
        return Fail(EOutOfMemory().Message());
    } catch (const std::exception& E) {
        return Fail(E.what());
    }
    if (Fragment > 0 && !Args.Quiet)
        Out.Lines.push_back(FragmentWarning(Item.Source, Fragment));
    if (Options.Head && LooksScrambled(reinterpret_cast<const uint8_t*>(Head.data()),
                                       std::min(Head.size(), HeadCheckBytes), Head.size() <= HeadCheckBytes, MagicDescription))
        Out.Lines.push_back(ScrambledWarning(Item.Target));
    Out.Written = true;
    return Out;
}

}  // namespace

int TBatch::Run(const std::string& Password)
{
    // Each job's buffers (about 4 MiB) are taken from the heap and kept there for the next job,
    // not mapped and faulted in anew for every file.
    ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const size_t Count = FItems.size();
    int64_t Files = 0, TotalBytes = 0;
    for (const auto& I : FItems) {
        if (I.Kind != TKind::File)
            continue;
        ++Files;
        TotalBytes = TotalBytes < 0 || I.Size < 0 ? -1 : TotalBytes + I.Size;
    }

    std::vector<TOutcome> Outcomes(Count);
    std::mutex Mutex;
    // The report is woken for lines to show and at the end, else it looks every 100 ms: a
    // wake-up for each small file would cost as much as its job.
    std::condition_variable Changed;
    std::condition_variable Ended;  // a job has ended: its name may be written again
    size_t Next = 0, Finished = 0;
    int64_t FilesDone = 0, BytesDone = 0;
    const size_t Workers = std::min(static_cast<size_t>(FArgs.Jobs), std::max<size_t>(Count, 1));
    auto Copied = std::make_unique<std::atomic<int64_t>[]>(Workers);  // each worker's file so far
    // The targets written, case folded, with their sources: where case does not count (FAT,
    // exFAT) two names are one file.
    std::map<std::string, std::string> Made;
    std::multiset<std::string> Running;  // the targets of the jobs under way, case folded

    // Items are taken in order; a folder is made while the lock is held, so that nothing that
    // goes into it starts before it is there, and a file waits while a job writes its name in
    // any case, so that two names of one file are told apart whatever -j.
    const auto Work = [&](size_t Worker) {
        std::unique_lock Lock(Mutex);
        while (Next < Count) {
            const size_t Index = Next++;
            const TItem& Item = FItems[Index];
            TOutcome& Out = Outcomes[Index];
            const bool Orphan = Item.Parent >= 0 && Outcomes[static_cast<size_t>(Item.Parent)].FolderMissing;
            const std::string Folded = Item.Kind == TKind::File ? CaseFolded(Item.Target) : std::string();
            if (!Orphan && Item.Kind == TKind::File)  // its name, in any case, is written no more
                Ended.wait(Lock, [&] { return Running.count(Folded) == 0; });
            // The source whose target this one turns out to be, if any.
            const std::string* First = nullptr;
            if (const auto M = Made.find(Folded); M != Made.end() && !Orphan && IsOtherName(Item.Target))
                First = &M->second;
            if (Orphan) {
                Out.FolderMissing = Item.Kind == TKind::Folder;
                FilesDone += Item.Kind == TKind::File;
            } else if (First) {
                Out.Failed = true;
                Out.Lines.push_back(Collision(Item.Target, *First, Item.Source));
                ++FilesDone;
            } else if (Item.Kind == TKind::Folder) {
                // As mkdir makes it: 0777 less the umask; one that is there already is used.
                if (::mkdir(Item.Target.c_str(), 0777) != 0) {
                    const int Error = errno;
                    struct stat St {};
                    if (Error != EEXIST || ::stat(Item.Target.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
                        Out.FolderMissing = Out.Failed = true;
                        Out.Lines.push_back(WithReason("Cannot create folder " + Item.Target, Error));
                    }
                }
            } else if (Item.Kind == TKind::Refused) {
                Out.Failed = true;
                Out.Lines.push_back(Item.Message);
            } else if (Item.Kind == TKind::Skipped) {
                if (!FArgs.Quiet)
                    Out.Lines.push_back(Item.Message);
            } else {
                const auto At = Running.insert(Folded);
                Lock.unlock();
                TOutcome Done = RunFile(FArgs, Item, Password, Copied[Worker]);
                Lock.lock();
                Running.erase(At);
                Ended.notify_all();
                Out = std::move(Done);
                if (Out.Written)
                    Made.emplace(Folded, Item.Source);
                ++FilesDone;
                BytesDone += Copied[Worker].exchange(0);
            }
            Out.Ready = true;
            if (++Finished == Count || !Out.Lines.empty())
                Changed.notify_one();
        }
    };

    const bool OnTerminal = ::isatty(STDERR_FILENO) == 1 && !FArgs.Quiet;
    TProgressLine Progress(OnTerminal);
    int64_t Written = 0, Failed = 0;
    {
        std::vector<std::jthread> Threads;
        for (size_t W = 0; W < Workers; ++W) {
            try {
                Threads.emplace_back(Work, W);
            } catch (const std::system_error&) {
                if (Threads.empty())
                    throw;
                break;  // fewer at once, the same result
            }
        }
        // Reports each item when it and all before it have ended: the same lines whatever -j.
        std::unique_lock Lock(Mutex);
        for (size_t Shown = 0; Shown < Count;) {
            Changed.wait_for(Lock, std::chrono::milliseconds(100), [&] { return Outcomes[Shown].Ready; });
            std::vector<std::string> Lines;
            for (; Shown < Count && Outcomes[Shown].Ready; ++Shown) {
                const TOutcome& O = Outcomes[Shown];
                Lines.insert(Lines.end(), O.Lines.begin(), O.Lines.end());
                Written += O.Written;
                Failed += O.Failed;
            }
            int64_t Bytes = BytesDone;
            for (size_t W = 0; W < Workers; ++W)
                Bytes += Copied[W].load(std::memory_order_relaxed);
            const int64_t Done = FilesDone;
            Lock.unlock();
            if (!Lines.empty())
                Progress.Clear();
            for (const auto& L : Lines)
                Say(L);
            Progress.Files(Done, Files);
            Progress(Bytes, TotalBytes);
            Lock.lock();
        }
    }
    Progress.Finish();
    if (!FArgs.Quiet) {
        std::string Summary = std::to_string(Written) + (Written == 1 ? " file " : " files ") +
                              (FArgs.Encrypt ? "encrypted" : "decrypted");
        if (Failed > 0)
            Summary += ", " + std::to_string(Failed) + " failed";
        std::fprintf(stderr, "%s\n", Summary.c_str());
    }
    return Failed > 0 ? ExitFailed : 0;
}
