// A run of file jobs, for both front ends: which files it takes and what it refuses (PlanRun),
// one file's job and what came of it (RunOne), and the runner that takes them in order.
#pragma once

#include "jobs/FileJobs.h"
#include "jobs/FileKind.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The job stopped because the user asked it to; what it was writing is gone.
class EJobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The job was cancelled"; }
};

// What a run's jobs see of the one who runs them: where to report, and whether to stop.
class TJobControl {
public:
    virtual ~TJobControl() = default;
    // A file's job starts: Index (from 1) of Count items, Name its source's last part.
    virtual void File(int Index, int Count, const std::string& Name) { (void)Index, (void)Count, (void)Name; }
    // The job's point (10, 20, 40, 41..79, 80, 90, 100); must not raise.
    virtual void Position(int Percent) { (void)Percent; }
    // Raises EJobCancelled once a stop was asked for.
    virtual void CheckCancel() const {}
};

// What a run does with each file: by its name (a ".vlq" file is decrypted, any other
// encrypted), or one direction for all.
enum class TRunDirection { ByName, Encrypt, Decrypt };

// Where each source's output goes.
enum class TPlacement {
    Into,    // into the folder Target, under the source's own name (SOURCE... DIRECTORY)
    As,      // the one source becomes Target (SOURCE TARGET); a folder is made again as Target
    Beside,  // beside its source (the window's runs)
};

// What happens to a target that exists as a regular file.
enum class TReplacePolicy {
    Never,   // refused: "exists"
    Always,  // replaced once the new one is complete
    Ask,     // marked (TRunItem::TargetExists); the caller decides each, setting Replace or skipping
};

// A folder's names, as far as they could be read, and what stopped it: it could not be opened,
// or its listing failed part way (the system's error, else 0).
struct TListing {
    std::vector<std::string> Names;
    int OpenError = 0, ReadError = 0;
};

struct TRunRequest {
    std::vector<std::string> Sources;  // "-" (As only): standard input
    std::string Target;                // Into: the folder; As: the target ("-": standard output)
    TPlacement Placement = TPlacement::Into;
    TRunDirection Direction = TRunDirection::Encrypt;
    bool Recursive = false;
    // Age files: encrypting makes NAME.age instead of NAME.vlq ...
    bool Age = false;
    // ... and decrypting, or going by the name, takes NAME.age (to NAME) beside NAME.vlq.
    bool TakesAge = false;
    // Decrypting to upgrade: NAME.vlq becomes NAME.age.
    bool Upgrade = false;
    TReplacePolicy Replace = TReplacePolicy::Never;
    // What a folder lists, as far as it can be read. Empty: the system's listing.
    std::function<TListing(const std::string& Folder)> ListFolder;
};

// Why an item is not run. The front ends word each.
enum class TRefusal {
    None,
    Folder,          // a folder, without recursion
    NoVlqEnding,     // decrypting a name that does not end in ".vlq"
    CannotOpen,      // the source cannot be looked at or read (Error)
    CannotOpenFolder,  // a folder cannot be opened (Error)
    CannotList,      // a folder's listing failed part way (Error)
    TargetIsSource,  // the target is a file the run reads
    TargetExists,    // an existing regular target, not to be replaced
    SameTarget,      // another source (Other) makes the same target first
    CaseCollision,   // where case does not count, another source (Other) made this target
    IntoItself,      // a folder whose copy would be inside it (Target names the copy)
    FolderOverFile,  // a folder to be made where a file that is not a folder is
    CannotMakeFolder,  // mkdir failed (Error)
    UserSkipped,     // the target exists and the user said to skip it
    Link,            // a symbolic link inside a tree, not followed
    Special,         // a FIFO, device or socket inside a tree, not read
};

struct TRunItem {
    enum class TKind { File, Folder, Refused, Skipped };
    TKind Kind = TKind::File;
    std::string Source, Target;  // "-": standard input or output
    bool Encrypt = true;
    TRefusal Why = TRefusal::None;  // for Refused and Skipped
    int Error = 0;                  // the system's reason, where Why has one
    std::string Other;              // SameTarget, CaseCollision: the other source
    mode_t Mode = 0;                // Special: the file's type
    int64_t Parent = -1;            // the folder item it is made in
    int64_t Size = -1;              // a regular file's length; -1 when unknown
    bool TopLevel = true;           // named by the caller, not found in a folder
    bool TargetExists = false;      // an existing regular file, to be replaced
    bool TargetLinked = false;      // ... that has other hard links
    bool Replace = false;           // whether an existing regular target is replaced
};

// A run's items, in the order a run reports them: every folder before what goes into it. A run
// may hold a million files, so an item found in a folder is kept as its name and its folder's
// item (about 40 bytes and the name), and made whole when asked for.
class TRunPlan {
public:
    size_t size() const { return FEntries.size(); }
    bool empty() const { return FEntries.empty(); }
    TRunItem operator[](size_t Index) const;
    TRunItem front() const { return (*this)[0]; }
    void clear();
    // The caller's answer for an existing target (TReplacePolicy::Ask): replace it, or skip it.
    void Replace(size_t Index);
    void Skip(size_t Index);
    // An item's kind and a regular file's length (-1 unknown), without making the item whole.
    TRunItem::TKind KindOf(size_t Index) const { return static_cast<TRunItem::TKind>(FEntries[Index].Kind); }
    int64_t SizeOf(size_t Index) const { return FEntries[Index].Size; }
    // Whether another file of the plan makes a target of the same name where case does not count.
    bool MayMeetInCase(size_t Index) const { return FEntries[Index].MayMeet; }

    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TRunItem;
        using reference = TRunItem;
        using pointer = void;
        using difference_type = std::ptrdiff_t;
        TIterator(const TRunPlan* Plan, size_t Index) : FPlan(Plan), FIndex(Index) {}
        TRunItem operator*() const { return (*FPlan)[FIndex]; }
        TIterator& operator++() { return ++FIndex, *this; }
        TIterator operator++(int) { TIterator Was = *this; ++FIndex; return Was; }
        bool operator==(const TIterator& Other) const { return FIndex == Other.FIndex; }
    private:
        const TRunPlan* FPlan;
        size_t FIndex;
    };
    TIterator begin() const { return {this, 0}; }
    TIterator end() const { return {this, size()}; }

private:
    friend class TPlanner;
    enum class TTargetHow : uint8_t { None, Full, InParent, InParentRenamed };
    struct TEntry {
        uint32_t Source = 0, SourceSize = 0;  // in FText: the whole path, or (SourceInParent) the last part
        uint32_t Target = 0, TargetSize = 0;  // in FText, for TTargetHow::Full
        int32_t Parent = -1;
        int32_t Error = 0;
        int64_t Size = -1;
        uint8_t Kind = 0;  // TRunItem::TKind
        uint8_t Why = 0;   // TRefusal
        uint16_t Type = 0;  // Special: the file's type bits
        TTargetHow TargetHow = TTargetHow::None;
        bool SourceInParent : 1 = false;
        bool Encrypt : 1 = true;
        bool TopLevel : 1 = true;
        bool TargetExists : 1 = false;
        bool TargetLinked : 1 = false;
        bool Replace : 1 = false;
        bool MayMeet : 1 = false;
    };
    uint32_t Keep(std::string_view Text);
    std::string_view Text(uint32_t At, uint32_t Size) const { return {FText.data() + At, Size}; }
    std::string SourceOf(size_t Index) const;
    std::string TargetOf(size_t Index) const;
    // What a file named Name becomes, as the request named it; empty when it is not taken.
    std::string OutputName(const std::string& Name, bool Encrypt) const;

    std::deque<TEntry> FEntries;  // no copy of them all as they grow
    std::string FText;
    std::map<size_t, std::string> FOthers;  // SameTarget: the other source
    bool FAge = false;                      // names as TRunRequest::Age ...
    bool FTakesAge = false;                 // ... TRunRequest::TakesAge
    bool FUpgrade = false;                  // ... and TRunRequest::Upgrade
};

// What each source becomes. Looks at the files but writes nothing. Identity is by device and inode.
TRunPlan PlanRun(const TRunRequest& Request);

// The name a source takes in a target folder: its last part, after "." and ".." are resolved.
std::string SourceName(const std::string& Source);

struct TRunOutcome {
    enum class TResult { NotRun, Written, FolderMade, Refused, Skipped, Failed, Cancelled };
    TResult Result = TResult::NotRun;
    TRefusal Why = TRefusal::None;  // Refused and Skipped, from the plan or found while running
    int Error = 0;                  // the system's reason, with Refused or Failed
    std::string Other;              // with Why
    // Failed: the job's message and whether it names the file (else the front end adds it).
    std::string Message;
    bool NamesFile = false;
    bool Terminal = false;          // Failed: encrypted data was not written to a terminal
    int32_t Fragment = 0;           // Written: a decryption's trailing bytes that made no block
    bool LooksScrambled = false;    // Written, or an upgrade Failed: the decryption looks like a wrong password's
};

// What the plan alone says of an item: Refused or Skipped with its reason, else NotRun.
TRunOutcome PlannedOutcome(const TRunItem& Item);

struct TRunOptions {
    int Jobs = 1;  // files at once
    TJobControl* Control = nullptr;
    // Per file: the bytes of its source copied so far and its total (-1 unknown).
    TByteProgress OnBytes;
    // Whether a decryption's start is looked at for the "looks scrambled" hint, and the closer
    // look it may ask for (called from the job's thread; may be empty).
    bool CheckScrambled = false;
    TDescribe Describe;
    // Regular files only (the window's runs): a FIFO or device fails with NotAFile.
    bool FilesOnly = false;
    // The standard streams for "-" items: standard input and output.
    int InputHandle = 0, OutputHandle = 1;
    // Where new targets' syncs wait for the end of the run (RunPlan sets it for runs of many).
    TSyncLater* SyncLater = nullptr;
    // Age files, as TJobOptions has them.
    const TAgeEncryption* Age = nullptr;
    std::vector<const TX25519Identity*> AgeIdentities;
    std::optional<std::string_view> AgePassphrase;
    bool NoPassword = false;
    // Decrypting: each .vlq file is upgraded to an age file instead (TJobOptions::Upgrade).
    const TUpgrade* Upgrade = nullptr;
};

// One file's job; raises nothing: a cancel comes back as TResult::Cancelled, a failure as
// TResult::Failed with its message.
TRunOutcome RunOne(const TRunItem& Item, const std::string& Password, const TRunOptions& Options,
                   TJobControl* Control = nullptr);

// How far a run has come, for a progress line.
struct TRunTally {
    int64_t FilesDone = 0, Files = 0;
    int64_t BytesDone = 0, TotalBytes = 0;  // TotalBytes -1 when a source's size is unknown
};

struct TRunReport {
    // On the calling thread, in the items' order, each once it and all before it have ended:
    // the same order whatever the jobs at once.
    std::function<void(const TRunItem& Item, const TRunOutcome& Outcome)> OnItem;
    // On the calling thread, as items end and every 100 ms or so.
    std::function<void(const TRunTally& Tally)> OnTally;
};

struct TRunSummary {
    int64_t Written = 0, Failed = 0;
    bool Cancelled = false;
    // A run of many files syncs each filesystem it wrote to once, at its end: the first that
    // failed, whose files may not survive a crash. A failure of the run.
    std::optional<TSyncLater::TFailure> Unsynced;
};

// Runs the items' jobs, up to Options.Jobs at once: folders are made before anything goes into
// them, a folder not made takes its contents with it, and where case does not count two names
// of one target are never written over each other. A cancel stops the run: the file under way
// is removed, the items not begun stay NotRun. With more than one file, new files are synced
// together at the end, before it returns (a replacement still before it replaces).
TRunSummary RunPlan(const TRunPlan& Items, const std::string& Password, const TRunOptions& Options,
                    const TRunReport& Report = {});
