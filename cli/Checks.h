// What veltrane-cli refuses before it asks for the password.
#pragma once

#include "cli/Arguments.h"

#include <optional>

// Says why, and returns the exit status, when the source cannot be read, the target is the
// source (standard output included), or an existing regular target is not to be replaced;
// warns when a target to be replaced has other hard links. Nothing when the job may run.
std::optional<int> CheckFiles(const TArguments& Args);
