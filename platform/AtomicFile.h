// TAtomicFile: a new version of a file, written beside it and put in its place whole by
// Commit, or not at all. Serves every file the program replaces (job targets, the settings).
#pragma once

#include "platform/SysUtils.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>
#include <string>
#include <sys/types.h>

// A file that was not to be replaced exists: "Cannot create file Path", error EEXIST.
class ETargetExists : public EFCreateError {
public:
    explicit ETargetExists(const std::string& Path) : EFCreateError(Format(Msg::FCreateError, Path), EEXIST) {}
};

// The filesystems a run of many files wrote to, synced once at its end rather than file by
// file. Safe on any number of threads.
class TSyncLater {
public:
    // The umask is read once, for the whole run: reading it costs a file of /proc a job.
    TSyncLater();
    ~TSyncLater();
    TSyncLater(const TSyncLater&) = delete;
    TSyncLater& operator=(const TSyncLater&) = delete;

    // Remembers the filesystem of the folder Dir (a descriptor; Path names it for messages), whose
    // device is Device when the caller knows it (a file's in that folder).
    void Note(int Dir, const std::string& Path, std::optional<dev_t> Device = std::nullopt);
    struct TFailure {
        std::string Folder;  // a folder written on the filesystem that failed
        int Error;
    };
    // Syncs every filesystem noted (syncfs), each once; the first that fails, if any.
    std::optional<TFailure> SyncAll();
    // The process's umask as the run began (CurrentUmask).
    mode_t Umask() const { return FUmask; }

private:
    mode_t FUmask;
    std::mutex FMutex;
    struct TNoted {
        dev_t Device;
        int Fd;
        std::string Folder;
    };
    std::vector<TNoted> FNoted;
    std::string FLastFolder;
};

class TAtomicFile {
public:
    // Path names the file to create or replace. A symlink is followed only as the kernel
    // follows it for open() (so a link planted in a shared sticky folder is refused, with the
    // kernel's reason), to the file it names. The new data goes to a file of its own that
    // nobody else can open by name while it is written (O_TMPFILE where the filesystem has it,
    // else an O_EXCL|O_NOFOLLOW file beside the target, named so that it says it is ours, by
    // which process and since when), private (0600) until Commit. NewMode: the permission bits
    // a target that does not exist yet gets, less the umask; an existing target keeps its own.
    // Raises EFCreateError naming Path when no new file can be made there (or Path is a folder).
    // NameFree: the caller found nothing at Path (lstat) just before, so it is not looked up again.
    explicit TAtomicFile(const std::string& Path, mode_t NewMode = 0666, bool NameFree = false);
    // Without a Commit nothing of the new file is left (also on exit() and on SIGINT, SIGTERM
    // and SIGHUP once the program has called RemoveUnfinishedFilesOnSignals).
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Where the new data is written; owned by this object.
    int Handle() const { return FFd; }
    // The file Commit replaces (symlinks resolved by the kernel).
    const std::string& FinalPath() const { return FFinalPath; }

    // Syncs the data, gives the final mode (and, over an existing file, its owner, group,
    // extended attributes and ACLs where the user may), renames the new file over the target
    // and syncs the folder. Raises EWriteError ("Stream write error") when the data cannot be
    // synced, EFCreateError naming Path when it cannot be put in place; the target is then
    // untouched. Without Replace, a target that exists by then is left as it is: ETargetExists. Raises EFolderSyncError when the file is in place but its folder
    // could not be synced. With Later (a run of many), a new file is neither synced before the
    // rename nor its folder after it: Later syncs the filesystem at the run's end. A file that
    // replaces another is still synced before it takes the old one's place.
    void Commit(bool Replace = true, TSyncLater* Later = nullptr);

private:
    void Resolve(const std::string& Path, bool NameFree);
    void Link();
    bool LinkInPlace(TSyncLater* Later);
    void GiveNewMode(TSyncLater* Later);
    void AfterCommit(TSyncLater* Later);
    void PutInPlace(bool Replace);
    void CarryOver(int ExistingFd, mode_t Mode);
    bool NamesOurFile() const;
    bool NamesReservation() const;
    void RemoveReservation();
    std::string FPath;       // as the caller named it, for messages
    std::string FFinalPath;  // the folder's path + "/" + FName
    std::string FName;       // the target's name in its folder
    std::string FTempName;   // the new file's name beside it, once it has one
    int FDirFd = -1;
    int FFd = -1;
    mode_t FNewMode;
    int FSlot = -1;          // the cleanup slot while a temporary name exists
    struct stat FOurs {};    // the new file as its temporary name was claimed
    bool FOursKnown = false;
    int FReservedSlot = -1;  // the cleanup slot of the target's name while it is our empty reservation
    bool FReserved = false;  // the target's name is an empty file we made (through a dangling link)
    int FReservedFd = -1;    // that file, open while it lives
    bool FCommitted = false;
};

// Makes exit() and SIGINT, SIGTERM and SIGHUP remove what every TAtomicFile has under way before
// the program ends, each signal then ending it with its usual status. A signal that is ignored
// (nohup) or handled already is left so. Process-wide: for main() to call, before any thread.
void RemoveUnfinishedFilesOnSignals();

// Whether new files may be made nameless (O_TMPFILE). On by default; off, every new file takes
// the named way, as on a filesystem without O_TMPFILE.
void SetNamelessFilesAllowed(bool Allowed);

// Renames From to To, each relative to its folder's descriptor (AT_FDCWD: the working folder),
// unless To exists, also where the filesystem lacks RENAME_NOREPLACE and hard links (there To
// is reserved with O_EXCL and From renamed over the reservation); false with errno set.
bool RenameNoReplace(int FromDir, const std::string& From, int ToDir, const std::string& To);

// The process's umask, read without changing it; 077 when it cannot be read.
mode_t CurrentUmask();

// Whether Name is the name of a temporary file this program makes beside a target.
bool IsTemporaryName(const std::string& Name);
