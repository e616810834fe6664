#include "platform/AtomicFile.h"
#include "platform/Translate.h"

#include "platform/Fd.h"
#include "platform/SysUtils.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <tuple>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Names that exist while a file is written or committed, so that SIGINT, SIGTERM, SIGHUP and
// exit() can remove them. Fixed storage: the handler may touch nothing else. Each slot knows
// the file by device and inode, so a name that has come to mean another file is left alone.
struct TCleanupSlot {
    std::atomic<int> DirFd{-1};  // -1: free
    char Name[256] = {};
    dev_t Device = 0;
    ino_t Inode = 0;
};
std::array<TCleanupSlot, 32> Slots;
std::mutex SlotMutex;  // between threads that claim slots; the handler only reads

// A signal's cleanup must see every name of ours, and none may appear after it looked. So each
// step that makes, claims, renames or releases a name runs with the signals blocked on its
// thread (the handler never interrupts a step on its own thread) and counted here; the handler
// first closes the door (Dying), then waits for the steps under way to end. A thread that comes
// to a step after that waits for the end of the program.
std::atomic<int> StepsUnderWay{0};
std::atomic<bool> Dying{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
thread_local int StepDepth = 0;

class TNamingStep {
public:
    TNamingStep()
    {
        if (StepDepth++ > 0)
            return;  // the outer step blocks and counts for this thread
        sigset_t Block;
        sigemptyset(&Block);
        for (int Signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&Block, Signal);
        ::pthread_sigmask(SIG_BLOCK, &Block, &FOld);
        StepsUnderWay.fetch_add(1);
        if (Dying.load()) {
            StepsUnderWay.fetch_sub(1);
            for (;;)
                ::pause();  // the handler ends the program
        }
    }
    ~TNamingStep()
    {
        if (--StepDepth > 0)
            return;
        StepsUnderWay.fetch_sub(1);
        ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TNamingStep(const TNamingStep&) = delete;
    TNamingStep& operator=(const TNamingStep&) = delete;

private:
    sigset_t FOld;
};

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Whether Name in the folder Dir is the file Expected; safe in a signal handler.
bool NamesFile(int Dir, const char* Name, const struct stat& Expected)
{
    struct stat Named {};
    return ::fstatat(Dir, Name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(Named, Expected);
}

void RemoveTemporaries()
{
    for (auto& S : Slots) {
        const int Dir = S.DirFd.load(std::memory_order_acquire);
        if (Dir < 0)
            continue;
        struct stat Ours {};
        Ours.st_dev = S.Device;
        Ours.st_ino = S.Inode;
        if (NamesFile(Dir, S.Name, Ours))
            ::unlinkat(Dir, S.Name, 0);
    }
}

extern "C" void RemoveTemporariesAndDie(int Signal)
{
    const int Saved = errno;
    // No new name from here on; the steps under way end in a few system calls.
    Dying.store(true);
    while (StepsUnderWay.load() > 0) {
        const struct timespec Pause {0, 1000000};
        ::nanosleep(&Pause, nullptr);
    }
    RemoveTemporaries();
    errno = Saved;
    // The handler was installed with SA_RESETHAND: the signal, blocked until we return, now
    // ends the program with its usual status.
    ::raise(Signal);
}

void InstallCleanup()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        std::atexit(RemoveTemporaries);
        for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction Old {};
            if (::sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL)
                continue;  // ignored (nohup) or handled by the program: leave it so
            struct sigaction New {};
            New.sa_handler = RemoveTemporariesAndDie;
            New.sa_flags = SA_RESETHAND;
            sigemptyset(&New.sa_mask);
            ::sigaction(Signal, &New, nullptr);
        }
    });
}

// Claims a slot for the file Name in DirFd, which must be the file St describes.
int ClaimSlot(int DirFd, const std::string& Name, const struct stat& St)
{
    if (Name.size() >= sizeof TCleanupSlot::Name)
        return -1;
    const TNamingStep Step;
    std::lock_guard Lock(SlotMutex);
    for (size_t I = 0; I < Slots.size(); ++I) {
        if (Slots[I].DirFd.load(std::memory_order_relaxed) >= 0)
            continue;
        std::memcpy(Slots[I].Name, Name.c_str(), Name.size() + 1);
        Slots[I].Device = St.st_dev;
        Slots[I].Inode = St.st_ino;
        Slots[I].DirFd.store(DirFd, std::memory_order_release);
        return static_cast<int>(I);
    }
    return -1;  // more files at once than slots: only that file's cleanup on a signal is lost
}

void ReleaseSlot(int& Slot)
{
    if (Slot < 0)
        return;
    const TNamingStep Step;
    std::lock_guard Lock(SlotMutex);
    Slots[static_cast<size_t>(Slot)].DirFd.store(-1, std::memory_order_release);
    Slot = -1;
}

std::string RandomSuffix()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t Bytes[8];
    if (::getrandom(Bytes, sizeof Bytes, 0) != static_cast<ssize_t>(sizeof Bytes)) {
        static std::atomic<uint64_t> Counter{0};
        const uint64_t V = (static_cast<uint64_t>(::getpid()) << 32) ^ Counter++ ^ static_cast<uint64_t>(::time(nullptr));
        std::memcpy(Bytes, &V, sizeof Bytes);
    }
    std::string S;
    for (uint8_t B : Bytes)
        S.push_back(Letters[B % (sizeof Letters - 1)]);
    return S;
}

// ---------------------------------------------------------------------------------------------
// Temporary names. On filesystems without O_TMPFILE a file under way has a name, and a crash
// (SIGKILL, the OOM killer, a power loss) leaves it behind. So the name says what it is and whose
// it is: ".NAME.veltrane-partial-20261215T174300Z-pid4242-HOST-RANDOM8". A later job writing into
// the same folder removes such files of ours whose process is gone.

constexpr std::string_view TempMark = ".veltrane-partial-";
constexpr size_t StampLength = 16;  // 20261215T174300Z
constexpr size_t RandomLength = 8;

const std::string& HostName()
{
    static const std::string Host = [] {
        char Raw[256] = {};
        std::string H;
        if (::gethostname(Raw, sizeof Raw - 1) == 0)
            for (const char* C = Raw; *C && H.size() < 32; ++C)
                H.push_back(std::isalnum(static_cast<unsigned char>(*C)) || *C == '.' || *C == '-' ? *C : '_');
        return H.empty() ? std::string("host") : H;
    }();
    return Host;
}

std::string Stamp(time_t When)
{
    struct tm Utc {};
    char Text[32] = {};
    ::gmtime_r(&When, &Utc);
    std::strftime(Text, sizeof Text, "%Y%m%dT%H%M%SZ", &Utc);
    return Text;
}

// The process's id, asked once (getpid is a system call) and again in a forked child, whose
// names must say that they are its own.
std::atomic<pid_t> OwnPid{0};

pid_t ProcessId()
{
    static const bool Hooked = ::pthread_atfork(nullptr, nullptr, [] { OwnPid.store(0); }) == 0;
    pid_t Pid = OwnPid.load(std::memory_order_relaxed);
    if (Pid == 0 || !Hooked) {
        Pid = ::getpid();
        OwnPid.store(Pid, std::memory_order_relaxed);
    }
    return Pid;
}

std::string TempNameFor(const std::string& Name)
{
    const pid_t Pid = ProcessId();
    const std::string Suffix = std::string(TempMark) + Stamp(::time(nullptr)) + "-pid" + std::to_string(Pid) +
                               "-" + HostName() + "-" + RandomSuffix();
    // Names are at most 255 bytes; the target's part is cut (on a character's boundary) to fit.
    size_t Keep = std::min(Name.size(), 255 - 1 - Suffix.size());
    while (Keep > 0 && Keep < Name.size() && (static_cast<unsigned char>(Name[Keep]) & 0xC0) == 0x80)
        --Keep;
    return "." + Name.substr(0, Keep) + Suffix;
}

struct TTempName {
    std::string Host;
    pid_t Pid = 0;
    time_t Made = 0;
};

bool ParseTempName(const std::string& Name, TTempName& Out)
{
    const size_t Mark = Name.rfind(TempMark);
    if (Name.empty() || Name[0] != '.' || Mark == std::string::npos)
        return false;
    const std::string Rest = Name.substr(Mark + TempMark.size());
    // STAMP-pidPID-HOST-RANDOM
    if (Rest.size() < StampLength + 5 + 2 + RandomLength || Rest.compare(StampLength, 4, "-pid") != 0)
        return false;
    struct tm Utc {};
    const std::string Stamp = Rest.substr(0, StampLength);  // End points into it
    const char* End = ::strptime(Stamp.c_str(), "%Y%m%dT%H%M%SZ", &Utc);
    if (!End || *End)
        return false;
    const size_t PidEnd = Rest.find('-', StampLength + 4);
    const size_t HostEnd = Rest.size() - RandomLength - 1;
    if (PidEnd == std::string::npos || PidEnd >= HostEnd || Rest[HostEnd] != '-')
        return false;
    const std::string Pid = Rest.substr(StampLength + 4, PidEnd - StampLength - 4);
    if (Pid.empty() || Pid.size() > 9 || Pid.find_first_not_of("0123456789") != std::string::npos)
        return false;
    Out.Pid = static_cast<pid_t>(std::stol(Pid));
    Out.Host = Rest.substr(PidEnd + 1, HostEnd - PidEnd - 1);
    Out.Made = ::timegm(&Utc);
    return Out.Pid > 0 && !Out.Host.empty();
}

// When the process Pid started (seconds since the epoch); 0 when that cannot be told.
time_t ProcessStart(pid_t Pid)
{
    static const long Boot = [] {
        long B = 0;
        if (FILE* Stat = std::fopen("/proc/stat", "re")) {
            char Line[256];
            while (std::fgets(Line, sizeof Line, Stat) && std::sscanf(Line, "btime %ld", &B) != 1) {
            }
            std::fclose(Stat);
        }
        return B;
    }();
    char Path[64];
    std::snprintf(Path, sizeof Path, "/proc/%d/stat", static_cast<int>(Pid));
    FILE* Stat = std::fopen(Path, "re");
    if (!Stat || Boot == 0) {
        if (Stat)
            std::fclose(Stat);
        return 0;
    }
    char Line[1024] = {};
    const bool Read = std::fgets(Line, sizeof Line, Stat) != nullptr;
    std::fclose(Stat);
    const char* After = Read ? std::strrchr(Line, ')') : nullptr;  // the command may hold blanks
    unsigned long long Ticks = 0;
    if (!After || std::sscanf(After + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &Ticks) != 1)
        return 0;
    return static_cast<time_t>(Boot + static_cast<long>(Ticks / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK))));
}

// A temporary of this program, user and machine whose process is gone (or whose process number
// now belongs to a process that started after the file was made).
bool IsStale(int DirFd, const std::string& Name)
{
    TTempName T;
    if (!ParseTempName(Name, T) || T.Host != HostName() || T.Pid == ::getpid())
        return false;
    struct stat St {};
    if (::fstatat(DirFd, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(St.st_mode) || St.st_uid != ::geteuid())
        return false;
    if (::kill(T.Pid, 0) != 0 && errno == ESRCH)
        return true;
    const time_t Started = ProcessStart(T.Pid);
    return Started != 0 && Started > T.Made + 2;
}

// Removes our stale temporaries from the folder, once per folder and process. A folder is known
// by its inode and its path: a folder removed and made again may get the same inode number.
void SweepStaleTemporaries(int DirFd)
{
    static std::mutex Mutex;
    static std::set<std::tuple<dev_t, ino_t, std::string>> Swept;
    struct stat Folder {};
    if (::fstat(DirFd, &Folder) != 0)
        return;
    char Link[64];
    std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", DirFd);
    char Path[4096];
    const ssize_t Length = ::readlink(Link, Path, sizeof Path);
    {
        std::lock_guard Lock(Mutex);
        if (!Swept.emplace(Folder.st_dev, Folder.st_ino, std::string(Path, Length > 0 ? static_cast<size_t>(Length) : 0)).second)
            return;
    }
    const int ListFd = ::openat(DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ListFd < 0)
        return;
    DIR* List = ::fdopendir(ListFd);
    if (!List) {
        ::close(ListFd);
        return;
    }
    std::vector<std::string> Stale;
    while (const dirent* Entry = ::readdir(List)) {
        const std::string Name = Entry->d_name;
        if (Name.find(TempMark) != std::string::npos && IsStale(DirFd, Name))
            Stale.push_back(Name);
    }
    ::closedir(List);
    for (const auto& Name : Stale)
        ::unlinkat(DirFd, Name.c_str(), 0);
}

// Tries new temporary names beside Name until Make takes one. The name taken; empty, with errno
// set, when Make fails otherwise than because the name exists, or too often.
std::string FreshName(const std::string& Name, const std::function<bool(const std::string&)>& Make)
{
    for (int Try = 0; Try < 100; ++Try) {
        const std::string Temp = TempNameFor(Name);
        if (Make(Temp))
            return Temp;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// The path the kernel gives for what Fd is open on; empty, with errno set, when there is none.
std::string PathOf(int Fd)
{
    std::string Path(4096, '\0');
    const ssize_t N = ::readlink(("/proc/self/fd/" + std::to_string(Fd)).c_str(), Path.data(), Path.size());
    if (N <= 0 || static_cast<size_t>(N) >= Path.size()) {
        if (N > 0)
            errno = ENAMETOOLONG;
        return {};
    }
    Path.resize(static_cast<size_t>(N));
    return Path;
}

// Errors of filesystems that keep no permission bits or owners (FAT through FUSE, some network
// filesystems): the file is still good, it just cannot have them.
bool CannotKeepModes(int Error)
{
    return Error == ENOSYS || Error == EPERM || Error == ENOTSUP || Error == EOPNOTSUPP;
}

// Errors of filesystems that cannot sync a folder: nothing more can be done there.
bool CannotSyncFolders(int Error) { return Error == EINVAL || Error == ENOTSUP || Error == EOPNOTSUPP || Error == ENOSYS; }

std::atomic<bool> NamelessAllowed{true};

}  // namespace

void SetNamelessFilesAllowed(bool Allowed) { NamelessAllowed = Allowed; }

bool IsTemporaryName(const std::string& Name)
{
    TTempName Parsed;
    return ParseTempName(Name, Parsed);
}

bool RenameNoReplace(int FromDir, const std::string& From, int ToDir, const std::string& To)
{
    if (::renameat2(FromDir, From.c_str(), ToDir, To.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No RENAME_NOREPLACE on this filesystem: a link fails as well when the name exists.
    if (::linkat(FromDir, From.c_str(), ToDir, To.c_str(), 0) == 0) {
        ::unlinkat(FromDir, From.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return false;
    // No hard links either (exFAT, FAT and some network filesystems): take the name with an
    // empty file of our own, then rename over that reservation; a signal's cleanup sees the
    // reservation from its first moment to its last.
    const TNamingStep Step;
    const int Reserved = ::openat(ToDir, To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Reserved < 0)
        return false;
    struct stat Ours {};
    const bool Known = ::fstat(Reserved, &Ours) == 0;
    ::close(Reserved);
    int Slot = Known ? ClaimSlot(ToDir, To, Ours) : -1;
    const bool Moved = ::renameat(FromDir, From.c_str(), ToDir, To.c_str()) == 0;
    const int Error = errno;
    if (!Moved && Known && NamesFile(ToDir, To.c_str(), Ours))
        ::unlinkat(ToDir, To.c_str(), 0);
    ReleaseSlot(Slot);
    errno = Error;
    return Moved;
}

mode_t CurrentUmask()
{
    // /proc rather than umask(2), which would change it for every thread for a moment.
    if (FILE* Status = std::fopen("/proc/self/status", "re")) {
        char Line[256];
        unsigned Mask = 0;
        bool Found = false;
        while (!Found && std::fgets(Line, sizeof Line, Status))
            Found = std::sscanf(Line, "Umask: %o", &Mask) == 1;
        std::fclose(Status);
        if (Found)
            return static_cast<mode_t>(Mask & 0777);
    }
    return 077;  // unknown: the most private choice
}

void RemoveUnfinishedFilesOnSignals() { InstallCleanup(); }

TAtomicFile::TAtomicFile(const std::string& Path, mode_t NewMode, bool NameFree)
    : FPath(Path), FNewMode(NewMode & 07777)
{
    try {
        Resolve(Path, NameFree);
    } catch (...) {
        RemoveReservation();
        ReleaseSlot(FReservedSlot);
        for (int Fd : {FFd, FReservedFd, FDirFd})
            if (Fd >= 0)
                ::close(Fd);
        throw;
    }
}

void TAtomicFile::Resolve(const std::string& Path, bool NameFree)
{
    auto Fail = [&](int Error) { throw EFCreateError(Format(Msg::FCreateError, Path), Error); };
    if (Path.empty() || Path.back() == '/')
        Fail(EISDIR);

    // A symlink is followed by the kernel, never by reading it here: the kernel refuses links
    // that another user planted in a shared sticky folder (fs.protected_symlinks), as it does
    // for cp and for a shell's redirection.
    FFinalPath = Path;
    bool Followed = false;
    std::optional<TNamingStep> Reserving;  // from making the reservation to claiming its slot
    struct stat Expected {};
    struct stat Link {};
    if (!NameFree && ::lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
        const TFd Target(::open(Path.c_str(), O_PATH | O_CLOEXEC));
        if (Target.Get() >= 0) {
            if (::fstat(Target.Get(), &Expected) != 0)
                Fail(errno);
            if (S_ISDIR(Expected.st_mode))
                Fail(EISDIR);
            FFinalPath = PathOf(Target.Get());
        } else if (errno == ENOENT) {
            // A link to nothing yet: the file it names is made through it, as a plain create
            // would, and stays our empty reservation until Commit puts the new file there.
            // It is held open, so that its inode number cannot pass to a file put in its place.
            Reserving.emplace();
            FReservedFd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
            if (FReservedFd < 0 || ::fstat(FReservedFd, &Expected) != 0)
                Fail(errno);
            FReserved = S_ISREG(Expected.st_mode) && Expected.st_size == 0;
            FFinalPath = PathOf(FReservedFd);
        } else {
            Fail(errno);
        }
        if (FFinalPath.empty())
            Fail(errno);
        Followed = true;
    }

    const auto Slash = FFinalPath.rfind('/');
    const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : FFinalPath.substr(0, Slash);
    FName = Slash == std::string::npos ? FFinalPath : FFinalPath.substr(Slash + 1);
    if (FName.empty() || FName == "." || FName == "..")
        Fail(EISDIR);

    FDirFd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDirFd < 0)
        Fail(errno);
    if (Followed && !NamesFile(FDirFd, FName.c_str(), Expected))
        Fail(ESTALE);  // the folders changed under us: write nowhere rather than somewhere else
    if (FReserved)
        FReservedSlot = ClaimSlot(FDirFd, FName, Expected);
    Reserving.reset();
    struct stat St {};
    if (!NameFree && ::fstatat(FDirFd, FName.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode))
        Fail(EISDIR);

    // Nameless while written: nobody can open it, and even SIGKILL or a power loss leaves
    // nothing. It gets a name at Commit, which needs /proc to link it.
    static const bool ProcFd = ::access("/proc/self/fd", X_OK) == 0;
    if (NamelessAllowed && ProcFd)
        FFd = ::openat(FDirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FFd < 0) {
        // No O_TMPFILE here: a new name of our own, never one that exists or a symlink. What
        // crashed runs of ours left in this folder goes first.
        SweepStaleTemporaries(FDirFd);
        const TNamingStep Step;  // from making the name to claiming its slot
        const std::string Temp = FreshName(FName, [this](const std::string& T) {
            FFd = ::openat(FDirFd, T.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return FFd >= 0;
        });
        if (Temp.empty())
            Fail(errno);
        // Claimed only once it is ours: a signal must never remove another's file.
        if (::fstat(FFd, &FOurs) == 0) {
            FSlot = ClaimSlot(FDirFd, Temp, FOurs);
            FOursKnown = true;
        }
        FTempName = Temp;
    }
}

TAtomicFile::~TAtomicFile()
{
    // Names of ours to remove or forget: a committed file has none left.
    std::optional<TNamingStep> Step;
    if (!FCommitted || FSlot >= 0 || FReservedSlot >= 0)
        Step.emplace();
    if (!FCommitted && !FTempName.empty() && NamesOurFile())
        ::unlinkat(FDirFd, FTempName.c_str(), 0);
    if (!FCommitted)
        RemoveReservation();
    ReleaseSlot(FSlot);
    ReleaseSlot(FReservedSlot);
    for (int Fd : {FFd, FReservedFd, FDirFd})
        if (Fd >= 0)
            ::close(Fd);
}

// The target's name still names our empty reservation.
bool TAtomicFile::NamesReservation() const
{
    struct stat Ours {};
    return FReserved && FDirFd >= 0 && ::fstat(FReservedFd, &Ours) == 0 && NamesFile(FDirFd, FName.c_str(), Ours);
}

void TAtomicFile::RemoveReservation()
{
    if (NamesReservation())
        ::unlinkat(FDirFd, FName.c_str(), 0);
}

bool TAtomicFile::NamesOurFile() const
{
    // A file's device and inode stay what they were when it was claimed.
    struct stat Ours = FOurs;
    return (FOursKnown || ::fstat(FFd, &Ours) == 0) && NamesFile(FDirFd, FTempName.c_str(), Ours);
}

void TAtomicFile::Link()
{
    // The nameless file gets a name of its own beside the target, then the rename puts it in
    // place: a link cannot replace an existing file.
    const std::string Proc = "/proc/self/fd/" + std::to_string(FFd);
    const TNamingStep Step;
    const std::string Temp = FreshName(FName, [&](const std::string& T) {
        return ::linkat(AT_FDCWD, Proc.c_str(), FDirFd, T.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (Temp.empty())
        throw EFCreateError(Format(Msg::FCreateError, FPath), errno);
    if (::fstat(FFd, &FOurs) == 0) {
        FSlot = ClaimSlot(FDirFd, Temp, FOurs);
        FOursKnown = true;
    }
    FTempName = Temp;
}

// What the replaced file had beyond its bytes, given to the new one as far as the user may: the
// owner and group, the mode, then the extended attributes, among them the ACLs (after the mode,
// since an access ACL sets the group bits to its mask).
void TAtomicFile::CarryOver(int ExistingFd, mode_t Mode)
{
    auto Fail = [&](int Error) { throw EFCreateError(Format(Msg::FCreateError, FPath), Error); };
    struct stat Old {}, New {};
    if (::fstat(ExistingFd, &Old) != 0 || ::fstat(FFd, &New) != 0)
        Fail(errno);
    if (Old.st_uid != New.st_uid || Old.st_gid != New.st_gid) {
        // Root may give the file back to its owner; others may give it a group they are in.
        if (::fchown(FFd, Old.st_uid, Old.st_gid) != 0 && (errno != EPERM || ::fchown(FFd, static_cast<uid_t>(-1), Old.st_gid) != 0)) {
            if (!CannotKeepModes(errno) && errno != EINVAL)
                Fail(errno);
        }
    }
    if (::fchmod(FFd, Mode) != 0 && !CannotKeepModes(errno))
        Fail(errno);

    // The attributes are read through /proc, which reaches the file without opening it for
    // reading (the user may only be allowed to write it).
    const std::string From = "/proc/self/fd/" + std::to_string(ExistingFd);
    std::vector<char> Names;
    for (;;) {
        const ssize_t Size = ::listxattr(From.c_str(), nullptr, 0);
        if (Size <= 0)
            return;  // none, or none to have on this filesystem
        Names.resize(static_cast<size_t>(Size));
        const ssize_t Got = ::listxattr(From.c_str(), Names.data(), Names.size());
        if (Got >= 0) {
            Names.resize(static_cast<size_t>(Got));
            break;
        }
        if (errno != ERANGE)
            return;
    }
    std::vector<char> Value;
    for (size_t At = 0; At < Names.size(); At += std::strlen(Names.data() + At) + 1) {
        const char* Name = Names.data() + At;
        const bool Acl = std::strncmp(Name, "system.posix_acl_", 17) == 0;
        ssize_t Size = ::getxattr(From.c_str(), Name, nullptr, 0);
        if (Size >= 0) {
            Value.resize(static_cast<size_t>(Size));
            Size = ::getxattr(From.c_str(), Name, Value.data(), Value.size());
        }
        if (Size >= 0 && ::fsetxattr(FFd, Name, Value.data(), static_cast<size_t>(Size), 0) == 0)
            continue;
        // An ACL decides who may read the file: it is kept, or the job fails. Other attributes
        // the user may not set (security.*, trusted.*) are left as cp leaves them.
        if (Acl || (errno != EPERM && errno != EACCES && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENODATA))
            Fail(errno);
    }
}

void TAtomicFile::PutInPlace(bool Replace)
{
    auto Fail = [&](int Error) { throw EFCreateError(Format(Msg::FCreateError, FPath), Error); };
    if (Replace || NamesReservation()) {
        if (::renameat(FDirFd, FTempName.c_str(), FDirFd, FName.c_str()) != 0)
            Fail(errno);
        return;
    }
    // Never over a file that appeared meanwhile.
    if (!RenameNoReplace(FDirFd, FTempName, FDirFd, FName)) {
        if (errno == EEXIST)
            throw ETargetExists(FPath);
        Fail(errno);
    }
}

TSyncLater::TSyncLater() : FUmask(CurrentUmask()) {}

TSyncLater::~TSyncLater()
{
    for (const auto& N : FNoted)
        ::close(N.Fd);
}

void TSyncLater::Note(int Dir, const std::string& Path, std::optional<dev_t> Device)
{
    {
        // A run writes folder after folder: the one noted last needs no second look.
        std::lock_guard Lock(FMutex);
        if (Path == FLastFolder)
            return;
    }
    struct stat St {};
    if (Device)
        St.st_dev = *Device;
    else if (::fstat(Dir, &St) != 0)
        return;
    std::lock_guard Lock(FMutex);
    FLastFolder = Path;
    for (const auto& N : FNoted)
        if (N.Device == St.st_dev)
            return;
    const int Fd = ::fcntl(Dir, F_DUPFD_CLOEXEC, 0);
    if (Fd >= 0)
        FNoted.push_back({St.st_dev, Fd, Path});
}

std::optional<TSyncLater::TFailure> TSyncLater::SyncAll()
{
    std::lock_guard Lock(FMutex);
    std::optional<TFailure> First;
    for (const auto& N : FNoted)
        if (::syncfs(N.Fd) != 0 && !First)
            First = TFailure{N.Folder, errno};
    return First;
}

// A new file's mode: the one asked for, less the umask (the run's, when there is one).
void TAtomicFile::GiveNewMode(TSyncLater* Later)
{
    if (::fchmod(FFd, FNewMode & ~(Later ? Later->Umask() : CurrentUmask())) != 0 && !CannotKeepModes(errno))
        throw EFCreateError(Format(Msg::FCreateError, FPath), errno);
}

// A new nameless file that replaces nothing is linked under the target's name at once: the
// link cannot replace what may have appeared there, and the name appears with the whole file
// behind it, so there is no temporary name to claim, check or clean up. False when the file is
// not such a one.
bool TAtomicFile::LinkInPlace(TSyncLater* Later)
{
    if (!FTempName.empty() || FReserved)
        return false;
    GiveNewMode(Later);
    if (!Later && ::fsync(FFd) != 0)
        throw EWriteError(Tr(Msg::WriteError), errno);
    const std::string Proc = "/proc/self/fd/" + std::to_string(FFd);
    if (::linkat(AT_FDCWD, Proc.c_str(), FDirFd, FName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST)
            throw ETargetExists(FPath);
        throw EFCreateError(Format(Msg::FCreateError, FPath), errno);
    }
    FCommitted = true;
    return true;
}

void TAtomicFile::Commit(bool Replace, TSyncLater* Later)
{
    if (FCommitted)
        return;
    if (!Replace && LinkInPlace(Later)) {
        AfterCommit(Later);
        return;
    }
    // What the new file replaces: an existing regular file keeps its mode, owner, group and
    // attributes; a new one gets the mode asked for. Until here the data is private.
    const TFd Existing(::openat(FDirFd, FName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat Old {};
    bool Replacing = Existing.Get() >= 0 && ::fstat(Existing.Get(), &Old) == 0 && S_ISREG(Old.st_mode);
    struct stat Reservation {};
    if (Replacing && FReserved && ::fstat(FReservedFd, &Reservation) == 0 && SameFile(Old, Reservation))
        Replacing = false;  // our own reservation
    if (Replacing)
        CarryOver(Existing.Get(), Old.st_mode & 07777);
    else
        GiveNewMode(Later);
    // An old file is never exchanged for one not yet on the disk; a new one may wait for the
    // run's end.
    if ((!Later || Replacing) && ::fsync(FFd) != 0)
        throw EWriteError(Tr(Msg::WriteError), errno);
    if (FTempName.empty())
        Link();
    // The name must still be our file: another user who can write in the folder may have put
    // something else there, and renaming that into place would lose the data for good.
    if (!NamesOurFile())
        throw EFCreateError(Format(Msg::FCreateError, FPath), ESTALE);
    {
        const TNamingStep Step;
        PutInPlace(Replace);
        FCommitted = true;
        ReleaseSlot(FSlot);
        ReleaseSlot(FReservedSlot);
    }
    AfterCommit(Later);
}

void TAtomicFile::AfterCommit(TSyncLater* Later)
{
    ::close(FFd);
    FFd = -1;
    if (Later) {
        const auto Slash = FFinalPath.rfind('/');
        Later->Note(FDirFd, Slash == std::string::npos ? "." : Slash == 0 ? "/" : FFinalPath.substr(0, Slash),
                    FOursKnown ? std::optional<dev_t>(FOurs.st_dev) : std::nullopt);
        return;
    }
    // The data is safe already; this makes the new name survive a crash too.
    if (::fsync(FDirFd) != 0 && !CannotSyncFolders(errno))
        throw EFolderSyncError(Format(Msg::FolderSyncError, FPath), errno);
}
