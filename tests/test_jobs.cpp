/*
 * Runs real encrypt and decrypt jobs in a temporary folder and checks the bytes, names,
 * permissions, progress points and error messages they leave. Expected ciphertext comes from a
 * separate reference (EncryptedWith), so a fault shared by both directions still shows. The
 * progress callback is also the way into a running job: tests change the source, list the folder,
 * swap files or raise a signal when a point between 40 and 80 tells that the copy is under way.
 * Folder listings taken before and after a job show what it left behind. The umask and the switch
 * for nameless files outlast a single job, so tests put them back, and tests that die by a signal
 * do so in a forked child.
 */
#include "jobs/FileJobs.h"
#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"
#include "tests/FileSystems.h"
#include "tests/RC5Reference.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <optional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture whose helpers share Points: a job started with Recorder() appends to it, and the test
// reads it afterwards.
class FileJobsTest : public TempDirTest {
protected:
    // Holds the points of one run only if it was cleared first. JobError does that itself; a test
    // that passes Recorder() to a job directly has to do it.
    std::vector<int> Points;
    // The returned callback holds this, so it must not be called once the fixture is gone.
    TJobProgress Recorder() { return [this](int P) { Points.push_back(P); }; }

    // Turns a job's outcome into a string that can be compared in one line. Only Exception is
    // caught; anything else leaves the helper and fails the test.
    std::string JobError(bool Encrypt, const std::string& Source, const std::string& Target)
    {
        Points.clear();
        try {
            if (Encrypt)
                EncryptFile(Source, Target, "pw", Recorder());
            else
                DecryptFile(Source, Target, "pw", Recorder());
        } catch (const Exception& E) {
            return E.Message();
        }
        // Differs from every message the tests expect, so a job that wrongly succeeds fails the
        // comparison.
        return "(finished)";
    }

    // Lists the folder's own names, without descending. directory_iterator gives no fixed order,
    // so the names are sorted: lists can then be compared directly, and NewNames needs sorted
    // input.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(Dir))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

}  // namespace

TEST_F(FileJobsTest, RoundTripsEverySizeAndPassword)
{
    // The sizes lie around block borders: nothing, less than a block, exactly one, one byte more.
    // 61440 is 7680 whole blocks and 61441 needs one more, padded; 1100003 leaves 3 bytes over
    // after 137500 blocks.
    const size_t Sizes[] = {0, 1, 7, 8, 9, 61440, 61441, 1100003};
    const std::string Passwords[] = {"", "a", "ab", "abc", "abcd", "correct horse battery staple, and then some more text"};
    for (size_t Size : Sizes) {
        const auto Plain = Pattern(Size, static_cast<uint32_t>(Size));
        WriteFile(PathOf("plain"), Plain);
        for (const auto& Password : Passwords) {
            SCOPED_TRACE(std::to_string(Size) + " '" + Password + "'");
            EncryptFile(PathOf("plain"), PathOf("plain.vlq"), Password, nullptr);
            const auto Encrypted = ReadFile(PathOf("plain.vlq"));
            // Rounds up to whole 8-byte blocks: 9 gives 16 / 8 * 8 = 16, 8 gives 15 / 8 * 8 = 8,
            // and 0 stays 0, so an empty file encrypts to an empty one.
            ASSERT_EQ(Encrypted.size(), (Size + 7) / 8 * 8);
            ASSERT_EQ(Encrypted, EncryptedWith(Password, Plain));
            DecryptFile(PathOf("plain.vlq"), PathOf("back"), Password, nullptr);
            // Decryption does not cut the padding off: 9 bytes come back as 16, the last 7 of them
            // zeros.
            ASSERT_EQ(ReadFile(PathOf("back")), WithZeros(Plain));
        }
    }
}

TEST_F(FileJobsTest, ProgressPointsComeInOrder)
{
    // An empty file has nothing to copy but must still report the fixed points at both ends; 3 MiB
    // is enough for many points in between.
    for (size_t Size : {size_t{0}, size_t{3} << 20}) {
        SCOPED_TRACE(Size);
        WriteFile(PathOf("plain"), Pattern(Size));
        // Encryption has to come first, as the decryption reads the x.vlq it made.
        for (bool Encrypt : {true, false}) {
            Points.clear();
            if (Encrypt)
                EncryptFile(PathOf("plain"), PathOf("x.vlq"), "pw", Recorder());
            else
                DecryptFile(PathOf("x.vlq"), PathOf("back"), "pw", Recorder());
            // Stops the test before the iterator arithmetic below, which would leave the vector if
            // there were fewer than three points.
            ASSERT_GE(Points.size(), 6u);
            EXPECT_EQ(std::vector<int>(Points.begin(), Points.begin() + 3), (std::vector<int>{10, 20, 40}));
            EXPECT_EQ(std::vector<int>(Points.end() - 3, Points.end()), (std::vector<int>{80, 90, 100}));
            EXPECT_TRUE(std::is_sorted(Points.begin(), Points.end()));
            // Sorted order alone would allow repeats. With no two equal neighbours as well, the
            // points rise strictly.
            EXPECT_EQ(std::adjacent_find(Points.begin(), Points.end()), Points.end()) << "no point twice";
            if (Size > 0) {
                EXPECT_GT(Points.size(), 30u) << "a big file moves the bar during the copy";
            }
        }
    }
}

TEST_F(FileJobsTest, ATrailingFragmentIsIgnoredAndAWrongPasswordScrambles)
{
    auto Data = EncryptedWith("pw", Bytes("ABCDEFGH"));
    // Makes 13 bytes: one whole block and 5 that form none. Decryption gives 8 bytes back and
    // reports no error for the rest.
    Data.insert(Data.end(), {9, 9, 9, 9, 9});
    WriteFile(PathOf("13.vlq"), Data);
    DecryptFile(PathOf("13.vlq"), PathOf("back"), "pw", nullptr);
    EXPECT_EQ(ReadFile(PathOf("back")), Bytes("ABCDEFGH"));
    // The password differs only in the case of one letter. The job still finishes without an
    // error, so a wrong password shows only in the content.
    DecryptFile(PathOf("13.vlq"), PathOf("other"), "pW", nullptr);
    const auto Other = ReadFile(PathOf("other"));
    EXPECT_EQ(Other.size(), 8u);
    EXPECT_NE(Other, Bytes("ABCDEFGH"));
}

TEST_F(FileJobsTest, FailuresNameTheirFileLeaveNoTraceAndCanBeRerun)
{
    const auto Source = PathOf("source.txt");
    const auto Content = Pattern(70000);
    WriteFile(Source, Content);
    WriteFile(PathOf("five"), Bytes("12345"));  // only the final padded block to write
    fs::create_directory(Dir / "folder");
    fs::create_symlink(Source, Dir / "link");
    fs::create_hard_link(Source, Dir / "hard");
    // Taken after all the setup, so that any difference later comes from a job.
    const auto Before = Entries();

    struct Case {
        bool Encrypt;
        std::string Source, Target, Message;
    };
    // Source as its own target must be refused under each of its names: the same path, a symlink
    // and a hard link. Writing to /dev/full fails for lack of space, which brings on a write error
    // after the target was opened; the five-byte source reaches it only with its last, padded
    // block.
    const Case Cases[] = {
        {true, PathOf("missing"), PathOf("out"), "Cannot open file " + PathOf("missing")},
        {true, PathOf("folder"), PathOf("out"), "Cannot open file " + PathOf("folder")},
        {true, Source, PathOf("no/such/out.vlq"), "Cannot create file " + PathOf("no/such/out.vlq")},
        {true, Source, PathOf("folder"), "Cannot create file " + PathOf("folder")},
        {true, Source, Source, "Cannot create file " + Source},
        {true, Source, PathOf("link"), "Cannot create file " + PathOf("link")},
        {true, Source, PathOf("hard"), "Cannot create file " + PathOf("hard")},
        {false, Source, PathOf("hard"), "Cannot create file " + PathOf("hard")},
        {true, Source, "/dev/full", "Stream write error"},
        {true, PathOf("five"), "/dev/full", "Stream write error"},
        {false, Source, "/dev/full", "Stream write error"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Source + " -> " + C.Target);
        EXPECT_EQ(JobError(C.Encrypt, C.Source, C.Target), C.Message);
        // Point 100 stands for a finished job, so a failed one may stop at any earlier point or
        // report none.
        EXPECT_TRUE(Points.empty() || Points.back() < 100) << "no completion";
        EXPECT_EQ(ReadFile(Source), Content) << "the source is never touched";
        EXPECT_EQ(Entries(), Before) << "nothing left behind";
    }
    // Everything the failures opened was released: the same files work at once.
    EncryptFile(Source, PathOf("out.vlq"), "pw", nullptr);
    // The target is a new name, since "hard" is still a hard link to the source.
    DecryptFile(PathOf("out.vlq"), PathOf("hard2"), "pw", nullptr);
    EXPECT_EQ(ReadFile(PathOf("hard2")), WithZeros(Content));
}

TEST_F(FileJobsTest, AFailedJobLeavesAnExistingTargetAsItWas)
{
    WriteFile(PathOf("target"), Bytes("precious"));
    // A source that ends early while it is read: the copy fails half way.
    const auto Source = PathOf("shrinking");
    // Long enough that a point between 40 and 80 comes while part of the source is still unread.
    WriteFile(Source, Pattern(200000));
    std::string Message;
    try {
        EncryptFile(Source, PathOf("target"), "pw", [&](int P) {
            // The size check makes the cut happen once: after it the file has 1000 bytes and the
            // condition no longer holds.
            if (P > 40 && P < 80 && fs::file_size(Source) > 1000)
                fs::resize_file(Source, 1000);  // after the first chunk
        });
    } catch (const Exception& E) {
        Message = E.Message();
    }
    EXPECT_EQ(Message, "File " + Source + " changed size while it was read");
    EXPECT_EQ(ReadFile(PathOf("target")), Bytes("precious"));
    // Together with the unchanged content this shows that the new data was kept apart from the
    // target and was dropped without leaving a name.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"shrinking", "target"}));
}

TEST_F(FileJobsTest, NewTargetsGetThePermissionsOfAPlainCreate)
{
    WriteFile(PathOf("plain"), Pattern(10));
    // The umask belongs to the whole process, so it is put back straight after the job. 027 takes
    // away group write and everything for others, which leaves 0640 of 0666 as well as of 0644.
    const mode_t Old = ::umask(027);
    EncryptFile(PathOf("plain"), PathOf("new.vlq"), "pw", nullptr);
    ::umask(Old);
    EXPECT_EQ(fs::status(PathOf("new.vlq")).permissions(), fs::perms(0640));

    WriteFile(PathOf("kept.vlq"), Bytes("old"));
    // A mode that creating a file under a usual umask would not give, so finding it again
    // afterwards means the job kept the old target's permissions.
    fs::permissions(PathOf("kept.vlq"), fs::perms(0604));
    EncryptFile(PathOf("plain"), PathOf("kept.vlq"), "pw", nullptr);
    EXPECT_EQ(fs::status(PathOf("kept.vlq")).permissions(), fs::perms(0604));
    // 10 bytes pad to 16, which shows that the content was replaced although the mode stayed.
    EXPECT_EQ(ReadFile(PathOf("kept.vlq")).size(), 16u);
}

TEST_F(FileJobsTest, SymlinkTargetsAreWrittenThroughAndFifosDirectly)
{
    const auto Plain = Pattern(100);
    WriteFile(PathOf("plain"), Plain);
    WriteFile(PathOf("real.vlq"), Bytes("old"));
    fs::create_symlink(PathOf("real.vlq"), Dir / "alias.vlq");
    EncryptFile(PathOf("plain"), PathOf("alias.vlq"), "pw", nullptr);
    // Putting a new file in place of the name alias.vlq would have turned the link into a regular
    // file and left real.vlq old.
    EXPECT_TRUE(fs::is_symlink(Dir / "alias.vlq"));
    EXPECT_EQ(ReadFile(PathOf("real.vlq")), EncryptedWith("pw", Plain));

    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    std::vector<uint8_t> Received;
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs a
    // thread of its own, started before the job.
    std::thread Reader([&] { Received = ReadFile(PathOf("pipe")); });
    EncryptFile(PathOf("plain"), PathOf("pipe"), "pw", nullptr);
    Reader.join();
    EXPECT_EQ(Received, EncryptedWith("pw", Plain));
    // The job must write into the pipe, not put a regular file in its place.
    EXPECT_EQ(fs::status(PathOf("pipe")).type(), fs::file_type::fifo);
}

TEST_F(FileJobsTest, SourcesThatCannotBeMeasuredAreReadToTheirEnd)
{
    // A FIFO (as the command line opens it), a /proc file that calls itself empty and a /sys
    // file that calls itself a page long: each used to give a wrong target.
    const auto Plain = Pattern(200000);
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    for (bool Encrypt : {true, false}) {
        SCOPED_TRACE(Encrypt ? "encrypt" : "decrypt");
        WriteFile(PathOf("target"), Bytes("OLD"));
        const auto Sent = Encrypt ? Plain : EncryptedWith("pw", Plain);
        // Opening the pipe to write waits for TJobSource to open it to read; on a single thread
        // the two would wait for each other forever.
        std::thread Writer([&] { WriteFile(PathOf("pipe"), Sent); });
        {
            // EncryptFile and DecryptFile refuse a FIFO, so the job is put together by hand here.
            // The source comes first because the target takes its mode from it, and both are
            // destroyed at the end of the block, before the target is read.
            TJobSource Source(PathOf("pipe"));
            TTargetFile Target(PathOf("target"), Source.NewTargetMode());
            RunJob(Encrypt ? TJobDirection::Encrypt : TJobDirection::Decrypt, Source, Target, "pw", nullptr);
        }
        Writer.join();
        EXPECT_EQ(ReadFile(PathOf("target")), Encrypt ? EncryptedWith("pw", Plain) : WithZeros(Plain));
    }
    for (const char* Pseudo : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(Pseudo);
        // Read in the plain way first, to have something to compare with; where the system does
        // not offer the file, the case is left out.
        const auto Content = ReadFile(Pseudo);
        if (Content.empty()) {
            std::cout << "[ SKIPPED  ] " << Pseudo << " cannot be read here\n";
            continue;
        }
        EncryptFile(Pseudo, PathOf("pseudo.vlq"), "pw", nullptr);
        EXPECT_EQ(ReadFile(PathOf("pseudo.vlq")), EncryptedWith("pw", Content));
        fs::remove(PathOf("pseudo.vlq"));
    }
}

TEST_F(FileJobsTest, TheWindowsJobsTakeFilesOnly)
{
    // A FIFO would keep the window waiting in open() for a writer; a device may never end.
    ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
    std::atomic<bool> Done{false};
    // Without a reader, a non-blocking open for writing fails at once, so the loop just tries
    // again every 50 ms. If a job does open the pipe, this open succeeds and the close gives the
    // job an end of file instead of an endless wait.
    std::thread Unblock([&] {  // so that a job that did open the FIFO ends, and fails the test
        while (!Done) {
            const int Fd = ::open(PathOf("pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (Fd >= 0)
                ::close(Fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (const std::string& Source : {PathOf("pipe"), std::string("/dev/null"), std::string("/dev/zero")}) {
        SCOPED_TRACE(Source);
        for (bool Encrypt : {true, false})
            EXPECT_EQ(JobError(Encrypt, Source, PathOf("out")),
                      "Cannot open file " + Source + ": it is not a file but a pipe, a device or a socket (veltrane-cli reads those)");
        // The refusal comes after the first point and before the next. JobError clears the list on
        // each call, so this looks at the decryption, the later of the two runs.
        EXPECT_EQ(Points, std::vector<int>{10});
    }
    // Has to be set before the join, or the loop would never end.
    Done = true;
    Unblock.join();
    // No "out" either: the source is refused before any target appears.
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
    // Missing and unreadable sources say what they said before.
    EXPECT_EQ(JobError(true, PathOf("missing"), PathOf("out")), "Cannot open file " + PathOf("missing"));
}

TEST_F(FileJobsTest, ASourceThatGrowsWhileReadFailsTheJob)
{
    const auto Source = PathOf("growing");
    WriteFile(Source, Pattern(200000));
    WriteFile(PathOf("target"), Bytes("precious"));
    for (bool Encrypt : {true, false}) {
        SCOPED_TRACE(Encrypt ? "encrypt" : "decrypt");
        // Declared inside the loop, so each direction appends once, and only once, during its own
        // run.
        bool Grown = false;
        const auto Grow = [&](int P) {
            if (P > 40 && P < 80 && !Grown) {
                // The temporary stream is closed at the end of this statement, so the 9 bytes are
                // in the file before the job goes on. The source keeps them: the second round
                // starts from 200009 bytes, which decryption accepts like any other input.
                std::ofstream(Source, std::ios::app | std::ios::binary) << "more data";
                Grown = true;
            }
        };
        std::string Message;
        try {
            if (Encrypt)
                EncryptFile(Source, PathOf("target"), "pw", Grow);
            else
                DecryptFile(Source, PathOf("target"), "pw", Grow);
        } catch (const Exception& E) {
            Message = E.Message();
        }
        EXPECT_EQ(Message, "File " + Source + " changed size while it was read");
        EXPECT_EQ(ReadFile(PathOf("target")), Bytes("precious"));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"growing", "target"}));
    }
}

TEST_F(FileJobsTest, ASourceWhoseSizeChangesAtItsEndFailsTheJob)
{
    // The change comes after the first chunk and lies in the last bytes: for decryption, in or
    // next to the trailing fragment that is no whole block.
    auto Encrypted = EncryptedWith("pw", Pattern(200000));
    // 200004 bytes: 25000 whole blocks and a fragment of 4.
    Encrypted.insert(Encrypted.end(), {1, 2, 3, 4});
    // For decryption, -3 leaves one byte of the fragment, -4 removes it exactly, +4 completes it
    // to a block and +100 adds whole blocks. In all four the original 25000 blocks can still be
    // read in full, so only noticing the size can fail the job.
    const struct {
        bool Encrypt;
        std::vector<uint8_t> Content;
        int64_t Change;
    } Cases[] = {
        {true, Pattern(200000), -3}, {true, Pattern(200000), +3}, {true, Pattern(200000), -199000},
        {false, Encrypted, -3},      {false, Encrypted, -4},      {false, Encrypted, +4},
        {false, Encrypted, +100},
    };
    const auto Source = PathOf("changing");
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Encrypt ? "encrypt " : "decrypt ") + std::to_string(C.Change));
        WriteFile(Source, C.Content);
        WriteFile(PathOf("target"), Bytes("precious"));
        bool Changed = false;
        const auto Change = [&](int P) {
            if (P > 40 && P < 80 && !Changed) {
                // Computed in signed numbers because Change may be negative. Growing a file this
                // way fills it with zeros.
                fs::resize_file(Source, static_cast<uintmax_t>(static_cast<int64_t>(C.Content.size()) + C.Change));
                Changed = true;
            }
        };
        std::string Message;
        try {
            if (C.Encrypt)
                EncryptFile(Source, PathOf("target"), "pw", Change);
            else
                DecryptFile(Source, PathOf("target"), "pw", Change);
        } catch (const Exception& E) {
            Message = E.Message();
        }
        // Makes sure the failure below has its cause in the change, and that the callback did see
        // a point within the copy.
        EXPECT_TRUE(Changed);
        EXPECT_EQ(Message, "File " + Source + " changed size while it was read");
        EXPECT_EQ(ReadFile(PathOf("target")), Bytes("precious"));
    }
}

TEST_F(FileJobsTest, NewTargetsTakeTheSourcesModeLessTheUmask)
{
    // Source mode, umask and expected mode. The result is the source's mode without the umask's
    // bits: 0666 less 027 gives 0640, and 0640 less 077 gives 0600.
    const std::tuple<mode_t, mode_t, mode_t> Cases[] = {
        {0600, 022, 0600}, {0644, 022, 0644}, {0755, 022, 0755}, {0666, 027, 0640}, {0640, 077, 0600},
    };
    for (const auto& [SourceMode, Mask, Expected] : Cases) {
        // The trace prints the modes in decimal: 0600 appears as 384.
        SCOPED_TRACE(std::to_string(SourceMode) + " " + std::to_string(Mask));
        WriteFile(PathOf("source"), Pattern(100));
        fs::permissions(PathOf("source"), fs::perms(SourceMode));
        // Both targets must be absent, because an existing target keeps the mode it has.
        fs::remove(PathOf("new.vlq"));
        fs::remove(PathOf("back"));
        const mode_t Old = ::umask(Mask);
        EncryptFile(PathOf("source"), PathOf("new.vlq"), "pw", nullptr);
        // The encryption's target already lost the umask's bits. Setting the full mode again lets
        // the decryption start from the mode in the table.
        fs::permissions(PathOf("new.vlq"), fs::perms(SourceMode));  // a private .vlq
        DecryptFile(PathOf("new.vlq"), PathOf("back"), "pw", nullptr);
        ::umask(Old);
        EXPECT_EQ(static_cast<mode_t>(fs::status(PathOf("back")).permissions()), Expected);
    }
}

namespace {

// Names in the folder that were not there before.
std::vector<std::string> NewNames(const std::vector<std::string>& Now, const std::vector<std::string>& Before)
{
    std::vector<std::string> Out;
    // set_difference needs both lists sorted the same way, which Entries() ensures.
    std::set_difference(Now.begin(), Now.end(), Before.begin(), Before.end(), std::back_inserter(Out));
    return Out;
}

// Makes jobs use named temporary files for as long as the object lives. The destructor always
// allows nameless files again instead of going back to an earlier setting, so nested objects would
// end the ban too soon.
struct TNamedFilesOnly {
    TNamedFilesOnly() { SetNamelessFilesAllowed(false); }
    ~TNamedFilesOnly() { SetNamelessFilesAllowed(true); }
};

}  // namespace

TEST_F(FileJobsTest, TheNewTargetIsNamelessWhileWritten)
{
    WriteFile(PathOf("plain"), Pattern(300000));
    WriteFile(PathOf("plain.vlq"), Bytes("old"));
    const auto Before = Entries();
    // Filled once, at the first point within the copy. If no such point came it would stay empty
    // and fail the comparison with Before.
    std::vector<std::string> During;
    EncryptFile(PathOf("plain"), PathOf("plain.vlq"), "pw", [&](int P) {
        if (P > 40 && P < 80 && During.empty())
            During = Entries();
    });
    // plain.vlq existed already, so equal lists mean that the file being written has no name in
    // the folder.
    EXPECT_EQ(During, Before) << "no name for another user to open or swap";
    EXPECT_EQ(ReadFile(PathOf("plain.vlq")), EncryptedWith("pw", Pattern(300000)));
}

// Without Replace, a target that someone makes while the job runs is theirs: the job fails with
// "exists" and leaves it and nothing else, whether the new file was nameless or named, and
// whether its sync waits for a run's end or not.
TEST_F(FileJobsTest, ATargetMadeWhileTheJobRunsIsNotReplacedWithoutForce)
{
    WriteFile(PathOf("plain"), Pattern(300000));
    for (const bool Nameless : {true, false}) {
        for (const bool Later : {false, true}) {
            SCOPED_TRACE(std::string(Nameless ? "nameless" : "named") + (Later ? ", synced later" : ""));
            // Each round starts without a target, so the file the job meets at its end is the one
            // the callback made.
            fs::remove(PathOf("plain.vlq"));
            // Optional so that only the named rounds forbid nameless files, while the guard still
            // lasts until the end of the round.
            std::optional<TNamedFilesOnly> Named;
            if (!Nameless)
                Named.emplace();
            // Options points to this object, so it must live at least as long as the job.
            TSyncLater Sync;
            TJobOptions Options;
            Options.Replace = false;
            Options.SyncLater = Later ? &Sync : nullptr;
            bool Made = false;
            EXPECT_THROW(RunFileJob(TJobDirection::Encrypt, PathOf("plain"), PathOf("plain.vlq"), "pw",
                                    [&](int P) {
                                        if (P > 40 && !Made) {
                                            // Plays the other party: the name is free when the job
                                            // starts and taken when the job wants to put its
                                            // result there.
                                            WriteFile(PathOf("plain.vlq"), Bytes("theirs"));
                                            Made = true;
                                        }
                                    },
                                    Options),
                         ETargetExists);
            EXPECT_EQ(ReadFile(PathOf("plain.vlq")), Bytes("theirs"));
            EXPECT_EQ(Entries(), (std::vector<std::string>{"plain", "plain.vlq"}));
        }
    }
}

TEST_F(FileJobsTest, ANamedNewFileIsPrivateAndNeverReopenedByName)
{
    // Where the folder has no nameless files: another user who can write in it swaps the
    // temporary file for a symlink to the victim's private file while the job runs.
    TNamedFilesOnly Named;
    WriteFile(PathOf("plain"), Pattern(300000));
    WriteFile(PathOf("victim"), Bytes("private"));
    fs::permissions(PathOf("victim"), fs::perms(0600));
    WriteFile(PathOf("plain.vlq"), Bytes("old"));
    const auto Before = Entries();
    // Zero also means that the swap has not happened yet, which keeps it to one time.
    mode_t TempMode = 0;
    std::string Message;
    try {
        EncryptFile(PathOf("plain"), PathOf("plain.vlq"), "pw", [&](int P) {
            const auto Added = NewNames(Entries(), Before);
            // Exactly one new name during the copy can only be the temporary file, whatever it is
            // called.
            if (P > 40 && P < 80 && TempMode == 0 && Added.size() == 1) {
                TempMode = static_cast<mode_t>(fs::status(PathOf(Added[0])).permissions());
                fs::remove(PathOf(Added[0]));
                // From here on the temporary name leads to the victim. A job that opened, changed
                // or moved its file by that name would touch the private file or put the link in
                // the target's place.
                fs::create_symlink(PathOf("victim"), PathOf(Added[0]));
            }
        });
    } catch (const Exception& E) {
        Message = E.Message();
    }
    EXPECT_EQ(TempMode, 0600u) << "private while written";
    // The job must notice that the name no longer stands for the file it wrote, and fail rather
    // than put something else in place.
    EXPECT_EQ(Message, "Cannot create file " + PathOf("plain.vlq")) << "the data went to a file no longer there";
    EXPECT_EQ(ReadFile(PathOf("victim")), Bytes("private"));
    EXPECT_EQ(ReadFile(PathOf("plain.vlq")), Bytes("old"));
    EXPECT_EQ(NewNames(Entries(), Before).size(), 1u) << "the swapped-in symlink is not ours to remove";

    // Undisturbed, the named way gives the same bytes and the final mode.
    for (const auto& N : NewNames(Entries(), Before))
        fs::remove(PathOf(N));
    EncryptFile(PathOf("plain"), PathOf("new.vlq"), "pw", nullptr);
    EXPECT_EQ(ReadFile(PathOf("new.vlq")), EncryptedWith("pw", Pattern(300000)));
    // The temporary name is gone after a success; only the target is new.
    EXPECT_EQ(NewNames(Entries(), Before), std::vector<std::string>{"new.vlq"});
}

TEST_F(FileJobsTest, SignalsMidJobLeaveNothingBehind)
{
    // Large enough that points above 50 come while the job is still unfinished.
    WriteFile(PathOf("plain"), Pattern(2000000));
    WriteFile(PathOf("plain.vlq"), Bytes("old"));
    const auto Before = Entries();
    // SIGKILL cannot be caught: only a nameless file leaves nothing then.
    const std::pair<int, bool> Cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGKILL, true}};
    for (const auto& [Signal, Nameless] : Cases) {
        SCOPED_TRACE(Signal);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // Set in the child only, so the test process keeps its default handlers, which
            // AJobLeavesTheProcesssSignalHandlersAlone checks.
            RemoveUnfinishedFilesOnSignals();
            SetNamelessFilesAllowed(Nameless);
            try {
                // Signal comes from a structured binding, which C++17 lambdas cannot capture by
                // name, so it is copied into a variable of the lambda.
                EncryptFile(PathOf("plain"), PathOf("plain.vlq"), "pw", [&, Signal = Signal](int P) {
                    if (P > 50)
                        ::kill(::getpid(), Signal);
                });
            } catch (...) {
            }
            ::_exit(3);  // not reached: the signal ends it
        }
        int Status = 0;
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        // Death by the signal itself is wanted, not an exit after cleaning up: a shell or parent
        // process tells the two apart. The exit with 3 would fail here too.
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Signal) << "ends with the usual status: " << Status;
        EXPECT_EQ(Entries(), Before);
        EXPECT_EQ(ReadFile(PathOf("plain.vlq")), Bytes("old"));
    }
}

TEST_F(FileJobsTest, AJobLeavesTheProcesssSignalHandlersAlone)
{
    // Only main() decides what SIGINT, SIGTERM and SIGHUP do (RemoveUnfinishedFilesOnSignals).
    WriteFile(PathOf("plain"), Pattern(1000));
    for (bool Nameless : {true, false}) {
        SetNamelessFilesAllowed(Nameless);
        EncryptFile(PathOf("plain"), PathOf("plain.vlq"), "pw", nullptr);
    }
    // The loop ends with nameless files forbidden, which would carry over into later tests in this
    // process.
    SetNamelessFilesAllowed(true);
    for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction Now {};
        // With no new action given, sigaction only reads the present one.
        ASSERT_EQ(::sigaction(Signal, nullptr, &Now), 0);
        EXPECT_EQ(Now.sa_handler, SIG_DFL) << Signal;
    }
}

TEST_F(FileJobsTest, ASignalRemovesOnlyFilesThatAreStillOurs)
{
    // Another user who can write in the folder puts a file of their own where ours was named
    // (the named new file, or the empty file made through a link to nothing); the signal then
    // comes: theirs stays, what is still ours goes.
    WriteFile(PathOf("plain"), Pattern(2000000));
    // The link leads to "made", which does not exist. Writing through it creates that file, which
    // then counts as a new name, while the link itself is already in Before.
    fs::create_symlink("made", PathOf("ln"));
    const auto Before = Entries();
    struct Case {
        const char* Target;
        // Chooses which new file the callback replaces: the temporary one, or the one made through
        // the link.
        bool ReplaceTemporary;
    };
    for (const auto& C : {Case{"plain.vlq", true}, Case{"ln", false}}) {
        SCOPED_TRACE(C.Target);
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            RemoveUnfinishedFilesOnSignals();
            SetNamelessFilesAllowed(false);
            try {
                EncryptFile(PathOf("plain"), PathOf(C.Target), "pw", [&](int P) {
                    if (P <= 50)
                        return;
                    for (const auto& N : NewNames(Entries(), Before)) {
                        // For plain.vlq this picks the temporary file. For ln it picks "made" and
                        // leaves a temporary file, if there is one, as ours, which the signal must
                        // then remove.
                        if (IsTemporaryName(N) == C.ReplaceTemporary) {
                            fs::remove(PathOf(N));
                            WriteFile(PathOf(N), Bytes("theirs"));
                        }
                    }
                    ::kill(::getpid(), SIGTERM);
                });
            } catch (...) {
            }
            ::_exit(3);  // not reached: the signal ends it
        }
        int Status = 0;
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM) << Status;
        const auto Left = NewNames(Entries(), Before);
        // One name left means both halves hold: the foreign file survived and nothing of the job's
        // own did.
        ASSERT_EQ(Left.size(), 1u) << "theirs alone is left";
        EXPECT_EQ(IsTemporaryName(Left[0]), C.ReplaceTemporary) << Left[0];
        EXPECT_EQ(ReadFile(PathOf(Left[0])), Bytes("theirs"));
        // Gives the next case the same starting folder, as Before is taken only once.
        fs::remove(PathOf(Left[0]));
    }
}

TEST_F(FileJobsTest, ALinkAnotherUserPlantedInASharedFolderIsRefused)
{
    TProtectedSymlinks Protected;
    if (!Protected.Reason().empty())
        GTEST_SKIP() << Protected.Reason();
    WriteFile(PathOf("plain"), Pattern(100));
    WriteFile(PathOf("victim"), Bytes("private"));
    ::chmod(Dir.c_str(), 0755);
    // One link leads to an existing file and the other to a missing one, so that both overwriting
    // and creating through a planted link are covered.
    PlantLink(Dir / "shared", "out.vlq", PathOf("victim"));
    PlantLink(Dir / "shared", "new.vlq", PathOf("made-through-the-link"));
    for (const char* Name : {"out.vlq", "new.vlq"}) {
        SCOPED_TRACE(Name);
        const std::string Target = (Dir / "shared" / Name).string();
        // Stays 0 if the job does not throw, and then fails the check for EACCES.
        int Error = 0;
        try {
            EncryptFile(PathOf("plain"), Target, "pw", nullptr);
        } catch (const EFCreateError& E) {
            EXPECT_EQ(E.Message(), "Cannot create file " + Target);
            Error = E.Error();
        }
        EXPECT_EQ(Error, EACCES) << "the kernel's reason";
        EXPECT_EQ(ReadFile(PathOf("victim")), Bytes("private"));
        // The missing "made-through-the-link" in this list shows that nothing was created through
        // the second link.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"plain", "shared", "victim"}));
    }
}

namespace {

std::string HostForNames()
{
    // Zeroed, and one byte is held back from gethostname, so the text is terminated even if the
    // name is cut.
    char Raw[256] = {};
    ::gethostname(Raw, sizeof Raw - 1);
    std::string Host;
    // Must follow the same rule as the names the jobs give: at most 32 characters, with anything
    // but letters, digits, dots and hyphens turned into an underscore. The cast is needed because
    // isalnum is undefined for negative values.
    for (const char* C = Raw; *C && Host.size() < 32; ++C)
        Host.push_back(std::isalnum(static_cast<unsigned char>(*C)) || *C == '.' || *C == '-' ? *C : '_');
    return Host;
}

std::string UtcStamp(time_t When)
{
    char Text[32] = {};
    struct tm Utc {};
    ::gmtime_r(&When, &Utc);
    // Sixteen characters in UTC, so the local time zone plays no part: time 0 gives
    // 19700101T000000Z.
    std::strftime(Text, sizeof Text, "%Y%m%dT%H%M%SZ", &Utc);
    return Text;
}

}  // namespace

TEST_F(FileJobsTest, ACrashedJobsNamedFileSaysWhoseItIsAndTheNextJobThereRemovesIt)
{
    WriteFile(PathOf("plain"), Pattern(2000000));
    const auto Before = Entries();
    // Killed where files are named (no O_TMPFILE): SIGKILL cannot be caught.
    const pid_t Crashed = ::fork();
    ASSERT_GE(Crashed, 0);
    if (Crashed == 0) {
        SetNamelessFilesAllowed(false);
        try {
            EncryptFile(PathOf("plain"), PathOf("plain.vlq"), "pw", [](int P) {
                if (P > 50)
                    ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(3);
    }
    // Reaping the child matters: until then its number still belongs to a zombie and the process
    // would seem to exist.
    ASSERT_EQ(::waitpid(Crashed, nullptr, 0), Crashed);
    const auto Left = NewNames(Entries(), Before);
    ASSERT_EQ(Left.size(), 1u);
    EXPECT_TRUE(IsTemporaryName(Left[0])) << Left[0];
    // The name starts with a dot and the target's name, so a leftover tells which job it came
    // from.
    EXPECT_EQ(Left[0].rfind(".plain.vlq.veltrane-partial-", 0), 0u) << Left[0];
    EXPECT_NE(Left[0].find("-pid" + std::to_string(Crashed) + "-" + HostForNames() + "-"), std::string::npos) << Left[0];

    // Beside it, files of that kind that are not stale, or not ours to judge.
    const pid_t Gone = ::fork();
    if (Gone == 0)
        ::_exit(0);
    // Once reaped, this number belongs to a process that is certainly over, which makes it a fit
    // owner for a stale file.
    ASSERT_EQ(::waitpid(Gone, nullptr, 0), Gone);
    // Sleeps until it is killed below, to stand for a job that is still running.
    const pid_t Alive = ::fork();
    if (Alive == 0) {
        ::pause();
        ::_exit(0);
    }
    // Taken after Alive was started, so a file with this stamp can be that process's own, while
    // one stamped 2000 is older than the process and cannot be.
    const std::string Now = UtcStamp(::time(nullptr)), Host = HostForNames();
    const auto Name = [&](const std::string& Stamp, pid_t Pid, const std::string& H) {
        return ".x.veltrane-partial-" + Stamp + "-pid" + std::to_string(Pid) + "-" + H + "-abcdEFGH";
    };
    // The flag tells whether the file must survive the next job. Each name differs from a stale
    // one of ours in a single respect, so each reason to keep a file is tested alone.
    const std::pair<std::string, bool> Others[] = {
        {Name(Now, Gone, Host), false},                     // its process is gone
        {Name("20000101T000000Z", Alive, Host), false},     // that number now belongs to a newer process
        {Name(Now, Alive, Host), true},                     // still being written
        {Name(Now, Gone, "other-machine"), true},           // a process on another machine
        {".x.veltrane-partial-of-a-user", true},            // not a name of ours
    };
    for (const auto& [N, Kept] : Others)
        WriteFile(PathOf(N), Bytes("partial"));
    {
        TNamedFilesOnly Named;
        // Its target differs from the crashed job's and from ".x", so the removal has to cover the
        // folder and not just leftovers of the same target.
        EncryptFile(PathOf("plain"), PathOf("next.vlq"), "pw", nullptr);
    }
    ::kill(Alive, SIGKILL);
    ::waitpid(Alive, nullptr, 0);
    // The real leftover must go as well, not only the names made up above.
    EXPECT_FALSE(fs::exists(PathOf(Left[0])));
    for (const auto& [N, Kept] : Others)
        EXPECT_EQ(fs::exists(PathOf(N)), Kept) << N;
    EXPECT_EQ(ReadFile(PathOf("next.vlq")), EncryptedWith("pw", Pattern(2000000)));
}
