// LD_PRELOAD library that, as the process ends, looks through all of its writable memory for a
// secret, or any 12-byte piece of it, and writes to VELTRANE_SCAN_REPORT where copies survived
// ("clean" when none did). The secret is the first line of the file VELTRANE_SCAN_SECRET, held
// in a page of its own that the scan skips. VELTRANE_SCAN_WORDS may name a file of 32-bit words
// (an expanded key): any 12-byte piece of it counts too, and so does any one word repeated four
// times, as a vector register broadcasts it. No allocation on the way, so the scan sees the
// memory as the program left it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

char* Secret = nullptr;  // in its own page
size_t SecretLength = 0;
char* Words = nullptr;  // the words' table, then each word four times; in pages of their own
size_t WordsLength = 0;
constexpr size_t PageSize = 4096;
constexpr size_t PieceLength = 12;
constexpr size_t Broadcast = 16;

__attribute__((constructor)) void LoadSecret()
{
    const char* Path = ::getenv("VELTRANE_SCAN_SECRET");
    if (!Path)
        return;
    void* Page = ::mmap(nullptr, PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Page == MAP_FAILED)
        return;
    Secret = static_cast<char*>(Page);
    const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const ssize_t N = ::read(Fd, Secret, PageSize - 1);
    ::close(Fd);
    SecretLength = N > 0 ? static_cast<size_t>(N) : 0;
    if (const void* End = std::memchr(Secret, '\n', SecretLength))
        SecretLength = static_cast<size_t>(static_cast<const char*>(End) - Secret);
}

__attribute__((constructor)) void LoadWords()
{
    const char* Path = ::getenv("VELTRANE_SCAN_WORDS");
    if (!Path)
        return;
    void* Pages = ::mmap(nullptr, 2 * PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Pages == MAP_FAILED)
        return;
    Words = static_cast<char*>(Pages);
    const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const ssize_t N = ::read(Fd, Words, PageSize / 4);
    ::close(Fd);
    WordsLength = N > 0 ? static_cast<size_t>(N) / 4 * 4 : 0;
    char* Broadcasts = Words + PageSize;
    for (size_t W = 0; W < WordsLength; W += 4)
        for (size_t Copy = 0; Copy < Broadcast; Copy += 4)
            std::memcpy(Broadcasts + W / 4 * Broadcast + Copy, Words + W, 4);
}

bool Ours(const void* Hit)
{
    const char* P = static_cast<const char*>(Hit);
    return (Secret && P >= Secret && P < Secret + PageSize) || (Words && P >= Words && P < Words + 2 * PageSize);
}

void Append(char* Out, size_t& Used, size_t Room, const char* Text, size_t Length)
{
    for (size_t I = 0; I < Length && Used + 1 < Room; ++I)
        Out[Used++] = Text[I];
}

__attribute__((destructor)) void Scan()
{
    const char* ReportPath = ::getenv("VELTRANE_SCAN_REPORT");
    if (!ReportPath || ((!Secret || SecretLength < PieceLength) && WordsLength < PieceLength))
        return;
    static char Maps[1 << 16];
    const int MapsFd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (MapsFd < 0)
        return;
    size_t Length = 0;
    for (ssize_t N; (N = ::read(MapsFd, Maps + Length, sizeof Maps - 1 - Length)) > 0;)
        Length += static_cast<size_t>(N);
    ::close(MapsFd);
    Maps[Length] = '\0';

    static char Report[4096];
    size_t Used = 0;
    for (char* Line = Maps; *Line;) {
        char* Next = std::strchr(Line, '\n');
        if (Next)
            *Next = '\0';
        unsigned long From = 0, To = 0;
        char Perms[5] = {};
        char* Rest = Line;
        From = std::strtoul(Rest, &Rest, 16);
        To = std::strtoul(Rest + 1, &Rest, 16);
        std::memcpy(Perms, Rest + 1, 4);
        const bool Scannable = Perms[0] == 'r' && Perms[1] == 'w' && To - From < (1ul << 30) &&
                               !std::strstr(Line, "[vvar]") && !std::strstr(Line, "[vsyscall]");
        auto Find = [&](const char* Needle, size_t NeedleLength, const char* What, size_t Index) {
            const char* At = reinterpret_cast<const char*>(From);
            const char* End = reinterpret_cast<const char*>(To);
            while (Scannable && At < End) {
                const void* Hit = ::memmem(At, static_cast<size_t>(End - At), Needle, NeedleLength);
                if (!Hit)
                    break;
                At = static_cast<const char*>(Hit) + 1;
                if (Ours(Hit))
                    continue;
                char Where[64];
                const int N = std::snprintf(Where, sizeof Where, "%s %zu at %p in ", What, Index, Hit);
                Append(Report, Used, sizeof Report, Where, static_cast<size_t>(N));
                Append(Report, Used, sizeof Report, Line, std::strlen(Line));
                Append(Report, Used, sizeof Report, "\n", 1);
            }
        };
        // Pieces of it too: a freed block keeps all but its first bytes.
        for (size_t Piece = 0; SecretLength >= PieceLength && Piece < SecretLength; Piece += PieceLength) {
            const size_t Start = Piece + PieceLength <= SecretLength ? Piece : SecretLength - PieceLength;
            Find(Secret + Start, PieceLength, "piece", Start);
        }
        for (size_t Piece = 0; WordsLength >= PieceLength && Piece < WordsLength; Piece += PieceLength) {
            const size_t Start = Piece + PieceLength <= WordsLength ? Piece : WordsLength - PieceLength;
            Find(Words + Start, PieceLength, "key piece", Start);
        }
        for (size_t W = 0; W < WordsLength / 4; ++W)
            Find(Words + PageSize + W * Broadcast, Broadcast, "key word broadcast", W);
        if (!Next)
            break;
        Line = Next + 1;
    }
    if (Used == 0)
        Append(Report, Used, sizeof Report, "clean", 5);
    const int Out = ::open(ReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (Out >= 0) {
        [[maybe_unused]] const ssize_t W = ::write(Out, Report, Used);
        ::close(Out);
    }
}

}  // namespace
