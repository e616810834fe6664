#include "platform/AtomicFile.h"

#include "platform/SysUtils.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary names that exist while a file is written or committed, so that SIGINT, SIGTERM,
// SIGHUP and exit() can remove them. Fixed storage: the handler may touch nothing else.
struct TCleanupSlot {
    std::atomic<int> DirFd{-1};  // -1: free
    char Name[256] = {};
};
std::array<TCleanupSlot, 16> Slots;
std::mutex SlotMutex;  // between threads that claim slots; the handler only reads

void RemoveTemporaries()
{
    for (auto& S : Slots) {
        const int Dir = S.DirFd.load(std::memory_order_acquire);
        if (Dir >= 0)
            ::unlinkat(Dir, S.Name, 0);
    }
}

extern "C" void RemoveTemporariesAndDie(int Signal)
{
    const int Saved = errno;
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

int ClaimSlot(int DirFd, const std::string& Name)
{
    if (Name.size() >= sizeof TCleanupSlot::Name)
        return -1;
    std::lock_guard Lock(SlotMutex);
    for (size_t I = 0; I < Slots.size(); ++I) {
        if (Slots[I].DirFd.load(std::memory_order_relaxed) >= 0)
            continue;
        std::memcpy(Slots[I].Name, Name.c_str(), Name.size() + 1);
        Slots[I].DirFd.store(DirFd, std::memory_order_release);
        return static_cast<int>(I);
    }
    return -1;  // more files at once than slots: only that file's cleanup on a signal is lost
}

void ReleaseSlot(int& Slot)
{
    if (Slot < 0)
        return;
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

// Tries new names for a file beside Name (hidden, random) until Make takes one. The name taken;
// empty, with errno set, when Make fails otherwise than because the name exists, or too often.
std::string FreshName(const std::string& Name, const std::function<bool(const std::string&)>& Make)
{
    for (int Try = 0; Try < 100; ++Try) {
        const std::string Temp = "." + Name.substr(0, 200) + "." + RandomSuffix();
        if (Make(Temp))
            return Temp;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// The file a path leads to when symlinks at its end are followed, as a plain create would;
// the folders on the way are left to the kernel.
std::string FollowLinks(std::string Path)
{
    for (int Hops = 0; Hops < 40; ++Hops) {
        struct stat St {};
        if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode))
            return Path;
        std::string Link(4096, '\0');
        const ssize_t N = ::readlink(Path.c_str(), Link.data(), Link.size());
        if (N <= 0 || static_cast<size_t>(N) >= Link.size())
            return Path;
        Link.resize(static_cast<size_t>(N));
        if (Link[0] == '/') {
            Path = Link;
        } else {
            const auto Slash = Path.rfind('/');
            Path = (Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1)) + Link;
        }
    }
    return Path;
}

std::atomic<bool> NamelessAllowed{true};

}  // namespace

void SetNamelessFilesAllowed(bool Allowed) { NamelessAllowed = Allowed; }

bool RenameNoReplace(int FromDir, const std::string& From, int ToDir, const std::string& To)
{
    if (::renameat2(FromDir, From.c_str(), ToDir, To.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No RENAME_NOREPLACE on this filesystem: a link fails as well when the name exists.
    if (::linkat(FromDir, From.c_str(), ToDir, To.c_str(), 0) != 0)
        return false;
    ::unlinkat(FromDir, From.c_str(), 0);
    return true;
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

TAtomicFile::TAtomicFile(const std::string& Path, mode_t NewMode) : FPath(Path), FNewMode(NewMode & 07777)
{
    auto Fail = [&](int Error) {
        if (FFd >= 0)
            ::close(FFd);
        if (FDirFd >= 0)
            ::close(FDirFd);
        FFd = FDirFd = -1;
        throw EFCreateError(Format(Msg::FCreateError, Path), Error);
    };
    if (Path.empty() || Path.back() == '/')
        Fail(EISDIR);
    FFinalPath = FollowLinks(Path);
    const auto Slash = FFinalPath.rfind('/');
    const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : FFinalPath.substr(0, Slash);
    FName = Slash == std::string::npos ? FFinalPath : FFinalPath.substr(Slash + 1);
    if (FName.empty() || FName == "." || FName == "..")
        Fail(EISDIR);

    FDirFd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDirFd < 0)
        Fail(errno);
    struct stat St {};
    if (::fstatat(FDirFd, FName.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode))
        Fail(EISDIR);

    InstallCleanup();
    // Nameless while written: nobody can open it, and even SIGKILL or a power loss leaves
    // nothing. It gets a name at Commit, which needs /proc to link it.
    if (NamelessAllowed && ::access("/proc/self/fd", X_OK) == 0)
        FFd = ::openat(FDirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FFd < 0) {
        // No O_TMPFILE here: a new name of our own, never one that exists or a symlink.
        const std::string Temp = FreshName(FName, [this](const std::string& T) {
            FFd = ::openat(FDirFd, T.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return FFd >= 0;
        });
        if (Temp.empty())
            Fail(errno);
        // Claimed only once it is ours: a signal must never remove another's file.
        FSlot = ClaimSlot(FDirFd, Temp);
        FTempName = Temp;
    }
}

TAtomicFile::~TAtomicFile()
{
    if (!FCommitted && !FTempName.empty() && NamesOurFile())
        ::unlinkat(FDirFd, FTempName.c_str(), 0);
    ReleaseSlot(FSlot);
    if (FFd >= 0)
        ::close(FFd);
    if (FDirFd >= 0)
        ::close(FDirFd);
}

bool TAtomicFile::NamesOurFile() const
{
    struct stat Ours {}, Named {};
    return ::fstat(FFd, &Ours) == 0 && ::fstatat(FDirFd, FTempName.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
           Ours.st_dev == Named.st_dev && Ours.st_ino == Named.st_ino;
}

void TAtomicFile::Link()
{
    // The nameless file gets a name of its own beside the target, then the rename puts it in
    // place: a link cannot replace an existing file.
    const std::string Proc = "/proc/self/fd/" + std::to_string(FFd);
    const std::string Temp = FreshName(FName, [&](const std::string& T) {
        return ::linkat(AT_FDCWD, Proc.c_str(), FDirFd, T.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (Temp.empty())
        throw EFCreateError(Format(Msg::FCreateError, FPath), errno);
    FSlot = ClaimSlot(FDirFd, Temp);
    FTempName = Temp;
}

void TAtomicFile::PutInPlace(bool Replace)
{
    auto Fail = [&](int Error) { throw EFCreateError(Format(Msg::FCreateError, FPath), Error); };
    if (Replace) {
        if (::renameat(FDirFd, FTempName.c_str(), FDirFd, FName.c_str()) != 0)
            Fail(errno);
        return;
    }
    // Never over a file that appeared meanwhile.
    if (!RenameNoReplace(FDirFd, FTempName, FDirFd, FName))
        Fail(errno);
}

void TAtomicFile::Commit(bool Replace)
{
    if (FCommitted)
        return;
    // The final mode only now: until here the data is private.
    struct stat Existing {};
    const bool Exists = ::fstatat(FDirFd, FName.c_str(), &Existing, 0) == 0 && S_ISREG(Existing.st_mode);
    const mode_t Mode = Exists ? (Existing.st_mode & 07777) : (FNewMode & ~CurrentUmask());
    if (::fchmod(FFd, Mode) != 0)
        throw EFCreateError(Format(Msg::FCreateError, FPath), errno);
    if (::fsync(FFd) != 0)
        throw EWriteError(Msg::WriteError, errno);
    if (FTempName.empty())
        Link();
    // The name must still be our file: another user who can write in the folder may have put
    // something else there, and renaming that into place would lose the data for good.
    if (!NamesOurFile())
        throw EFCreateError(Format(Msg::FCreateError, FPath), ESTALE);
    PutInPlace(Replace);
    FCommitted = true;
    ReleaseSlot(FSlot);
    ::close(FFd);
    FFd = -1;
    ::fsync(FDirFd);  // the data is safe already; this makes the new name survive a crash too
}
