// The form with many SOURCEs written into a folder: what each becomes, and the run of their jobs.
#pragma once

#include "cli/Arguments.h"

#include <cstdint>
#include <string>
#include <vector>

// Everything a run is to do, in the order it is reported: made from the operands before the
// password is asked for, so that nothing is written until every target name is known.
class TBatch {
public:
    explicit TBatch(const TArguments& Args);
    // Runs the files' jobs, up to Args.Jobs at once, and reports each in order as it ends,
    // then the summary; the exit status: 0 when every file was written, else 1.
    int Run(const std::string& Password);

    enum class TKind { File, Folder, Refused, Skipped };
    struct TItem {
        TKind Kind;
        std::string Source, Target, Message;  // Message: why it is refused or skipped
        int64_t Parent = -1;                  // the folder item it is made in
        int64_t Size = -1;                    // a regular file's length
    };

private:
    void AddOperand(const std::string& Source);
    void AddTree(const std::string& Folder, const std::string& Target, int64_t Parent);
    void AddFile(const std::string& Source, const std::string& Name, const std::string& Folder, int64_t Parent,
                 int64_t Size);
    void RefuseCollisions();

    const TArguments& FArgs;
    std::vector<TItem> FItems;
};
