// The look at a file's start that tells a right decryption from a wrong one: what passes, and
// how rarely random bytes (a wrong password's decryption) pass it.
#include "jobs/FileKind.h"
#include "cli/Magic.h"
#include "tests/FileSamples.h"
#include "tests/TempDir.h"

#include <algorithm>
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
        EXPECT_TRUE(MayStartAnyKind(Start.data(), 8));
        EXPECT_TRUE(MayStartAnyKind(Start.data(), std::min<size_t>(32, Start.size())));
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
        {Forty + "\xF0\x9F\x98\x80\t\r\n\f" + Forty, true},     // an emoji and the allowed controls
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
