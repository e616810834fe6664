// LD_PRELOAD library that, as the process ends, looks through all of its writable memory for a
// secret, or any 12-byte piece of it, and writes to VELTRANE_SCAN_REPORT where copies survived
// ("clean" when none did). The secret is the first line of the file VELTRANE_SCAN_SECRET, held
// in pages of their own that the scan skips; it is looked for in UTF-8, as written, and in
// UTF-16LE, as Qt holds text. VELTRANE_SCAN_PIECE may make its pieces shorter, for a short
// secret. VELTRANE_SCAN_WORDS may name a file of 32-bit words (an expanded key): any 12-byte
// piece of it counts too, and so does any one word repeated four times, as a vector register
// broadcasts it. No allocation on the way, so the scan sees the memory as the program left it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t PageSize = 4096;
constexpr size_t SecretPages = 3;  // the secret, then its UTF-16 form in up to twice the bytes
char* Secret = nullptr;
size_t SecretLength = 0;
char* Secret16 = nullptr;
size_t Secret16Length = 0;
char* Words = nullptr;  // the words' table, then each word four times; in pages of their own
size_t WordsLength = 0;
constexpr size_t PieceLength = 12;
size_t SecretPiece = PieceLength;
constexpr size_t Broadcast = 16;

// Secret16 from the secret's UTF-8, up to the first byte that is not UTF-8 (characters outside
// the 16-bit range become surrogate pairs).
void EncodeUtf16()
{
    const auto* In = reinterpret_cast<const unsigned char*>(Secret);
    size_t At = 0;
    while (At < SecretLength) {
        const unsigned Lead = In[At];
        const size_t Length = Lead < 0x80         ? 1
                              : Lead >> 5 == 0x6  ? 2
                              : Lead >> 4 == 0xe  ? 3
                              : Lead >> 3 == 0x1e ? 4
                                                  : 0;
        if (Length == 0 || At + Length > SecretLength)
            break;
        unsigned long Code = Length == 1 ? Lead : Lead & (0x7fu >> Length);
        size_t I = 1;
        for (; I < Length && (In[At + I] & 0xc0) == 0x80; ++I)
            Code = Code << 6 | (In[At + I] & 0x3f);
        if (I < Length)
            break;
        At += Length;
        auto Put = [](unsigned long Unit) {
            Secret16[Secret16Length++] = static_cast<char>(Unit & 0xff);
            Secret16[Secret16Length++] = static_cast<char>(Unit >> 8);
        };
        if (Code >= 0x10000) {
            Put(0xd800 + ((Code - 0x10000) >> 10));
            Put(0xdc00 + ((Code - 0x10000) & 0x3ff));
        } else {
            Put(Code);
        }
    }
}

__attribute__((constructor)) void LoadSecret()
{
    const char* Path = ::getenv("VELTRANE_SCAN_SECRET");
    if (!Path)
        return;
    if (const char* Piece = ::getenv("VELTRANE_SCAN_PIECE"))
        if (const size_t Length = std::strtoul(Piece, nullptr, 10); Length >= 4)  // shorter ones match by chance
            SecretPiece = Length;
    void* Page = ::mmap(nullptr, SecretPages * PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Page == MAP_FAILED)
        return;
    Secret = static_cast<char*>(Page);
    Secret16 = Secret + PageSize;
    const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const ssize_t N = ::read(Fd, Secret, PageSize - 1);
    ::close(Fd);
    SecretLength = N > 0 ? static_cast<size_t>(N) : 0;
    if (const void* End = std::memchr(Secret, '\n', SecretLength))
        SecretLength = static_cast<size_t>(static_cast<const char*>(End) - Secret);
    EncodeUtf16();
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
    return (Secret && P >= Secret && P < Secret + SecretPages * PageSize) || (Words && P >= Words && P < Words + 2 * PageSize);
}

// A region that goes away while it is read (a thread's stack, as its thread ends) faults.
sigjmp_buf Fault;
void OnFault(int) { siglongjmp(Fault, 1); }

void Append(char* Out, size_t& Used, size_t Room, const char* Text, size_t Length)
{
    for (size_t I = 0; I < Length && Used + 1 < Room; ++I)
        Out[Used++] = Text[I];
}

__attribute__((destructor)) void Scan()
{
    const char* ReportPath = ::getenv("VELTRANE_SCAN_REPORT");
    if (!ReportPath || (SecretLength < SecretPiece && WordsLength < PieceLength))
        return;
    // A Qt program maps well over 64 KiB of lines.
    static char Maps[1 << 20];
    const int MapsFd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (MapsFd < 0)
        return;
    size_t Length = 0;
    for (ssize_t N; (N = ::read(MapsFd, Maps + Length, sizeof Maps - 1 - Length)) > 0;)
        Length += static_cast<size_t>(N);
    ::close(MapsFd);
    // A line cut off by a full buffer would give a wrong end address.
    while (Length > 0 && Maps[Length - 1] != '\n')
        --Length;
    Maps[Length] = '\0';

    static char Report[4096];
    static size_t Used = 0;  // in memory, so a jump back from a fault keeps it
    struct sigaction Skip = {};
    Skip.sa_handler = OnFault;
    ::sigaction(SIGSEGV, &Skip, nullptr);
    ::sigaction(SIGBUS, &Skip, nullptr);
    for (char* Line = Maps; *Line;) {
        char* Next = std::strchr(Line, '\n');
        if (Next)
            *Next = '\0';
        // Gone, it holds nothing any more: on with the next region.
        if (sigsetjmp(Fault, 1) != 0) {
            if (!Next)
                break;
            Line = Next + 1;
            continue;
        }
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
        auto FindPieces = [&](const char* Text, size_t TextLength, size_t Piece, const char* What) {
            for (size_t At = 0; TextLength >= Piece && At < TextLength; At += Piece) {
                const size_t Start = At + Piece <= TextLength ? At : TextLength - Piece;
                Find(Text + Start, Piece, What, Start);
            }
        };
        FindPieces(Secret, SecretLength, SecretPiece, "piece");
        FindPieces(Secret16, Secret16Length, SecretPiece, "utf-16 piece");
        FindPieces(Words, WordsLength, PieceLength, "key piece");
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
