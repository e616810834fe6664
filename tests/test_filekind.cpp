// The look at a file's start that tells a right decryption from a wrong one: what passes, and
// how rarely random bytes (a wrong password's decryption) pass it.
#include "jobs/FileKind.h"
#include "cipher/RC5.h"
#include "cli/Magic.h"
#include "tests/FileSamples.h"
#include "tests/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <unistd.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

std::vector<uint8_t> RandomBytes(std::mt19937_64& Random, size_t N)
{
    std::vector<uint8_t> V(N);
    for (auto& B : V)
        B = static_cast<uint8_t>(Random());
    return V;
}

std::string KindOf(const std::vector<uint8_t>& D, bool Whole = true)
{
    const TFileKind K = KindOfStart(D.data(), D.size(), Whole);
    return K.Name ? K.Name : "";
}

}  // namespace

TEST(FileKind, StartsOfKnownKindsAreNamed)
{
    const std::string Text = "Some lines of text, long enough to count as text.\n";
    const std::pair<std::string, std::string> Cases[] = {
        {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "PDF document"},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\1", 20), "PNG image"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\1", 13), "JPEG image"},
        {std::string("\xFF\xD8\xFF\xDB\0\x04\1\2\xFF\xC4", 10), "JPEG image"},  // a segment, then the next marker
        {"GIF89a\1\0\1\0", "GIF image"},
        {std::string("PK\3\4\x14\0\0\0\x08\0", 10), "ZIP archive"},
        {std::string("PK\3\4\x14\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x13\0\0\0[Content_Types].xml", 49),
         "Office Open XML document (ZIP)"},
        {std::string("PK\5\6\0\0\0\0", 8), "ZIP archive"},
        {std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10), "gzip compressed data"},
        {"BZh91AY&SY", "bzip2 compressed data"},
        {std::string("\xFD" "7zXZ\0\0\x04", 8), "xz compressed data"},
        {std::string("7z\xBC\xAF\x27\x1C\0\x04", 8), "7-Zip archive"},
        {std::string("Rar!\x1A\x07\x01\0", 8), "RAR archive"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "OLE compound document"},
        {std::string("\x7F" "ELF\2\1\1\0", 8), "ELF executable"},
        {"\xEF\xBB\xBF  <?xml version=\"1.0\"?>", "XML document"},
        {"<!DOCTYPE HTML>", "HTML document"},
        {"<html lang=en>", "HTML document"},
        {Text, "ASCII text"},
        {"Grüße: " + Text, "UTF-8 text"},
    };
    for (const auto& [Start, Kind] : Cases) {
        SCOPED_TRACE(Kind);
        EXPECT_EQ(KindOf(Bytes(Start), false), Kind);
        // The sieve lets every one of them through from its first block on.
        EXPECT_TRUE(MayStartAnyKind(reinterpret_cast<const uint8_t*>(Start.data()), std::min<size_t>(8, Start.size())));
    }
}

using FileKindSamples = TempDirTest;

// Real files of every kind, as a search sees them when it tries the right password: the start of
// the decryption (whole blocks, the last one padded with zeros), at most HeadCheckBytes of it. The
// sieve lets it through on its first block and its first four, the check names it, and libmagic
// describes it too, or the search would drop it.
TEST_F(FileKindSamples, EachKindIsNamedSievedAndDescribed)
{
    TMagic Magic;
    ASSERT_TRUE(Magic.Loaded()) << "libmagic's database is missing";
    for (const auto& [Kind, File] : FileSamples(Dir)) {
        SCOPED_TRACE(Kind);
        ASSERT_FALSE(File.empty());
        auto Start = File;
        Start.resize((Start.size() + 7) / 8 * 8, 0);
        const bool Whole = Start.size() <= HeadCheckBytes;
        Start.resize(std::min(Start.size(), HeadCheckBytes));
        // Every shorter look lets it through too: the sieve's table of first pairs counts on it.
        for (size_t L = 1; L < std::min<size_t>(32, File.size()); ++L)
            EXPECT_TRUE(MayStartAnyKind(Start.data(), L)) << L << " bytes";
        EXPECT_TRUE(MayStartAnyKind(Start.data(), 8, Whole && Start.size() == 8));
        if (Start.size() > 8) {
            EXPECT_TRUE(MayStartWithBlock(Start.data())) << "the search's first sieve";
        }
        EXPECT_TRUE(MayStartAnyKind(Start.data(), std::min<size_t>(32, Start.size()), Whole && Start.size() <= 32));
        EXPECT_EQ(KindOf(Start, Whole), Kind);
        const size_t Unpadded = Whole ? File.size() : Start.size();
        EXPECT_NE(Magic.Describe(Start.data(), Unpadded), "");
    }
}

TEST(FileKind, TextNeedsEnoughDistinctBlocksOfValidUtf8WithoutControls)
{
    const std::string Forty = "The quick brown fox jumps over a lazy do";  // five distinct blocks
    const std::string Line = "Twenty-four bytes here.\n";
    const std::pair<std::string, bool> Cases[] = {
        {Forty.substr(0, 39), false},                          // too few
        {Forty, true},
        {std::string(80, ' '), false},                         // one block, repeated
        {Line + Line + Line + Line, false},                    // three distinct blocks, repeated
        {Forty + "\x01" + Forty, false},                        // a control character
        {Forty + "\xC3" + Forty, false},                        // a broken sequence
        {Forty + "\xC2\x85" + Forty, false},                    // a C1 control
        {Forty + "\xED\xA0\x80" + Forty, false},                // a surrogate
        {Forty + "\xF0\x9F\x98\x80\t\r\n\f\x1B[0m" + Forty, true},  // an emoji and the allowed controls
    };
    for (const auto& [Text, IsText] : Cases) {
        SCOPED_TRACE(Text);
        EXPECT_EQ(!KindOf(Bytes(Text)).empty(), IsText);
    }
    // A whole file's padding is no part of it; in the middle of a file zeros are binary.
    auto Padded = Bytes(Forty + "end");
    Padded.resize(48, 0);
    EXPECT_EQ(KindOf(Padded, true), "ASCII text");
    EXPECT_EQ(KindOf(Padded, false), "");
    // A shorter whole text counts when its padding makes up the bits: 1.1 a byte, 8 a zero.
    const std::pair<std::string, bool> Short[] = {
        {"Nineteen bytes: ok\n", true},     // 21 + 40 bits
        {"Eleven: ok\n", true},             // 12 + 40
        {"Nine: ok\n", true},               // 9 + 56
        {"Sixteen bytes!\r\n", false},      // no padding at all
        {"hello\n", false},                 // 6 + 16
        {"ok\n", false},                    // 3 + 40
    };
    for (const auto& [Text, IsText] : Short) {
        SCOPED_TRACE(Text);
        auto Whole = Bytes(Text);
        Whole.resize((Whole.size() + 7) / 8 * 8, 0);
        EXPECT_EQ(!KindOf(Whole, true).empty(), IsText);
        EXPECT_EQ(MayStartAnyKind(Whole.data(), Whole.size(), true), IsText);
    }
}

// The search's branchless sieve of a first block lets through every block the full sieve lets
// through: blocks made of what starts files (text bytes, UTF-8 sequences, NULs, the first bytes of
// each kind's samples), so that the full sieve passes many. Random blocks mostly fail it.
TEST_F(FileKindSamples, TheBlockSieveLetsThroughAllThatMayStartAKind)
{
    std::vector<std::vector<uint8_t>> Starts;
    for (const auto& Sample : FileSamples(Dir))
        Starts.push_back(Sample.Bytes);
    const std::string Texty = "\t\n\r\f\x1B !\"#%&'()*+,-./0123456789:;<=>?@AZaz[]{}~\x7F";
    const std::string Sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\x85", "\xEF\xBB\xBF", "\xED\xA0\x80"};
    std::mt19937_64 Random(28);
    size_t Passed = 0;
    const size_t Blocks = 2'000'000;
    for (size_t N = 0; N < Blocks; ++N) {
        uint8_t D[8];
        size_t At = 0;
        if (Random() % 3 == 0) {  // a sample's first 1 to 7 bytes, the rest made up
            const auto& S = Starts[Random() % Starts.size()];
            At = std::min<size_t>(1 + Random() % 7, S.size());
            std::copy(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(At), D);
        }
        while (At < 8) {
            const unsigned Pick = Random() % 10;
            if (Pick < 5) {
                D[At++] = static_cast<uint8_t>(Texty[Random() % Texty.size()]);
            } else if (Pick < 7) {
                for (const char C : Sequences[Random() % std::size(Sequences)])
                    if (At < 8)
                        D[At++] = static_cast<uint8_t>(C);
            } else if (Pick < 8) {
                D[At++] = 0;
            } else {
                D[At++] = static_cast<uint8_t>(Random());
            }
        }
        if (!MayStartAnyKind(D, 8))
            continue;
        ++Passed;
        ASSERT_TRUE(MayStartWithBlock(D)) << ::testing::PrintToString(std::vector<uint8_t>(D, D + 8));
    }
    EXPECT_GT(Passed, Blocks / 20) << "few enough blocks pass the full sieve to test anything";

    size_t Random8 = 0;
    for (size_t N = 0; N < 1'000'000; ++N) {
        const uint64_t W = Random();
        Random8 += MayStartWithBlock(reinterpret_cast<const uint8_t*>(&W));
    }
    EXPECT_LT(Random8, 1'000'000u / 20) << "random blocks that get through";
}

TEST(FileKind, RandomBytesLookRandomAndPassForNoKind)
{
    std::mt19937_64 Random(7);
    // The search's sieve on the first block of 4 million random starts: what gets through is
    // decrypted further. About 1 in 350 do (text that may go on: 0.467^8 = 1 in 440).
    const size_t Starts = size_t{1} << 22;
    size_t Sieved = 0, Named = 0;
    for (size_t I = 0; I < Starts; ++I) {
        const auto D = RandomBytes(Random, 48);
        if (!MayStartAnyKind(D.data(), 8))
            continue;
        ++Sieved;
        Named += KindOfStart(D.data(), D.size(), false).Name != nullptr;
    }
    EXPECT_LT(Sieved, Starts / 250) << "the first block lets too many through";
    EXPECT_GT(Sieved, 0u);
    EXPECT_EQ(Named, 0u) << "48 random bytes passed for a kind of file";

    const auto R = RandomBytes(Random, 4096);
    EXPECT_TRUE(LooksRandom(R.data(), R.size()));
    EXPECT_FALSE(LooksRandom(R.data(), RandomTestBytes - 8)) << "too few to tell";
    const auto T = Bytes(std::string(4096 / 64, 'x') + "A line of text, and then some more of the same text.\n" +
                         std::string(4096, 'y'));
    EXPECT_FALSE(LooksRandom(T.data(), 4096));
    // One random block repeated, as a wrong password makes of a run of zeros: one block's worth.
    std::vector<uint8_t> Repeated;
    for (int I = 0; I < 512; ++I)
        Repeated.insert(Repeated.end(), R.begin(), R.begin() + 8);
    EXPECT_FALSE(LooksRandom(Repeated.data(), Repeated.size()));
    EXPECT_EQ(KindOf(Repeated), "");
}

TEST(FileKind, LibmagicDescribesWhatItKnowsAndNotRandomBytes)
{
    TMagic Magic;
    ASSERT_TRUE(Magic.Loaded()) << "libmagic's database is missing";
    const auto Pdf = Bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< >>\nendobj\n");
    EXPECT_EQ(Magic.Describe(Pdf.data(), Pdf.size()).rfind("PDF document", 0), 0u);
    std::mt19937_64 Random(9);
    const auto R = RandomBytes(Random, 4096);
    EXPECT_EQ(Magic.Describe(R.data(), R.size()), "");
    EXPECT_TRUE(LooksScrambled(R.data(), R.size(), false, MagicDescription));
    EXPECT_FALSE(LooksScrambled(Pdf.data(), Pdf.size(), true, MagicDescription));
}

// Random-looking bytes of no kind the check knows are a scramble unless the closer look, when
// there is one, describes them.
TEST(FileKind, TheCloserLookHasTheLastWordOnAScramble)
{
    std::mt19937_64 Random(11);
    const auto R = RandomBytes(Random, 4096);
    const TDescribe Nothing = [](const uint8_t*, size_t) { return std::string(); };
    const TDescribe Something = [](const uint8_t*, size_t) { return std::string("some archive"); };
    EXPECT_TRUE(LooksScrambled(R.data(), R.size(), false, TDescribe()));
    EXPECT_TRUE(LooksScrambled(R.data(), R.size(), false, Nothing));
    EXPECT_FALSE(LooksScrambled(R.data(), R.size(), false, Something));
}

namespace {

// Real files of the system, by kind: up to Each of every kind found where Debian puts it.
std::map<std::string, std::vector<std::filesystem::path>> SystemFiles(size_t Each)
{
    namespace fs = std::filesystem;
    const struct {
        const char* Kind;
        const char* Folder;
        const char* Ending;  // "": any name
    } Places[] = {
        {"OpenPGP key ring", "/usr/share/keyrings", ".gpg"},
        {"TrueType font", "/usr/share/fonts/truetype/dejavu", ".ttf"},
        {"message catalog", "/usr/share/locale/de/LC_MESSAGES", ".mo"},
        {"message catalog (fr)", "/usr/share/locale/fr/LC_MESSAGES", ".mo"},
        {"Python byte code", "/usr/lib/python3.11/__pycache__", ".pyc"},
        {"Python source", "/usr/lib/python3.11", ".py"},
        {"shared library", "/usr/lib/x86_64-linux-gnu", ".so.6"},
        {"program", "/usr/bin", ""},
        {"static library", "/usr/lib/x86_64-linux-gnu", ".a"},
        {"gzip man page", "/usr/share/man/man1", ".gz"},
        {"gzip changelog", "/usr/share/doc/libc6", ".gz"},
        {"time zone", "/usr/share/zoneinfo/Europe", ""},
        {"terminfo", "/usr/share/terminfo/x", ""},
        {"terminfo (lib)", "/lib/terminfo/x", ""},
        {"licence text", "/usr/share/common-licenses", ""},
        {"C header", "/usr/include", ".h"},
        {"C++ header", "/usr/include/gtest", ".h"},
        {"CMake module", "/usr/share/cmake-3.25/Modules", ".cmake"},
        {"Perl module", "/usr/share/perl/5.36", ".pm"},
        {"XML MIME data", "/usr/share/mime/packages", ".xml"},
        {"fontconfig XML", "/usr/share/fontconfig/conf.avail", ".conf"},
        {"PNG icon", "/usr/share/icons/hicolor/48x48/apps", ".png"},
        {"SVG icon", "/usr/share/icons/hicolor/scalable/apps", ".svg"},
        {"HTML page", "/usr/share/doc/python3-markdown", ".html"},
        {"zsh function", "/usr/share/zsh/functions/Completion/Unix", ""},
        {"fish completion", "/usr/share/fish/completions", ".fish"},
        {"bash completion", "/usr/share/bash-completion/completions", ""},
        {"libmagic database", "/usr/lib/file", ".mgc"},
        {"libmagic database (misc)", "/usr/share/misc", ".mgc"},
        {"locale data", "/usr/lib/locale/C.utf8", ""},
        {"gconv module", "/usr/lib/x86_64-linux-gnu/gconv", ".so"},
        {"Qt plugin", "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms", ".so"},
        {"Debian package", "/var/cache/apt/archives", ".deb"},
        {"fontconfig cache", "/var/cache/fontconfig", ""},
        {"dpkg list", "/var/lib/dpkg/info", ".list"},
        {"dpkg md5sums", "/var/lib/dpkg/info", ".md5sums"},
    };
    std::map<std::string, std::vector<fs::path>> Found;
    for (const auto& P : Places) {
        std::error_code Ec;
        std::vector<fs::path> Names;
        for (fs::directory_iterator It(P.Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
            const std::string Name = It->path().filename().string();
            const std::string Ending = P.Ending;
            if (It->is_regular_file(Ec) && Name.size() > Ending.size() &&
                Name.compare(Name.size() - Ending.size(), Ending.size(), Ending) == 0 && ::access(It->path().c_str(), R_OK) == 0)
                Names.push_back(It->path());
        }
        std::sort(Names.begin(), Names.end());
        // Spread over the folder rather than its first names.
        for (size_t I = 0; I < Each && I < Names.size(); ++I)
            Found[P.Kind].push_back(Names[I * Names.size() / std::min(Each, Names.size())]);
    }
    return Found;
}

// What a decryption's start is, as the hint gets it: the file with its last block padded with
// zeros, at most HeadCheckBytes of it, and whether that is all of it.
struct TStart {
    std::vector<uint8_t> Bytes;
    bool Whole;
};

TStart StartOf(std::vector<uint8_t> File)
{
    File.resize((File.size() + 7) / 8 * 8, 0);
    const bool Whole = File.size() <= HeadCheckBytes;
    File.resize(std::min(File.size(), HeadCheckBytes));
    return {File, Whole};
}

}  // namespace

// The hint after a decryption: with the right password no real file looks scrambled, of any kind
// the system has or its tools make; with a wrong one nearly every decryption does, whatever
// libmagic makes of random bytes (a key packet, a DOS program, zlib: once in 20). A start with
// fewer than 64 bytes of distinct 8-byte blocks (a file under 64 bytes, or mostly one filler) is
// too little to tell, and gets no hint.
TEST_F(FileKindSamples, TheHintWarnsOfWrongPasswordsAndNeverOfRealFiles)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;
    for (const auto& [Kind, Paths] : SystemFiles(10))
        for (const auto& Path : Paths) {
            std::ifstream In(Path, std::ios::binary);
            std::vector<uint8_t> Head(HeadCheckBytes + 8);
            In.read(reinterpret_cast<char*>(Head.data()), static_cast<std::streamsize>(Head.size()));
            Head.resize(static_cast<size_t>(In.gcount()));
            Files.emplace_back(Kind + ": " + Path.string(), Head);
        }
    for (const auto& [Kind, File] : FileSamples(Dir))
        Files.emplace_back(std::string(Kind) + " (made)", File);
    std::set<std::string> Kinds;
    for (const auto& [Name, File] : Files)
        Kinds.insert(Name.substr(0, Name.find(':')));
    ASSERT_GE(Files.size(), 200u);
    ASSERT_GE(Kinds.size(), 25u);

    TMagic Magic;
    const TDescribe Strongly = [&Magic](const uint8_t* D, size_t L) { return Magic.DescribeStrongly(D, L); };
    // Whether a start holds 64 bytes of distinct blocks, which a wrong password turns into as
    // many random ones; fewer are too few to tell from chance.
    const auto Telling = [](const std::vector<uint8_t>& D) {
        std::set<uint64_t> Blocks;
        for (size_t At = 0; At + 8 <= D.size(); At += 8) {
            uint64_t B;
            std::memcpy(&B, D.data() + At, 8);
            Blocks.insert(B);
        }
        return Blocks.size() * 8 >= RandomTestBytes;
    };
    std::vector<std::string> Warned;
    size_t Short = 0;
    for (const auto& [Name, File] : Files) {
        const TStart S = StartOf(File);
        Short += !Telling(S.Bytes);
        if (LooksScrambled(S.Bytes.data(), S.Bytes.size(), S.Whole, Strongly))
            Warned.push_back(Name);
    }
    EXPECT_EQ(Warned, std::vector<std::string>{}) << "of " << Files.size() << " files of " << Kinds.size() << " kinds";

    // Wrong passwords, each on a file whose start can tell.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const size_t Trials = 2000;  // the normal build tries all 10,000
#else
    const size_t Trials = 10000;
#endif
    std::mt19937_64 Random(28);
    const auto Password = [&Random] {
        std::string P(1 + Random() % 8, ' ');
        for (char& C : P)
            C = static_cast<char>(' ' + Random() % 95);
        return P;
    };
    size_t Tried = 0, Caught = 0;
    std::vector<std::string> Missed;
    for (size_t I = 0; Tried < Trials; ++I) {
        const auto& [Name, File] = Files[I % Files.size()];
        if (!Telling(StartOf(File).Bytes))
            continue;
        const std::string Right = Password();
        std::string Wrong = Password();
        while (Wrong == Right)
            Wrong = Password();
        TStart S = StartOf(File);
        TRC5(Right).EncryptBlocks(S.Bytes.data(), S.Bytes.size() / 8);
        TRC5(Wrong).DecryptBlocks(S.Bytes.data(), S.Bytes.size() / 8);
        ++Tried;
        if (LooksScrambled(S.Bytes.data(), S.Bytes.size(), S.Whole, Strongly))
            ++Caught;
        else if (Missed.size() < 10)
            Missed.push_back(Name);
    }
    EXPECT_GE(Caught * 1000, Tried * 999) << Caught << " of " << Tried << "; missed: " << ::testing::PrintToString(Missed);
    std::cout << "[ INFO     ] " << Files.size() << " files of " << Kinds.size() << " kinds (" << Short
              << " with fewer than 64 bytes of distinct blocks), no hint; wrong passwords: " << Caught << " of " << Tried << " warned\n";
}
