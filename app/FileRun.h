// A run of many files from the desktop, each written beside its source: what the window asks
// the run engine for, and how it words what each file came to.
#pragma once

#include "jobs/Run.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What each of Files (absolute paths) becomes: files only, each beside its source; an existing
// target is marked for the window to ask about. Decrypting takes NAME.vlq and NAME.age; an
// upgrade makes NAME.age of each NAME.vlq.
TRunPlan PlanWindowRun(const QStringList& Files, TRunDirection Direction, bool Upgrade = false);

// What a run did to each file, as its summary says it.
enum class TRunWords { Written, Upgraded, UpgradedAndRemoved };

// The box at the end of a run: what was written, what was not and why. Outcomes: one per item,
// or none when nothing ran. Cancelled: the run was stopped, and the items never started say so.
QString RunSummary(const TRunPlan& Items, const std::vector<TRunOutcome>& Outcomes, bool Cancelled,
                   const std::optional<TSyncLater::TFailure>& Unsynced = std::nullopt,
                   TRunWords Words = TRunWords::Written);

// A path as the window shows it, and as the system takes it.
QString ShownPath(const std::string& Path);
std::string LocalPath(const QString& Path);
