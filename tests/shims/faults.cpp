// LD_PRELOAD library that makes system calls fail on cue, for running the real programs into
// the failures users meet. VELTRANE_FAULT holds comma-separated rules:
//   read:FD:N   read() on descriptor FD fails with EIO once N bytes have come from it
//   write:N     write() to regular files but the standard streams fails with ENOSPC once N bytes have gone to them
//   flipwrite:N write() to regular files but the standard streams changes the Nth byte that goes to
//               them (from 0) and says all went well, as a failing disk or cable does
//   fsync       fsync(), fdatasync() and syncfs() fail with EIO
//   fsyncdir    fsync() of a folder fails with EIO (files still sync)
//   rename      rename(), renameat() and renameat2() fail with EIO
//   nothread    pthread_create() fails with EAGAIN, as under a process limit
//   slow:US     read() on descriptors other than the standard streams waits US microseconds
//               first, so that a job lasts long enough to watch
//   slowname:US:SUFFIX  read() on descriptors of files whose name ends in SUFFIX waits US
//               microseconds first: one slow source in a process that reads much else
//   slowwrite:US  write() to regular files but the standard streams waits US microseconds
//               first, so that the reading runs ahead of the writing
#include <atomic>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRules {
    int ReadFd = -1;
    long long ReadAfter = -1;
    long long WriteAfter = -1;
    long long FlipAt = -1;
    bool Fsync = false;
    bool FsyncDir = false;
    bool Rename = false;
    bool NoThread = false;
    long SlowReads = 0;
    long SlowWrites = 0;
    long SlowNamed = 0;
    char SlowSuffix[128] = {};
};

// Whether descriptor Fd is open on a file whose name ends in Suffix.
bool NamedWith(int Fd, const char* Suffix)
{
    char Link[64];
    char Name[4096];
    std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", Fd);
    const ssize_t N = ::readlink(Link, Name, sizeof Name - 1);
    if (N <= 0)
        return false;
    Name[N] = '\0';
    const size_t Length = std::strlen(Suffix);
    return static_cast<size_t>(N) >= Length && std::strcmp(Name + N - Length, Suffix) == 0;
}

const TRules& Rules()
{
    static const TRules R = [] {
        TRules Out;
        const char* Wanted = std::getenv("VELTRANE_FAULT");
        if (!Wanted)
            return Out;
        char Copy[256];
        std::snprintf(Copy, sizeof Copy, "%s", Wanted);
        char* Save = nullptr;
        for (char* Rule = strtok_r(Copy, ",", &Save); Rule; Rule = strtok_r(nullptr, ",", &Save)) {
            int Fd;
            long long N;
            if (std::sscanf(Rule, "read:%d:%lld", &Fd, &N) == 2) {
                Out.ReadFd = Fd;
                Out.ReadAfter = N;
            } else if (std::sscanf(Rule, "flipwrite:%lld", &N) == 1) {
                Out.FlipAt = N;
            } else if (std::sscanf(Rule, "write:%lld", &N) == 1) {
                Out.WriteAfter = N;
            } else if (std::strcmp(Rule, "fsync") == 0) {
                Out.Fsync = true;
            } else if (std::strcmp(Rule, "fsyncdir") == 0) {
                Out.FsyncDir = true;
            } else if (std::sscanf(Rule, "slowname:%lld:%127s", &N, Out.SlowSuffix) == 2) {
                Out.SlowNamed = static_cast<long>(N);
            } else if (std::sscanf(Rule, "slowwrite:%lld", &N) == 1) {
                Out.SlowWrites = static_cast<long>(N);
            } else if (std::sscanf(Rule, "slow:%lld", &N) == 1) {
                Out.SlowReads = static_cast<long>(N);
            } else if (std::strcmp(Rule, "rename") == 0) {
                Out.Rename = true;
            } else if (std::strcmp(Rule, "nothread") == 0) {
                Out.NoThread = true;
            }
        }
        return Out;
    }();
    return R;
}

template <class F>
F Next(const char* Name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, Name));
}

std::atomic<long long> BytesRead{0}, BytesWritten{0};

// Moves bytes with Move until Done reaches Limit, then fails with Error.
template <class F>
ssize_t UpTo(long long Limit, std::atomic<long long>& Done, int Error, size_t Count, F&& Move)
{
    const long long Left = Limit - Done.load();
    if (Left <= 0) {
        errno = Error;
        return -1;
    }
    const ssize_t N = Move(static_cast<long long>(Count) > Left ? static_cast<size_t>(Left) : Count);
    if (N > 0)
        Done += N;
    return N;
}

// fsync and fdatasync fail alike.
int Sync(int (*Real)(int), int Fd)
{
    struct stat St {};
    if (Rules().Fsync || (Rules().FsyncDir && ::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode))) {
        errno = EIO;
        return -1;
    }
    return Real(Fd);
}

}  // namespace

extern "C" {

ssize_t read(int Fd, void* Buffer, size_t Count)
{
    static const auto Real = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (Rules().SlowReads > 0 && Fd > 2)
        ::usleep(static_cast<useconds_t>(Rules().SlowReads));
    if (Rules().SlowNamed > 0 && Fd > 2 && NamedWith(Fd, Rules().SlowSuffix))
        ::usleep(static_cast<useconds_t>(Rules().SlowNamed));
    if (Fd == Rules().ReadFd && Rules().ReadAfter >= 0)
        return UpTo(Rules().ReadAfter, BytesRead, EIO, Count, [&](size_t N) { return Real(Fd, Buffer, N); });
    return Real(Fd, Buffer, Count);
}

ssize_t write(int Fd, const void* Buffer, size_t Count)
{
    static const auto Real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    struct stat St {};
    const bool RegularFile = Fd > 2 && ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode);
    if (Rules().SlowWrites > 0 && RegularFile)
        ::usleep(static_cast<useconds_t>(Rules().SlowWrites));
    if (Rules().WriteAfter >= 0 && RegularFile)
        return UpTo(Rules().WriteAfter, BytesWritten, ENOSPC, Count, [&](size_t N) { return Real(Fd, Buffer, N); });
    if (Rules().FlipAt >= 0 && RegularFile) {
        static std::atomic<long long> Flipped{0};
        const long long From = Flipped.fetch_add(static_cast<long long>(Count));
        if (Rules().FlipAt >= From && Rules().FlipAt < From + static_cast<long long>(Count)) {
            std::vector<unsigned char> Copy(static_cast<const unsigned char*>(Buffer), static_cast<const unsigned char*>(Buffer) + Count);
            Copy[static_cast<size_t>(Rules().FlipAt - From)] ^= 0x01;
            return Real(Fd, Copy.data(), Count);
        }
    }
    return Real(Fd, Buffer, Count);
}

int fsync(int Fd)
{
    static const auto Real = Next<int (*)(int)>("fsync");
    return Sync(Real, Fd);
}

int fdatasync(int Fd)
{
    static const auto Real = Next<int (*)(int)>("fdatasync");
    return Sync(Real, Fd);
}

int syncfs(int Fd)
{
    static const auto Real = Next<int (*)(int)>("syncfs");
    return Sync(Real, Fd);
}

int rename(const char* From, const char* To)
{
    static const auto Real = Next<int (*)(const char*, const char*)>("rename");
    if (Rules().Rename) {
        errno = EIO;
        return -1;
    }
    return Real(From, To);
}

int renameat(int FromDir, const char* From, int ToDir, const char* To)
{
    static const auto Real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (Rules().Rename) {
        errno = EIO;
        return -1;
    }
    return Real(FromDir, From, ToDir, To);
}

int renameat2(int FromDir, const char* From, int ToDir, const char* To, unsigned Flags)
{
    static const auto Real = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (Rules().Rename) {
        errno = EIO;
        return -1;
    }
    return Real(FromDir, From, ToDir, To, Flags);
}

int pthread_create(pthread_t* Thread, const pthread_attr_t* Attributes, void* (*Start)(void*), void* Argument)
{
    static const auto Real = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    if (Rules().NoThread)
        return EAGAIN;
    return Real(Thread, Attributes, Start, Argument);
}

}  // extern "C"
