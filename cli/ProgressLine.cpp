#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string Bytes(int64_t N)
{
    static const char* const Units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double V = static_cast<double>(N);
    int U = 0;
    while (V >= 1024 && U < 4) {
        V /= 1024;
        ++U;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, U == 0 ? "%.0f %s" : "%.1f %s", V, Units[U]);
    return Text;
}

// A count in a few digits: 950, 12.3 k, 82.3 M.
std::string Count(int64_t N)
{
    static const char* const Units[] = {"", " k", " M", " G", " T"};
    double V = static_cast<double>(N);
    int U = 0;
    while (V >= 1000 && U < 4) {
        V /= 1000;
        ++U;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, U == 0 ? "%.0f%s" : "%.1f%s", V, Units[U]);
    return Text;
}

}  // namespace

void TProgressLine::operator()(int64_t Done, int64_t Total)
{
    FDone = Done;
    FTotal = Total;
    if (!FEnabled)
        return;
    const auto Now = TClock::now();
    if (Now - FStart < std::chrono::milliseconds(400) || Now - FDrawn < std::chrono::milliseconds(100))
        return;
    Draw(Now);
}

void TProgressLine::Finish()
{
    if (FShown)
        Draw(TClock::now());
    Clear();
}

void TProgressLine::Clear()
{
    if (FShown)
        std::fprintf(stderr, "\r%*s\r", FWidth, "");
    FShown = false;
    FWidth = 0;
}

void TProgressLine::Draw(TClock::time_point Now)
{
    FDrawn = Now;
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    const double Speed = Seconds > 0 ? static_cast<double>(FDone) / Seconds : 0;
    std::string Line;
    if (FFilesTotal >= 0)
        Line = std::to_string(FFilesDone) + " of " + std::to_string(FFilesTotal) + " files  ";
    const auto Amount = [this](int64_t N) { return FUnit ? Count(N) : Bytes(N); };
    Line += Amount(FDone);
    if (FTotal > 0)
        Line += " of " + Amount(FTotal);
    if (FUnit)
        Line += std::string(" ") + FUnit;
    Line += "  " + Amount(static_cast<int64_t>(Speed)) + "/s";
    if (FTotal > 0 && Speed > 0) {
        const auto Left = static_cast<long>(static_cast<double>(FTotal - FDone) / Speed + 0.5);
        char Time[32];
        std::snprintf(Time, sizeof Time, "  %ld:%02ld left", Left / 60, Left % 60);
        Line += Time;
    }
    const int Width = static_cast<int>(Line.size());
    std::fprintf(stderr, "\r%s%*s", Line.c_str(), std::max(FWidth - Width, 0), "");
    std::fflush(stderr);
    FWidth = std::max(FWidth, Width);
    FShown = true;
}
