// The places users keep files that behave unlike a plain local folder: a shared sticky folder
// where another user may plant links, and filesystems without hard links, modes or O_TMPFILE.
// Each needs root and something of the machine; where that is missing, Reason() says what.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// fs.protected_symlinks on for the object's life (Debian's default), as it was afterwards. The
// setting is the machine's: tests that run side by side (ctest -j) take turns through a lock, so
// that one never puts it back under another.
class TProtectedSymlinks {
public:
    TProtectedSymlinks() : FLock(::open("/tmp/veltrane-test-protected-symlinks.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (FLock >= 0)
            ::flock(FLock, LOCK_EX);
        if (::geteuid() != 0) {
            FReason = "needs root to turn on fs.protected_symlinks";
            return;
        }
        std::ifstream In(Knob);
        if (!(In >> FOld)) {
            FReason = "no fs.protected_symlinks here";
            return;
        }
        std::ofstream Out(Knob);
        if (!(Out << "1\n") || !Out.flush())
            FReason = "cannot turn on fs.protected_symlinks";
    }
    ~TProtectedSymlinks()
    {
        if (FReason.empty() && FOld != "1")
            std::ofstream(Knob) << FOld << "\n";
        if (FLock >= 0)
            ::close(FLock);  // and the next may go
    }
    TProtectedSymlinks(const TProtectedSymlinks&) = delete;
    TProtectedSymlinks& operator=(const TProtectedSymlinks&) = delete;
    const std::string& Reason() const { return FReason; }

private:
    static constexpr const char* Knob = "/proc/sys/fs/protected_symlinks";
    int FLock;
    std::string FOld;
    std::string FReason;
};

// A folder anyone may write in, as /tmp: sticky, mode 1777. Link names a symlink in it owned by
// user 65534 (another user than the one who runs the program), pointing to Target.
inline void PlantLink(const std::filesystem::path& Shared, const std::string& Link, const std::string& Target)
{
    std::filesystem::create_directory(Shared);
    ::chmod(Shared.c_str(), 01777);
    std::filesystem::create_symlink(Target, Shared / Link);
    if (::lchown((Shared / Link).c_str(), 65534, 65534) != 0)
        std::perror("lchown");
}

// A small filesystem of another kind mounted at Dir for the object's life: exFAT through FUSE (no
// hard links, no RENAME_NOREPLACE, no O_TMPFILE, modes shown as 0777) or FAT through fusefat
// (the same, and fchmod fails with ENOSYS).
class TFuseMount {
public:
    enum TKind { ExFat, Fat };
    TFuseMount(TKind Kind, const std::filesystem::path& Dir) : FDir(Dir), FImage(Dir.string() + ".img")
    {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            FReason = "needs root and /dev/fuse to mount a FUSE filesystem";
            return;
        }
        std::filesystem::create_directories(Dir);
        const std::string Image = "'" + FImage + "'", Mount = "'" + Dir.string() + "'";
        std::string Line;
        if (Kind == ExFat) {
            // exfat-fuse wants a block device.
            Line = "command -v mkfs.exfat && command -v mount.exfat-fuse && truncate -s 32M " + Image + " && mkfs.exfat " +
                   Image + " && dev=$(losetup -f --show " + Image + ") && echo \"$dev\" > " + Image +
                   ".dev && mount.exfat-fuse \"$dev\" " + Mount;
        } else {
            Line = "command -v mkfs.vfat && command -v fusefat && truncate -s 32M " + Image + " && mkfs.vfat " + Image +
                   " && fusefat -o rw+ " + Image + " " + Mount;
        }
        if (std::system(("{ " + Line + " ; } >/dev/null 2>&1").c_str()) != 0) {
            FReason = Kind == ExFat ? "cannot mount exFAT through FUSE here (exfat-fuse, exfatprogs, a loop device)"
                                    : "cannot mount FAT through fusefat here (fusefat, dosfstools)";
            return;
        }
        FMounted = true;
    }
    ~TFuseMount()
    {
        if (FMounted)
            ::umount2(FDir.c_str(), MNT_DETACH);
        std::ifstream Dev(FImage + ".dev");
        std::string Loop;
        if (Dev >> Loop)
            (void)std::system(("losetup -d '" + Loop + "' 2>/dev/null").c_str());
        std::error_code Ec;
        std::filesystem::remove(FImage, Ec);
        std::filesystem::remove(FImage + ".dev", Ec);
    }
    TFuseMount(const TFuseMount&) = delete;
    TFuseMount& operator=(const TFuseMount&) = delete;
    const std::string& Reason() const { return FReason; }

private:
    std::filesystem::path FDir;
    std::string FImage;
    std::string FReason;
    bool FMounted = false;
};
