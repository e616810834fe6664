// A run of many files from the desktop: each written beside its source, as veltrane-cli's
// many-files form writes them, and what became of each.
#pragma once

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TRunItem {
    enum TState { Ready, Refused, Skipped, Written, Failed, NotRun };
    QString Source;
    QString Target;
    bool Encrypt = true;
    bool Replace = false;  // the target exists and the user said to replace it
    TState State = Ready;
    QString Why;  // for Refused and Failed
};

// What each of Files (absolute paths) becomes. Refused: a folder, a name without ".vlq" to
// decrypt, a target that another item also makes or that is another item's source.
std::vector<TRunItem> PlanRun(const QStringList& Files, TRunDirection Direction);

// The box at the end of a run: what was written, what was not and why. Cancelled: the run was
// stopped, and the items never started say so.
QString RunSummary(const std::vector<TRunItem>& Items, bool Cancelled);
