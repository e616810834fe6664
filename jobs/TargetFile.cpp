#include "TargetFile.h"

#include "SysUtils.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

TTargetFile::TTargetFile(const std::string& Path, bool StdStreams, mode_t NewMode, bool Replace) : FReplace(Replace)
{
    if (StdStreams && Path == "-") {
        FStream = std::make_unique<THandleStream>(STDOUT_FILENO);
    } else {
        struct stat St {};
        const bool Exists = ::stat(Path.c_str(), &St) == 0;
        if (Exists && !S_ISREG(St.st_mode)) {
            // A FIFO or a device: nothing to rename over, so it is written directly.
            FStream = std::make_unique<TFileStream>(Path, fmCreate);
        } else {
            if (Exists && FileIsHeld(Path))  // the source: refuse before writing
                throw EFCreateError(Format(Msg::FCreateError, Path), EBUSY);
            if (Exists && !Replace)
                throw EFCreateError(Format(Msg::FCreateError, Path), EEXIST);
            FAtomic = std::make_unique<TAtomicFile>(Path, NewMode);
            FStream = std::make_unique<THandleStream>(FAtomic->Handle());
        }
    }
    FBuffered = std::make_unique<TBufferedWriteStream>(*FStream);
}

TTargetFile::~TTargetFile()
{
    FBuffered.reset();  // what is gathered goes nowhere without a Commit
    FStream.reset();
    FAtomic.reset();
}

void TTargetFile::Commit()
{
    FBuffered->Flush();
    if (FAtomic)
        FAtomic->Commit(FReplace);
}
