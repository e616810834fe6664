// What veltrane-cli says on standard error, and the statuses it ends with.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitBrokenPipe = 128 + SIGPIPE;

// "veltrane-cli: Text" on a line of its own.
void Say(const std::string& Text);

// Says Text and where help is to be had; returns ExitUsage.
int UsageError(const std::string& Text);

// Why a target is refused, before the job or when it turns so meanwhile.
std::string TargetExists(const std::string& Target);
std::string TargetIsSource(const std::string& Target);

// A target to be replaced that has other hard links.
std::string HardLinkWarning(const std::string& Target);
// Decrypted input whose last Bytes make no whole block.
std::string FragmentWarning(const std::string& Source, int32_t Bytes);

// A decryption that looks like a wrong password's; Target empty: the one target of the run.
std::string ScrambledWarning(const std::string& Target);

// Text and, beside it, the system's reason for Error (none when Error is 0).
std::string WithReason(const std::string& Text, int Error);
