#include "desktop/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/Classes.h"
#include "platform/Fd.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The store's lock file, held with flock. Never through a symlink: a link planted there must
// not make us create or lock the file it names. One handle per store path and process, shared,
// so two stores in one process never wait for each other.
class TStoreLock {
public:
    explicit TStoreLock(const std::string& Path)
        : FFd(::open((Path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        FError = FFd.Get() < 0 ? errno : 0;
        while (FFd.Get() >= 0 && ::flock(FFd.Get(), LOCK_EX) != 0)
            if (errno != EINTR) {
                FError = errno;
                FHeld = false;
                return;
            }
        FHeld = FFd.Get() >= 0;
    }
    bool Held() const { return FHeld; }
    int Error() const { return FError; }

private:
    TFd FFd;  // closing it releases the lock
    bool FHeld = false;
    int FError = 0;
};

// Nothing when the lock cannot be had; Error then holds why.
std::shared_ptr<TStoreLock> AcquireLock(const std::string& Path, int& Error)
{
    static std::mutex Mutex;
    static std::map<std::string, std::weak_ptr<TStoreLock>> Locks;
    std::lock_guard Guard(Mutex);
    auto& Slot = Locks[Path];
    if (auto Held = Slot.lock())
        return Held;
    std::error_code Ec;
    fs::create_directories(fs::path(Path).parent_path(), Ec);
    auto Lock = std::make_shared<TStoreLock>(Path);
    if (!Lock->Held()) {
        Error = Lock->Error();
        return nullptr;
    }
    Slot = Lock;
    return Lock;
}

// The message with the system's reason beside it, for the user who must put it right.
std::string WithReason(const std::string& Message, int Error)
{
    return Error == 0 ? Message : Message + ": " + std::strerror(Error);
}

// The file's bytes; nothing when there is no file there. Any other failure raises, naming the
// file and the reason: a file we cannot read may hold what the user keeps, so it must never
// pass for an empty one.
std::string ReadStoreText(const std::string& Path)
{
    const TFd Fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (Fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        const int Error = errno;
        throw EFOpenError(WithReason(Format(Msg::FOpenError, Path), Error), Error);
    }
    const auto ReadFailed = [&Path](int Error) {
        return EReadError(WithReason("Cannot read the settings in " + Path, Error), Error);
    };
    struct stat St {};
    if (::fstat(Fd.Get(), &St) != 0)
        throw ReadFailed(errno);
    if (!S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode))  // a FIFO or a device: no end to wait for
        throw EFOpenError(Format(Msg::FOpenError, Path) + ": it is not a file");
    std::string Text;
    char Buffer[65536];
    for (;;) {
        const ssize_t N = ::read(Fd.Get(), Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0)
            throw ReadFailed(errno);  // EIO, EISDIR, ...: never taken for the end
        if (N == 0)
            return Text;
        Text.append(Buffer, static_cast<size_t>(N));
    }
}

// Moves the file to a name of its own beside it, never over an earlier copy.
std::string MoveAside(const std::string& Path)
{
    const auto Stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string Base = Path + ".unreadable-" + std::to_string(Stamp);
    for (int N = 1; N <= 1000; ++N) {
        const std::string Aside = N == 1 ? Base : Base + "-" + std::to_string(N);
        if (RenameNoReplace(AT_FDCWD, Path, AT_FDCWD, Aside))
            return Aside;
        if (errno != EEXIST)
            break;
    }
    throw EFCreateError(Format(Msg::FCreateError, Path));
}

// A key that only has subkeys exists by them; its own line is written when it gets values or
// is created empty. Writing each missing parent too would make a key N levels deep cost the
// file N lines of up to its whole length.
bool HasKey(const TRegKeys& Keys, const std::string& Key) { return Keys.Find(Key) || Keys.HasItemsBelow(Key); }

}  // namespace

TRegistryStore::TRegistryStore(std::string Path) : FPath(std::move(Path)) { Reload(); }

TRegistryStore::~TRegistryStore() = default;

std::string TRegistryStore::DefaultPath()
{
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    fs::path Base;
    if (Config && *Config && fs::path(Config).is_absolute()) {
        Base = Config;
    } else {
        const char* Home = std::getenv("HOME");
        Base = fs::path(Home && *Home ? Home : "/") / ".config";
    }
    return (Base / "veltrane" / "registry.reg").string();
}

void TRegistryStore::Reload()
{
    FKeys = TRegKeys();
    FReadError = nullptr;
    FParseError.clear();
    try {
        FKeys = ParseRegFile(ReadStoreText(FPath));
    } catch (const ERegFormatError& E) {
        FParseError = "Cannot read the settings in " + FPath + ", " + E.Message();
        FReadError = std::make_exception_ptr(ERegistryException(FParseError));
    } catch (const Exception&) {
        FReadError = std::current_exception();
    }
}

void TRegistryStore::CheckRead() const
{
    if (FReadError)
        std::rethrow_exception(FReadError);
}

bool TRegistryStore::KeyExists(const std::string& Key) const
{
    CheckRead();
    return HasKey(FKeys, Key);
}

std::optional<TRegistryStore::TKey> TRegistryStore::KeyOf(const std::string& Key) const
{
    CheckRead();
    const auto* Item = FKeys.FindItem(Key);
    if (!Item) {
        // Spelt as in the name of the subkey it exists by; names fold byte for byte.
        if (const auto* Below = FKeys.FirstBelow(Key))
            return TKey{Below->first.substr(0, Key.size()), {}};
        return std::nullopt;
    }
    TKey Out{Item->first, {}};
    Out.Values.assign(Item->second.begin(), Item->second.end());
    return Out;
}

std::optional<TRegValue> TRegistryStore::Value(const std::string& Key, const std::string& Name) const
{
    CheckRead();
    if (const TRegValues* Values = FKeys.Find(Key))
        if (const TRegValue* V = Values->Find(Name))
            return *V;
    return std::nullopt;
}

bool TRegistryStore::Modify(const std::function<bool(TRegKeys&)>& Change)
{
    FWriteFailure.clear();
    if (!FLock) {
        int Error = 0;
        auto Lock = AcquireLock(FPath, Error);
        if (!Lock) {
            FWriteFailure = WithReason("cannot lock " + FPath + ".lock", Error);
            return false;
        }
        FLock = std::move(Lock);
        Reload();
    } else if (FReadError && FParseError.empty()) {
        Reload();
    }
    if (FReadError && FParseError.empty()) {
        // A file we cannot read is never replaced.
        try {
            std::rethrow_exception(FReadError);
        } catch (const Exception& E) {
            FWriteFailure = E.Message();
        }
        return false;
    }
    if (!Change(FKeys))
        return true;  // nothing to change
    try {
        Save();
    } catch (const Exception& E) {
        FWriteFailure = WithReason(E.Message(), E.Error());
        Reload();  // the file is as it was; so is what we answer from
        return false;
    }
    return true;
}

void TRegistryStore::Save()
{
    TAtomicFile File(FPath, 0600);
    const std::string Text = SerializeRegFile(FKeys);
    if (Text.size() > static_cast<size_t>(INT32_MAX))
        throw EWriteError(Msg::WriteError, EFBIG);
    THandleStream(File.Handle()).WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    std::string Aside;
    if (!FParseError.empty())
        Aside = MoveAside(File.FinalPath());
    try {
        File.Commit();
    } catch (const Exception&) {
        if (!Aside.empty() && !RenameNoReplace(AT_FDCWD, Aside, AT_FDCWD, File.FinalPath()))
            FAsideNotice = FParseError + "; it was kept as " + Aside;
        throw;
    }
    if (!Aside.empty())
        FAsideNotice = FParseError + "; it was kept as " + Aside;
    FReadError = nullptr;
    FParseError.clear();
}

bool TRegistryStore::CreateKey(const std::string& Key)
{
    if (!IsWritableKeyName(Key))
        return false;
    if (Readable() && KeyExists(Key))
        return true;
    return Modify([&](TRegKeys& Keys) {
        if (HasKey(Keys, Key))
            return false;
        Keys.Put(Key);
        return true;
    });
}

bool TRegistryStore::SetValue(const std::string& Key, const std::string& Name, const TRegValue& Value)
{
    if (!IsWritableKeyName(Key) || !IsWritableValueName(Name))
        return false;
    return Modify([&](TRegKeys& Keys) {
        TRegValues& Values = Keys.Put(Key);
        if (const TRegValue* Old = Values.Find(Name); Old && *Old == Value)
            return false;
        Values.Put(Name) = Value;
        return true;
    });
}
