// What the window program leaves of the password in its memory at exit, found by the memory scan
// of the whole process: the password is typed, entered and used for a job as a person would.
#include "cipher/RC5.h"
#include "jobs/FileJobs.h"
#include "tests/AgeKeys.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Text(const std::vector<uint8_t>& Bytes) { return {Bytes.begin(), Bytes.end()}; }

}  // namespace

class WindowMemory : public TempDirTest {
protected:
    // Runs the window's job under the scan; its exit status and the scan's report.
    std::pair<int, std::string> Scanned(const std::string& Kernel, const std::string& Target,
                                        const std::string& Options = "", const std::string& Source = "plain",
                                        const std::string& Words = "words")
    {
        std::filesystem::remove(PathOf("scan"));
        const std::string Line = "cd '" + Dir.string() + "' && VELTRANE_KERNEL=" + Kernel +
                                 " LD_PRELOAD=" VELTRANE_MEMSCAN_SHIM
                                 " VELTRANE_SCAN_SECRET=pw VELTRANE_SCAN_PIECE=8 VELTRANE_SCAN_WORDS=" + Words +
                                 " VELTRANE_SCAN_REPORT=scan QT_QPA_PLATFORM=offscreen " VELTRANE_WINDOW_JOB
                                 " pw " + Source + " " + Target + " " + Options + " 2>stderr.txt";
        const int Status = std::system(Line.c_str());
        return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Text(ReadFile(PathOf("scan")))};
    }
};

TEST_F(WindowMemory, NoCopyOfThePasswordOutlivesItsUseButTheOneTheWindowKeeps)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in its own pools; the normal build runs this";
#else
    // Four characters, the most the dialog takes; 8 bytes in UTF-8 and in UTF-16 alike.
    const std::string Secret = "\xc3\xa9\xe2\x82\xac\xc3\x9f" "Q";  // "é€ßQ"
    WriteFile(PathOf("pw"), std::vector<uint8_t>(Secret.begin(), Secret.end()));
    WriteFile(PathOf("plain"), Pattern(100000));
    // The expanded key too: its words, and each word broadcast as the vector kernels hold it.
    const TRC5 Cipher(Secret);
    std::vector<uint8_t> Words(Cipher.ExpandedKey().size() * 4);
    std::memcpy(Words.data(), Cipher.ExpandedKey().data(), Words.size());
    WriteFile(PathOf("words"), Words);
    EncryptFile(PathOf("plain"), PathOf("expected.vlq"), Secret, {});

    // The scan sees the window's own copy while it is in use.
    const auto [Exit, Report] = Scanned(RC5KernelName(TRC5Kernel::Scalar), "x.vlq", "--exit-in-use");
    ASSERT_EQ(Exit, 0) << Text(ReadFile(PathOf("stderr.txt")));
    ASSERT_NE(Report.find("utf-16 piece 0"), std::string::npos) << Report;

    for (TRC5Kernel Kernel : RC5Kernels) {
        if (!RC5KernelSupported(Kernel))
            continue;
        SCOPED_TRACE(RC5KernelName(Kernel));
        std::filesystem::remove(PathOf("x.vlq"));
        const auto [Exit, Report] = Scanned(RC5KernelName(Kernel), "x.vlq");
        EXPECT_EQ(Exit, 0) << Text(ReadFile(PathOf("stderr.txt")));
        EXPECT_EQ(ReadFile(PathOf("x.vlq")), ReadFile(PathOf("expected.vlq"))) << "the key typed";
        EXPECT_EQ(Report, "clean");
        // A job that fails while it writes, its key in use: the error box instead of the finished one.
        const auto [Failed, FailedReport] = Scanned(RC5KernelName(Kernel), "/dev/full");
        EXPECT_EQ(Failed, 1);
        EXPECT_NE(Text(ReadFile(PathOf("stderr.txt"))).find("boxes shown: Stream write error."), std::string::npos)
            << Text(ReadFile(PathOf("stderr.txt")));
        EXPECT_EQ(FailedReport, "clean");
    }
#endif
}

// An age file opened in the window: neither its passphrase, typed into its dialog, nor its file
// key nor its payload key outlives the job; the window keeps no passphrase.
TEST_F(WindowMemory, NoCopyOfAnAgePassphraseOrItsKeysOutlivesTheJob)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in its own pools; the normal build runs this";
#else
    // Long, so that a freed copy is not soon taken for something else, and with no piece of it in
    // any text the window shows.
    std::string Secret = "\xc3\xa9\xe2\x82\xac ";
    for (uint32_t Seed = 1; Secret.size() < 150; Seed = Seed * 1103515245u + 12345u)
        Secret += static_cast<char>('!' + (Seed >> 16) % 90);
    WriteFile(PathOf("pw"), std::vector<uint8_t>(Secret.begin(), Secret.end()));
    WriteFile(PathOf("plain"), Pattern(3 << 20));
    TAgeEncryption How;
    How.WorkFactor = 10;
    TJobOptions Options;
    Options.Age = &How;
    EncryptFile(PathOf("plain"), PathOf("x.age"), Secret, {}, Options);
    WriteFile(PathOf("agekeys"), AgeFileKeys(ReadFile(PathOf("x.age")), Secret));
    const auto [Exit, Report] = Scanned(RC5KernelName(TRC5Kernel::Scalar), "x.back", "--age", "x.age", "agekeys");
    EXPECT_EQ(Exit, 0) << Text(ReadFile(PathOf("stderr.txt")));
    EXPECT_EQ(ReadFile(PathOf("x.back")), Pattern(3 << 20));
    EXPECT_EQ(Report, "clean");
#endif
}
