// veltrane-cli's runs: the request its arguments make, and how it words and shows what the run
// engine planned and what came of each file.
#pragma once

#include "cli/Arguments.h"
#include "jobs/Run.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The age keys and settings of a run, from the arguments; empty for .vlq.
struct TAgeSetup {
    std::optional<TAgeEncryption> Encryption;  // encrypt --age
    std::vector<std::unique_ptr<TX25519Identity>> Identities;  // decrypt -i
    bool NoPassword = false;  // keys only: no password was asked for
    std::optional<TUpgrade> Upgrade;  // upgrade: the new file's passphrase and the rules
};

// The run the arguments ask for: SOURCE TARGET, or SOURCE... into a folder.
TRunRequest RequestOf(const TArguments& Args);

// Whether Plan is the form with one file and its target (or standard input and output), which
// is worded as one job; else it is a run of many files (a folder made again included).
bool IsSingleJob(const TArguments& Args, const TRunPlan& Plan);

// Says why the single job cannot run, before the password is asked for; warns of a target's
// other hard links. Returns the exit status when it cannot run.
std::optional<int> CheckSingleJob(const TArguments& Args, const TRunItem& Item);

// Runs the one job: its progress line, its warnings, its exit status.
int RunSingleJob(const TArguments& Args, const TRunItem& Item, const std::string& Password, const TAgeSetup& Age);

// Runs the plan of many files, up to Args.Jobs at once, and reports each in order as it ends,
// then the summary; the exit status: 0 when every file was written, else 1.
int RunMany(const TArguments& Args, const TRunPlan& Plan, const std::string& Password, const TAgeSetup& Age);
