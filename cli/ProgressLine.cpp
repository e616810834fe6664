#include "cli/ProgressLine.h"

#include "platform/Translate.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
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

namespace {

// The terminal columns Text takes: a wide character (CJK) two, as the locale's character set says.
int Columns(const std::string& Text)
{
    std::mbstate_t State{};
    int Width = 0;
    for (size_t At = 0; At < Text.size();) {
        wchar_t C;
        const size_t N = std::mbrtowc(&C, Text.data() + At, Text.size() - At, &State);
        if (N == 0 || N == static_cast<size_t>(-1) || N == static_cast<size_t>(-2)) {
            State = {};
            ++At;
            ++Width;
            continue;
        }
        At += N;
        Width += std::max(::wcwidth(C), 1);
    }
    return Width;
}

}  // namespace

std::string TimeLeft(double Seconds)
{
    constexpr double Day = 86400, Year = 365 * Day;
    if (!(Seconds < Year))  // a search of a huge space, or no speed yet
        return Tr("more than a year");
    const auto Left = static_cast<long>(Seconds + 0.5);
    char Text[32];
    if (Seconds >= 2 * Day)
        return TrCount("%1 days", "%1 days", static_cast<uint64_t>(Left / 86400), {std::to_string(Left / 86400)});
    if (Left >= 3600)
        std::snprintf(Text, sizeof Text, "%ld:%02ld:%02ld", Left / 3600, Left / 60 % 60, Left % 60);
    else
        std::snprintf(Text, sizeof Text, "%ld:%02ld", Left / 60, Left % 60);
    return Text;
}

void TProgressLine::Draw(TClock::time_point Now)
{
    FDrawn = Now;
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    const double Speed = Seconds > 0 ? static_cast<double>(FDone) / Seconds : 0;
    std::string Line;
    if (FFilesTotal >= 0)
        Line = TrCount("%1 of %2 files", "%1 of %2 files", static_cast<uint64_t>(FFilesTotal),
                       {std::to_string(FFilesDone), std::to_string(FFilesTotal)}) +
               "  ";
    const auto Amount = [this](int64_t N) { return FUnit ? Count(N) : Bytes(N); };
    if (FUnit)
        Line += FTotal > 0 ? Tr(FUnitOfTotal, {Amount(FDone), Amount(FTotal)}) : Tr(FUnit, {Amount(FDone)});
    else
        Line += FTotal > 0 ? Tr("%1 of %2", {Amount(FDone), Amount(FTotal)}) : Amount(FDone);
    Line += "  " + Amount(static_cast<int64_t>(Speed)) + "/s";
    if (FTotal > 0 && Speed > 0) {
        Line += "  " + Tr("%1 left", {TimeLeft(static_cast<double>(FTotal - FDone) / Speed)});
    }
    // Columns, not bytes: the next line pads over this one's.
    const int Width = Columns(Line);
    std::fprintf(stderr, "\r%s%*s", Line.c_str(), std::max(FWidth - Width, 0), "");
    std::fflush(stderr);
    FWidth = std::max(FWidth, Width);
    FShown = true;
}
