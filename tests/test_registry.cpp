/*
 * Exercises the settings store end to end: parsing and writing registry text, the locked and
 * atomic saves, the INI-style view over it, and what happens when the file on disk is damaged,
 * closed to the reader or a link. The fixture points XDG_CONFIG_HOME at a temporary folder, so a
 * view or store made without a path works on a file there. A typical test plants bytes at that
 * path, acts through TRegIniFile or TRegistryStore, then compares messages, reread values and the
 * raw file. The RegFormat tests call the parser and serializer directly and need no folder.
 * Failures are compared by their full message, so wording and the step that failed are both
 * pinned.
 */
#include "desktop/RegFormat.h"
#include "desktop/RegIniFile.h"
#include "tests/EnvGuard.h"
#include "tests/FileSystems.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <map>
#include <sys/inotify.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(StrToIntDef, AcceptsWhatTheClassLibraryAccepts)
{
    // Leading blanks are skipped but trailing ones make the text invalid. Hex may fill all 32 bits
    // and wraps to a signed value, so "$FFFFFFFF" is -1, while decimal 2147483648 is out of range
    // and gives the default. "$100000000" needs 33 bits and is refused too.
    const std::pair<const char*, int32_t> Cases[] = {
        {"7", 7},       {"x", -99},          {" 2", 2},          {"-1", -1},          {"$10", 16},
        {"0x1F", 31},   {"", -99},           {"   ", -99},       {"2 ", -99},         {"+5", 5},
        {"-$10", -16},  {"X1f", 31},         {"0x", -99},        {"12a", -99},        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},          {"2147483648", -99}, {"-2147483648", INT32_MIN},
        {"$100000000", -99},                 {"1.5", -99},        {"0", 0},
    };
    // -99 is the default because no valid row yields it, so a refused text cannot be mistaken for
    // a parsed number.
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToIntDef(Text, -99), Expected) << '"' << Text << '"';
}

namespace {

// Gives each test its own store path below the temporary folder. The expected path is built here
// by hand rather than asked of TRegistryStore, so the first test can compare the two.
class RegistryTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the lines after it build both paths from Dir.
        TempDirTest::SetUp();
        Env.Set("XDG_CONFIG_HOME", Dir.string());
        Store = (Dir / "veltrane" / "registry.reg").string();
    }
    std::string StoreText() const
    {
        const auto B = ReadFile(Store);
        return {B.begin(), B.end()};
    }
    // Body leaves out the version header: WriteStoreFile puts the header line and a blank line
    // before it, as the symlinked-lock test checks. Tests that need exact bytes, a bad header or
    // UTF-16 use WriteFile instead, and must create the folder themselves.
    void WriteStore(const std::string& Body) { WriteStoreFile(Store, Body); }
    // The copies kept aside in the store's folder: name and content.
    std::map<std::string, std::string> AsideFiles(const fs::path& Folder = {}) const
    {
        std::map<std::string, std::string> Out;
        // An empty Folder stands for the store's own folder. The folder has to exist, since
        // directory_iterator throws otherwise. rfind with position 0 can match at the start alone,
        // so it works as a prefix test.
        for (const auto& E : fs::directory_iterator(Folder.empty() ? Dir / "veltrane" : Folder))
            if (E.path().filename().string().rfind("registry.reg.unreadable-", 0) == 0) {
                const auto B = ReadFile(E.path().string());
                Out[E.path().filename().string()] = {B.begin(), B.end()};
            }
        return Out;
    }
    std::string Store;

private:
    TEnvGuard Env;
};

}  // namespace

TEST_F(RegistryTest, TheStoreLivesUnderXdgConfigHome)
{
    EXPECT_EQ(TRegistryStore::DefaultPath(), Store);
    // Constructing the view is enough to create its key, and with it the folder and the file; no
    // value has been written when the text is checked.
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Veltrane]"), std::string::npos) << StoreText();
    EXPECT_EQ(StoreText().rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_EQ(fs::status(Store).permissions(), fs::perms::owner_read | fs::perms::owner_write) << "a private file";
}

// Covers how a stored value turns into a number: the text goes through the same rules as
// StrToIntDef, and a missing section, a missing value, empty data or text that is no number gives
// the caller's default.
TEST_F(RegistryTest, ReadingIntegersAndBooleans)
{
    // "h" is UTF-16LE text of type hex(2): 31,00 is "1", 32,00 is "2" and 00,00 ends it, so it
    // reads as 12. "i" and "j" have a non-text type but no bytes, and that counts as no value
    // rather than as a wrong type.
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n"
               "\"a\"=\"7\"\n\"b\"=\"x\"\n\"c\"=\" 2\"\n\"d\"=\"-1\"\n\"e\"=\"$10\"\n\"f\"=\"0x1F\"\n\"g\"=\"\"\n"
               "\"h\"=hex(2):31,00,32,00,00,00\n\"i\"=hex(4):\n\"j\"=hex:\n");
    TRegIniFile Ini("Software\\Veltrane");
    const std::tuple<const char*, const char*, int32_t, int32_t> Ints[] = {
        {"Options", "a", 0, 7},   {"Options", "b", 0, 0},  {"Options", "c", 5, 2},
        {"Options", "d", 0, -1},  {"Options", "e", 0, 16}, {"Options", "f", 0, 31},
        {"Options", "g", 4, 4},   {"Options", "h", 0, 12}, {"Options", "i", 3, 3},
        {"Options", "j", 3, 3},   {"Options", "missing", 9, 9}, {"NoSection", "a", 8, 8},
    };
    for (const auto& [Section, Ident, Default, Expected] : Ints)
        EXPECT_EQ(Ini.ReadInteger(Section, Ident, Default), Expected) << Section << " " << Ident;

    // A boolean is an integer tested against zero, so "-1" is true. "b" and "g" appear with both
    // defaults to show that the result comes from the default and is not fixed.
    const std::tuple<const char*, bool, bool> Bools[] = {
        {"a", false, true}, {"b", false, false}, {"b", true, true}, {"d", false, true},
        {"g", true, true},  {"g", false, false}, {"missing", true, true},
    };
    for (const auto& [Ident, Default, Expected] : Bools)
        EXPECT_EQ(Ini.ReadBool("Options", Ident, Default), Expected) << Ident << " " << Default;
}

// Unlike the empty hex values of the previous test, these carry bytes of a non-text type. The
// default is then not used: the read raises, and the message names the value but not its section.
TEST_F(RegistryTest, DataOfAnotherTypeIsAnError)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n"
               "\"Encryption\"=dword:00000002\n\"Compress\"=hex:01\n");
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_EQ(MessageOf([&] { Ini.ReadInteger("Options", "Encryption", 0); }), "Invalid data type for 'Encryption'");
    EXPECT_EQ(MessageOf([&] { Ini.ReadBool("Options", "Compress", false); }), "Invalid data type for 'Compress'");
}

TEST_F(RegistryTest, WritesStoreDecimalTextAndKeepEverythingElse)
{
    // Another program's key with one value of each kind, which the later writes must carry over.
    // The default value is spelled @ in the file and has the empty name in the store; its escapes
    // decode to de"fault\. "Big" runs over two lines and holds bytes 00 to 1b, which is 28.
    WriteStore("; kept by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n@=\"de\\\"fault\\\\\"\n"
               "\"Big\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
               "  18,19,1a,1b\n\"D\"=dword:0000002a\n\"E\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n");
    {
        TRegIniFile Ini("Software\\Veltrane");
        Ini.WriteInteger("Options", "Encryption", -1);
        Ini.WriteBool("Options", "Compress", true);
        Ini.WriteBool("Options", "All", false);
    }
    // The search string spans several lines on purpose: it proves that the values stand directly
    // under their key in the order written, with the integer as decimal text and booleans as "1"
    // and "0".
    EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"-1\"\n"
                               "\"Compress\"=\"1\"\n\"All\"=\"0\"\n"),
              std::string::npos)
        << StoreText();
    TRegistryStore S;
    EXPECT_EQ(S.Value("HKEY_CURRENT_USER\\Software\\Other", "")->AsText(), "de\"fault\\");
    EXPECT_EQ(S.Value("HKEY_CURRENT_USER\\Software\\Other", "Big")->Data.size(), 28u);
    EXPECT_EQ(*S.Value("HKEY_CURRENT_USER\\Software\\Other", "D"), TRegValue::Dword(42));
    // AsText decodes the expandable type without expanding it, so the percent signs are still
    // there. The next check uses a different case for key and value name, because lookups ignore
    // case.
    EXPECT_EQ(S.Value("HKEY_CURRENT_USER\\Software\\Other", "E")->AsText(), "%HOME%");
    EXPECT_EQ(S.Value("hkey_current_user\\software\\veltrane\\OPTIONS", "encryption")->AsText(), "-1");

    TRegIniFile Again("Software\\Veltrane");
    EXPECT_EQ(Again.ReadInteger("Options", "Encryption", 0), -1);
    EXPECT_TRUE(Again.ReadBool("Options", "Compress", false));
}

TEST_F(RegistryTest, AnUnwritableStoreFailsWithTheRegistryMessages)
{
    // The lock cannot be taken, so nothing can be written (root ignores permission bits).
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane]\n");
    // A folder at the lock's path cannot be opened for writing by anyone, root included, so the
    // failure does not depend on who runs the tests.
    fs::create_directory(Store + ".lock");
    {
        TRegIniFile Ini("Software\\Veltrane");
        // Which message appears depends on how far the write gets. Here the Options key does not
        // exist, so creating it is the step that fails; in the next block it does exist and
        // setting the value fails instead.
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }),
                  "Failed to create key Options (cannot lock " + Store + ".lock: Is a directory)");
    }
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n");
    {
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }),
                  "Failed to set data for 'Encryption' (cannot lock " + Store + ".lock: Is a directory)");
        // A failed write must not leak into the view: it still answers 1, not the 2 that could not
        // be saved.
        EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 0), 1);
    }
    // A store folder that cannot exist.
    fs::remove_all(Dir / "veltrane");
    // With a plain file where the folder should be, the store counts as absent: the view is built
    // without an error and reads give the default. The write is the first thing to report the
    // trouble.
    WriteFile(PathOf("veltrane"), Bytes("a file"));
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 5), 5);
    EXPECT_EQ(MessageOf([&] { Ini.WriteBool("Options", "All", true); }),
              "Failed to create key Options (cannot lock " + Store + ".lock: Not a directory)");
}

TEST_F(RegistryTest, AFileThatCannotBeParsedFailsReadsAndIsKeptAsideOnlyWhenAWriteReplacesIt)
{
    const std::string Bad = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n"
                            "\"Encryption\"=\"1\"\nthis is no registry line\n";
    fs::create_directories(Dir / "veltrane");
    WriteFile(Store, Bytes(Bad));
    testing::internal::CaptureStderr();
    // The constructor stays silent about the bad file and does not replace it, even though it
    // could not find its key. The error comes up at the first read.
    TRegIniFile Ini("Software\\Veltrane");
    const std::string Why = "Cannot read the settings in " + Store + ", line 5: not a key, a value or a comment";
    EXPECT_EQ(MessageOf([&] { Ini.ReadInteger("Options", "Encryption", 3); }), Why);
    EXPECT_EQ(MessageOf([&] { TRegistryStore().KeyExists("HKEY_CURRENT_USER"); }), Why);
    EXPECT_EQ(StoreText(), Bad) << "reading leaves it where it is";
    EXPECT_TRUE(AsideFiles().empty());

    // An explicit write does replace the unparsable file. The old bytes are first kept under
    // another name, so the user's text survives and the view works again from the new file.
    Ini.WriteInteger("Options", "Encryption", 2);
    EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 3), 2);
    EXPECT_EQ(TRegIniFile("Software\\Veltrane").ReadInteger("Options", "Encryption", 3), 2);
    const auto Aside = AsideFiles();
    ASSERT_EQ(Aside.size(), 1u);
    EXPECT_EQ(Aside.begin()->second, Bad);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the window tells the user, not stderr";
}

TEST_F(RegistryTest, TwoProcessesSavingAtOnceLeaveOneWholeTriple)
{
    pid_t Children[2];
    for (int Id = 1; Id <= 2; ++Id) {
        Children[Id - 1] = ::fork();
        if (Children[Id - 1] == 0) {
            int Status = 0;
            try {
                for (int I = 0; I < 200; ++I) {
                    // A new view in each round, so the children keep opening the store while the
                    // other one is replacing it.
                    TRegIniFile Ini("Software\\Veltrane");
                    Ini.WriteInteger("Options", "Encryption", Id * 1000 + I);
                    Ini.WriteBool("Options", "Compress", I % 2 == 1);
                    Ini.WriteInteger("Options", "All", Id);
                }
            } catch (...) {
                // A gtest failure recorded in a child would never reach the parent, so the outcome
                // travels as the exit status. The child then leaves through _exit, which keeps it
                // from running the remaining tests or the fixture's cleanup.
                Status = 1;
            }
            ::_exit(Status);
        }
    }
    for (pid_t P : Children) {
        int Status = 0;
        ::waitpid(P, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    TRegIniFile Ini("Software\\Veltrane");
    const int32_t E = Ini.ReadInteger("Options", "Encryption", -1);
    const int32_t A = Ini.ReadInteger("Options", "All", -1);
    const bool C = Ini.ReadBool("Options", "Compress", false);
    // For example, if the second child finished last, E is 2199: 2199 / 1000 is 2 and matches All,
    // 2199 % 1000 is 199, and 199 is odd, so Compress must be true.
    EXPECT_EQ(E / 1000, A) << E;
    EXPECT_EQ(E % 1000, 199) << "the last save of one of them";
    EXPECT_EQ(C, (E % 1000) % 2 == 1);
    // The lock file may stay behind. A temporary file or an aside copy would mean that a save was
    // left half done or that one process found the other's file unparsable.
    for (const auto& F : fs::directory_iterator(Dir / "veltrane"))
        EXPECT_TRUE(F.path().filename() == "registry.reg" || F.path().filename() == "registry.reg.lock") << F.path();
}

namespace {

constexpr const char* OptionsKey = "HKEY_CURRENT_USER\\Software\\Veltrane\\Options";

// A value's text, "(none)" when it is missing.
std::string TextOf(const TRegistryStore& S, const std::string& Key, const std::string& Name)
{
    // A missing key and a missing value look alike here. An existing empty value gives "" and
    // stays distinguishable from both.
    const auto V = S.Value(Key, Name);
    return V ? V->AsText() : "(none)";
}

// What Body returns, run in a child process as another user than the owner of the test's files
// (nobody when we are root). "SKIP ..." when that cannot be arranged.
std::string AsAnotherUser(const std::function<std::string()>& Body)
{
    // The child has its own copy of memory after the fork, so the text comes back through this
    // pipe.
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "SKIP no pipe";
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        std::string Out;
        // The order matters: groups first, then group ids, then user ids, because a process that
        // has given up user 0 may no longer change its groups. Real, effective and saved ids are
        // all set, so there is no way back. The chain stops at the first failure, which leaves
        // that call's errno for the message. When the tests do not run as root, the child keeps
        // the current user.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            Out = std::string("SKIP cannot become user 65534: ") + std::strerror(errno);
        if (Out.empty()) {
            try {
                // An exception must not unwind into the parent's copy of the test code, so it is
                // turned into text that the caller's comparison will show.
                Out = Body();
            } catch (const std::exception& E) {
                Out = std::string("raised ") + E.what();
            }
        }
        // write may accept fewer bytes than offered, so the loop goes on from where the last call
        // stopped.
        for (size_t Done = 0; Done < Out.size();) {
            const ssize_t N = ::write(Pipe[1], Out.data() + Done, Out.size() - Done);
            if (N <= 0)
                break;
            Done += static_cast<size_t>(N);
        }
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Out;
    char Buffer[4096];
    // The parent has closed its own writing end by now; otherwise read would never see the end of
    // the data. Reading also comes before waitpid, since a child with more output than the pipe
    // holds would block in write while the parent waited for it.
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Out.append(Buffer, static_cast<size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // A signal or an uncaught exception ends the child without status 0. Partial output is dropped
    // then, so it cannot pass for a result.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return "child failed";
    return Out;
}

}  // namespace

TEST_F(RegistryTest, AStoreThatExistsButCannotBeReadFailsReadsAndIsNeverReplaced)
{
    struct TRow {
        const char* What;
        std::function<void(const std::string&)> Make;
        std::string Message;
    };
    fs::create_directories(Dir / "veltrane");
    // The wording tells which step failed. A folder and /proc/self/mem can be opened for reading
    // and fail at the first read, hence "Cannot read"; a link that names itself cannot be opened
    // at all, hence "Cannot open file".
    const TRow Rows[] = {
        {"a folder", [](const std::string& P) { fs::create_directory(P); },
         "Cannot read the settings in " + Store + ": Is a directory"},
        // Reading /proc/self/mem from its start fails with EIO.
        {"an I/O error", [](const std::string& P) { fs::create_symlink("/proc/self/mem", P); },
         "Cannot read the settings in " + Store + ": Input/output error"},
        {"a symlink loop", [](const std::string& P) { fs::create_symlink("registry.reg", P); },
         "Cannot open file " + Store + ": Too many levels of symbolic links"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        fs::remove_all(Dir / "veltrane");
        fs::create_directories(Dir / "veltrane");
        Row.Make(Store);
        // symlink_status looks at the link itself. status would follow it, and for the loop there
        // is nothing to reach.
        const auto Kind = fs::symlink_status(Store).type();
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(MessageOf([&] { Ini.ReadInteger("Options", "Encryption", 3); }), Row.Message);
        EXPECT_EQ(MessageOf([&] { Ini.ReadBool("Options", "All", false); }), Row.Message);
        EXPECT_EQ(MessageOf([&] { TRegistryStore().Value(OptionsKey, "Encryption"); }), Row.Message);
        // In contrast to a file that reads but does not parse, a store whose content cannot be
        // fetched blocks writes as well. The read error is passed on inside the write's message,
        // and nothing is moved aside.
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }),
                  "Failed to create key Options (" + Row.Message + ")");
        EXPECT_EQ(fs::symlink_status(Store).type(), Kind) << "left as it was";
        EXPECT_TRUE(AsideFiles().empty());
    }
}

TEST_F(RegistryTest, AFileItsReaderMayNotOpenFailsReadsAndWritesAndIsLeftAsItWas)
{
    const std::string Body = "[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n\"Other\"=\"kept\"\n";
    WriteStore(Body);
    const auto Before = ReadFile(Store);
    // The reader must reach the folder; only the file is closed to it.
    fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Root hands the file and its folder to the user the child will become. The child could then
    // create and rename files there, so it is the store's own refusal that protects the file. Mode
    // none shuts out the owner too.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((Dir / "veltrane").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(Store.c_str(), 65534, 65534), 0);
    }
    fs::permissions(Store, fs::perms::none);
    const std::string Seen = AsAnotherUser([&] {
        // Some users get past permission bits, for example through capabilities. The check has to
        // run in the child, after the change of user.
        if (::access(Store.c_str(), R_OK) == 0)
            return std::string("SKIP permission bits do not apply to this user");
        TRegIniFile Ini("Software\\Veltrane", Store);
        // Assertions in the child would be lost, so the three messages are joined into one text
        // for the parent to compare. Both writes fail at creating Options although the file
        // contains that key: unread, it cannot be known to exist.
        return MessageOf([&] { Ini.ReadInteger("Options", "Encryption", 0); }) + " | " +
               MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }) + " | " +
               MessageOf([&] { Ini.WriteString("Options", "New", "x"); });
    });
    // The skip must be raised in the parent, where gtest sees it; substr(5) drops the "SKIP "
    // marker.
    if (Seen.rfind("SKIP ", 0) == 0)
        GTEST_SKIP() << Seen.substr(5);
    const std::string Why = "Cannot open file " + Store + ": Permission denied";
    EXPECT_EQ(Seen, Why + " | Failed to create key Options (" + Why + ") | Failed to create key Options (" + Why + ")");
    EXPECT_EQ(fs::status(Store).permissions(), fs::perms::none);
    // Reopened for its owner after the mode check, so that a parent that is not root can read the
    // bytes back.
    fs::permissions(Store, fs::perms::owner_read);
    EXPECT_EQ(ReadFile(Store), Before);
    for (const auto& E : fs::directory_iterator(Dir / "veltrane"))
        EXPECT_TRUE(E.path().filename() == "registry.reg" || E.path().filename() == "registry.reg.lock") << E.path();
}

TEST_F(RegistryTest, OnlyHexDataGoesOnOverALineEndingInABackslash)
{
    struct TRow {
        std::string Body;
        std::vector<std::tuple<std::string, std::string, std::string>> Expected;  // key, value, text
    };
    const std::string Options = std::string("[") + OptionsKey + "]\n";
    const std::string Other = "HKEY_CURRENT_USER\\Software\\Other";
    // Row one has a comment ending in a backslash right before a key line. Were the comment to
    // swallow that line, "x" would land under Options, so it is looked up in both keys. Row three
    // has an escaped backslash just before the closing quote. Row four is the one real
    // continuation: 31,00 32,00 00,00 over three lines is "12", and "All" after it is a line of
    // its own.
    const TRow Rows[] = {
        {Options + "\"Encryption\"=\"2\"\n; exported from C:\\Users\\me\\\n[" + Other + "]\n\"x\"=\"1\"\n",
         {{OptionsKey, "Encryption", "2"}, {OptionsKey, "x", "(none)"}, {Other, "x", "1"}}},
        {Options + "; a note \\\n\"Compress\"=\"1\"\n", {{OptionsKey, "Compress", "1"}}},
        {Options + "\"Path\"=\"C:\\\\dir\\\\\"\n\"All\"=\"1\"\n", {{OptionsKey, "Path", "C:\\dir\\"}, {OptionsKey, "All", "1"}}},
        {Options + "\"E\"=hex(2):31,00,\\\n  32,00,\\\n  00,00\n\"All\"=\"0\"\n",
         {{OptionsKey, "E", "12"}, {OptionsKey, "All", "0"}}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Body);
        WriteStore(Row.Body);
        const TRegistryStore S;
        for (const auto& [Key, Name, Text] : Row.Expected)
            EXPECT_EQ(TextOf(S, Key, Name), Text) << Key << " " << Name;
    }
}

TEST_F(RegistryTest, TextThatCannotBeQuotedIsWrittenAsUtf16AndReadsBackTheSame)
{
    // Through the INI view: what ReadString gives is what WriteString took.
    const std::string Texts[] = {
        "two\nlines", "crlf\r\nline", "ends in cr\r", "\n", "bytes \xff\xfe and \xc0\x80 \xed\xa0\x80\n",
        "na\xc3\xafve \xe2\x82\xac \xf0\x9d\x84\x9e\n", "plain \\ \" text",
    };
    {
        TRegIniFile Ini("Software\\Veltrane");
        for (size_t I = 0; I < std::size(Texts); ++I)
            Ini.WriteString("Options", "T" + std::to_string(I), Texts[I]);
    }
    TRegIniFile Ini("Software\\Veltrane");
    for (size_t I = 0; I < std::size(Texts); ++I)
        EXPECT_EQ(Ini.ReadString("Options", "T" + std::to_string(I), "(none)"), Texts[I]) << I;
    // A line break cannot stand between quotes in the file, so T0 is stored as hex(1), two bytes
    // per character with the low byte first and 00,00 at the end. T6 needs escapes alone and stays
    // readable.
    EXPECT_NE(StoreText().find("\"T0\"=hex(1):74,00,77,00,6f,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00\n"),
              std::string::npos)
        << StoreText();
    EXPECT_NE(StoreText().find("\"T6\"=\"plain \\\\ \\\" text\"\n"), std::string::npos) << StoreText();

    // Through the store: every byte string, with or without its terminator.
    const std::vector<uint8_t> Data[] = {
        Bytes(std::string("zero\0inside\0", 12)), Bytes("no terminator"), {},
        Bytes(std::string("\xf4\x90\x80\x80 \xe2\x82 \x80\x80\xbf\n\0", 13)), Bytes(std::string("\0", 1)),
    };
    for (size_t I = 0; I < std::size(Data); ++I)
        ASSERT_TRUE(TRegistryStore().SetValue(OptionsKey, "D" + std::to_string(I), TRegValue{REG_SZ, Data[I]}));
    const TRegistryStore S;
    // The extra parentheses keep the macro from splitting the braces at their comma.
    for (size_t I = 0; I < std::size(Data); ++I)
        EXPECT_EQ(S.Value(OptionsKey, "D" + std::to_string(I)), (TRegValue{REG_SZ, Data[I]})) << I;
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(RegistryTest, FilesMovedAsideNeverReplaceEarlierCopies)
{
    fs::create_directories(Dir / "veltrane");
    // Earlier copies named for every second this test may run in.
    const auto Now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    std::map<std::string, std::string> Expected;
    // Takes 32 names, from one second before now to 30 after, so a copy named by the current
    // second alone would hit an existing file.
    for (auto T = Now - 1; T <= Now + 30; ++T) {
        const std::string Name = "registry.reg.unreadable-" + std::to_string(T);
        Expected[Name] = "earlier copy " + std::to_string(T);
        WriteFile((Dir / "veltrane" / Name).string(), Bytes(Expected[Name]));
    }
    for (const char* Unreadable : {"first unreadable file\n", "second unreadable file\n", "third\n"}) {
        WriteFile(Store, Bytes(Unreadable));
        TRegIniFile Ini("Software\\Veltrane");
        Ini.WriteInteger("Options", "Encryption", 2);
        const auto Aside = AsideFiles();
        for (const auto& [Name, Content] : Expected)
            EXPECT_EQ(Aside.count(Name) ? Aside.at(Name) : "(gone)", Content) << Name;
        // Each round must add exactly one copy and leave the earlier ones unchanged. The new copy
        // then joins Expected, so later rounds check it too: 33 files after the first round, 35
        // after the third.
        ASSERT_EQ(Aside.size(), Expected.size() + 1);
        for (const auto& [Name, Content] : Aside)
            if (!Expected.count(Name)) {
                EXPECT_EQ(Content, Unreadable);
                Expected[Name] = Content;
            }
    }
}

TEST_F(RegistryTest, TheLockIsNeverTakenThroughASymlink)
{
    // This is ELOOP, the error open gives when it is told not to follow links and the last part of
    // the path is one.
    const std::string Why = " (cannot lock " + Store + ".lock: Too many levels of symbolic links)";
    // The same refusal with and without the Options key, as it surfaces through the two different
    // messages.
    const std::pair<std::string, std::string> Rows[] = {
        {"", "Failed to create key Options" + Why},
        {"[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n", "Failed to set data for 'Encryption'" + Why},
    };
    for (const auto& [Body, Message] : Rows) {
        SCOPED_TRACE(Body);
        fs::remove_all(Dir / "veltrane");
        fs::remove(Dir / "victim");
        WriteStore(Body);
        // The link dangles: its target was removed above. An open that followed it with permission
        // to create would make the file.
        fs::create_symlink(Dir / "victim", Store + ".lock");
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }), Message);
        EXPECT_FALSE(fs::exists(Dir / "victim")) << "the file a dangling lock link names is never made";
        // With an empty Body the view's own key is absent too. The constructor could not create it
        // without the lock, stayed silent, and left the file as planted.
        EXPECT_EQ(StoreText(), "Windows Registry Editor Version 5.00\n\n" + Body);
    }
}

TEST_F(RegistryTest, AStoreLinkAnotherUserPlantedInASharedFolderIsNeverWrittenThrough)
{
    // The settings kept in a shared sticky folder, where another user has put a link to a file of
    // the victim's: the kernel lets no one but the link's owner follow it, and neither do we.
    TProtectedSymlinks Protected;
    if (!Protected.Reason().empty())
        GTEST_SKIP() << Protected.Reason();
    WriteFile(PathOf("victim"), Bytes("the victim's own"));
    PlantLink(Dir / "shared", "registry.reg", PathOf("victim"));
    const std::string Planted = (Dir / "shared" / "registry.reg").string();
    TRegIniFile Ini("Software\\Veltrane", Planted);
    // Linux with protected symlinks answers EACCES when a link in a sticky, world-writable folder
    // is followed by someone other than its owner, unless the folder's owner also owns the link.
    // The store must report that refusal, not treat the settings as absent and start a new file.
    const std::string Refused = "Cannot open file " + Planted + ": Permission denied";
    EXPECT_EQ(MessageOf([&] { Ini.ReadInteger("Options", "Encryption", 0); }), Refused);
    EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }),
              "Failed to create key Options (" + Refused + ")");
    EXPECT_EQ(ReadFile(PathOf("victim")), Bytes("the victim's own"));
    EXPECT_TRUE(fs::is_symlink(Planted));
}

TEST_F(RegistryTest, AStoreThatIsASymlinkIsWrittenThroughIt)
{
    const fs::path Dotfiles = Dir / "dotfiles";
    fs::create_directories(Dotfiles);
    fs::create_directories(Dir / "veltrane");
    // The first file parses and is updated, the second does not and is kept aside. The prefix test
    // on Body further down tells the two cases apart, so a new row has to keep to that
    // distinction.
    const std::pair<std::string, std::string> Rows[] = {
        {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=\"1\"\n", "kept in place"},
        {"no registry file\n", "kept aside beside it"},
    };
    for (const auto& [Body, What] : Rows) {
        SCOPED_TRACE(What);
        for (const auto& E : fs::directory_iterator(Dotfiles))
            fs::remove(E.path());
        fs::remove(Store);
        WriteFile((Dotfiles / "registry.reg").string(), Bytes(Body));
        // The target is relative and resolves from the veltrane folder, not from the working
        // directory.
        fs::create_symlink("../dotfiles/registry.reg", Store);
        {
            TRegIniFile Ini("Software\\Veltrane");
            Ini.WriteInteger("Options", "Encryption", 2);
        }
        // A rename onto the link's own path would replace the link with a plain file and leave the
        // dotfiles copy stale. The link must remain, with its target text unchanged, and the new
        // content must be in the file it names.
        EXPECT_TRUE(fs::is_symlink(Store));
        EXPECT_EQ(fs::read_symlink(Store), "../dotfiles/registry.reg");
        EXPECT_EQ(TRegIniFile("Software\\Veltrane").ReadInteger("Options", "Encryption", 0), 2);
        const auto Written = ReadFile((Dotfiles / "registry.reg").string());
        EXPECT_NE(std::string(Written.begin(), Written.end()).find("\"Encryption\"=\"2\""), std::string::npos);
        const auto Aside = AsideFiles(Dotfiles);
        if (Body.rfind("Windows", 0) == 0) {
            EXPECT_EQ(TextOf(TRegistryStore(), "HKEY_CURRENT_USER\\Software\\Other", "x"), "1");
            EXPECT_TRUE(Aside.empty());
        } else {
            ASSERT_EQ(Aside.size(), 1u);
            EXPECT_EQ(Aside.begin()->second, Body);
        }
        // One entry for the store plus the aside copy if there is one: 1 for the first row, 2 for
        // the second. A lock or temporary file left in this folder would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(Dotfiles), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(1 + Aside.size()))
            << "nothing else left beside it";
    }
}

TEST_F(RegistryTest, AViewAnswersFromItsSnapshotAndSavesOverWhatOthersSavedMeanwhile)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n\"Compress\"=\"0\"\n");
    TRegIniFile View("Software\\Veltrane");
    // Another copy saves after the view was made.
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"3\"\n\"Compress\"=\"1\"\n");
    EXPECT_EQ(View.ReadInteger("Options", "Encryption", 0), 1) << "read once, when the view was made";
    // The write changes "All" but saves on top of the file as it is now. Saving the view's old
    // snapshot would put Encryption back to 1 and Compress to 0, undoing the other copy's save.
    View.WriteBool("Options", "All", true);
    EXPECT_EQ(View.ReadInteger("Options", "Encryption", 0), 3) << "read again when the lock was taken";
    const TRegistryStore S;
    EXPECT_EQ(TextOf(S, OptionsKey, "Encryption"), "3");
    EXPECT_EQ(TextOf(S, OptionsKey, "Compress"), "1");
    EXPECT_EQ(TextOf(S, OptionsKey, "All"), "1");
}

TEST_F(RegistryTest, FilesAsTheRegistryEditorAndPeopleWriteThemAreRead)
{
    // UTF-16LE with its byte order mark, as the editor exports; the texts here are Latin-1.
    const auto Utf16 = [](const std::string& Latin1) {
        std::string Out = "\xff\xfe";
        for (char C : Latin1)
            Out += std::string{C, '\0'};
        return Out;
    };
    struct TRow {
        const char* What;
        std::string File;
        std::vector<std::tuple<std::string, std::string, std::string>> Expected;  // key, value, text
    };
    const std::string Options = std::string("[") + OptionsKey + "]";
    const std::string Old = "HKEY_CURRENT_USER\\Software\\Old";
    // Under the REGEDIT4 header hex(2) holds single-byte text, so 25,48,4f,4d,45,25,00 is "%HOME%"
    // without zero bytes between. In the deletions row, [-key] also removes the subkey, a key
    // named twice is continued rather than replaced, and deleting a value that does not exist is
    // no error.
    const TRow Rows[] = {
        {"an export in UTF-16LE with CRLF",
         Utf16("Windows Registry Editor Version 5.00\r\n\r\n" + Options + "\r\n\"Encryption\"=\"2\"\r\n"
               "\"Name\"=\"Zo\xeb\"\r\n\r\n"),
         {{OptionsKey, "Encryption", "2"}, {OptionsKey, "Name", "Zo\xc3\xab"}}},
        {"REGEDIT4", "REGEDIT4\r\n\r\n" + Options + "\r\n\"Encryption\"=\"3\"\r\n\"E\"=hex(2):25,48,4f,4d,45,25,00\r\n",
         {{OptionsKey, "Encryption", "3"}, {OptionsKey, "E", "%HOME%"}}},
        {"blanks after the data",
         "Windows Registry Editor Version 5.00 \n\n" + Options + " \n\"Encryption\"=\"1\" \t\n\"D\"=dword:00000002  \n"
         "\"All\"=\"1\"\t\n",
         {{OptionsKey, "Encryption", "1"}, {OptionsKey, "All", "1"}}},
        {"blank lines anywhere",
         "\n  \nWindows Registry Editor Version 5.00\n\n\n" + Options + "\n\n\"Encryption\"=\"1\"\n \n\t\n\"All\"=\"0\"\n\n\n",
         {{OptionsKey, "Encryption", "1"}, {OptionsKey, "All", "0"}}},
        {"deletions",
         "Windows Registry Editor Version 5.00\n\n[" + Old + "]\n\"a\"=\"1\"\n[" + Old + "\\Sub]\n\"b\"=\"2\"\n" + Options +
             "\n\"Encryption\"=\"1\"\n\"Compress\"=\"1\"\n\n[-" + Old + "]\n\n" + Options + "\n\"Compress\"=-\n\"Gone\"=-\n",
         {{OptionsKey, "Encryption", "1"}, {OptionsKey, "Compress", "(none)"}, {Old, "a", "(none)"},
          {Old + "\\Sub", "b", "(none)"}}},
    };
    testing::internal::CaptureStderr();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.What);
        fs::remove_all(Dir / "veltrane");
        fs::create_directories(Dir / "veltrane");
        WriteFile(Store, Bytes(Row.File));
        const TRegistryStore S;
        for (const auto& [Key, Name, Text] : Row.Expected)
            EXPECT_EQ(TextOf(S, Key, Name), Text) << Key << " " << Name;
        if (Row.What == std::string("deletions")) {
            EXPECT_FALSE(S.KeyExists(Old));
            EXPECT_FALSE(S.KeyExists(Old + "\\Sub"));
        }
        TRegIniFile Ini("Software\\Veltrane");
        // Relies on the first expectation of each row being Encryption under OptionsKey with
        // decimal text; new rows must keep that order.
        EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", -5), std::stoi(std::get<2>(Row.Expected[0])));
        Ini.WriteBool("Options", "Compress", true);
        // The write has to accept each of these forms as a valid store. One it could not parse
        // would be moved aside and lose the other values.
        EXPECT_TRUE(AsideFiles().empty());
        EXPECT_EQ(TextOf(TRegistryStore(), OptionsKey, "Encryption"), std::get<2>(Row.Expected[0])) << "kept by the write";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RegFormat, EveryByteStringHasOneUtf16FormAndComesBackFromIt)
{
    using U = std::vector<uint16_t>;
    // Bytes outside valid UTF-8 go to U+DC80..U+DCFF one by one; so do the pieces of overlong
    // forms, encoded surrogates and sequences past U+10FFFF, which would otherwise share a form
    // with other bytes.
    const std::pair<std::string, U> Cases[] = {
        {"A\xc3\xa9\xe2\x82\xac", U{0x41, 0xE9, 0x20AC}},
        {"\xf0\x9d\x84\x9e", U{0xD834, 0xDD1E}},
        {std::string("\0", 1), U{0}},
        {"\xff\x80", U{0xDCFF, 0xDC80}},
        {"\xc0\x80", U{0xDCC0, 0xDC80}},                       // overlong NUL
        {"\xe0\x80\xaf", U{0xDCE0, 0xDC80, 0xDCAF}},           // overlong "/"
        {"\xed\xa0\x80", U{0xDCED, 0xDCA0, 0xDC80}},           // an encoded surrogate
        {"\xed\xb2\x80", U{0xDCED, 0xDCB2, 0xDC80}},           // ... of the mapping's own range
        {"\xf4\x90\x80\x80", U{0xDCF4, 0xDC90, 0xDC80, 0xDC80}},  // past U+10FFFF
        {"\xe2\x82", U{0xDCE2, 0xDC82}},                       // cut short
        {"\xe2\x82x", U{0xDCE2, 0xDC82, 0x78}},
    };
    for (const auto& [Text, Units] : Cases) {
        const auto Utf16 = BytesToUtf16(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
        U Got;
        // Puts the low byte first, as in UTF-16LE: the input bytes FF 80 become FF DC 80 DC and
        // are read here as DCFF, DC80.
        for (size_t I = 0; I + 1 < Utf16.size(); I += 2)
            Got.push_back(static_cast<uint16_t>(Utf16[I] | Utf16[I + 1] << 8));
        EXPECT_EQ(Got, Units) << testing::PrintToString(Text);
        std::vector<uint8_t> Back;
        ASSERT_TRUE(Utf16ToBytes(Utf16.data(), Utf16.size(), Back));
        EXPECT_EQ(Back, Bytes(Text));
    }
    // UTF-16 that no byte string maps to.
    const std::vector<uint8_t> NotForms[] = {{0x41}, {0x00, 0xD8}, {0x00, 0xD8, 0x41, 0x00}, {0x00, 0xDC}, {0x7F, 0xDC}};
    // In order: an odd number of bytes, a high surrogate at the end, one followed by "A", the lone
    // low surrogate DC00, and DC7F, the last unit before the range that stands for raw bytes.
    // Accepting one of these would give bytes that do not convert back to the same units.
    for (const auto& Data : NotForms) {
        std::vector<uint8_t> Out;
        EXPECT_FALSE(Utf16ToBytes(Data.data(), Data.size(), Out)) << testing::PrintToString(Data);
    }
}

TEST(RegFormat, WhatCannotBeParsedIsNamedByItsLine)
{
    const std::string H = "Windows Registry Editor Version 5.00\n";
    const std::tuple<std::string, int, const char*> Cases[] = {
        {"REGEDIT5\n", 1, "no \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\" first"},
        {"\n; note\n[HKEY_CURRENT_USER\\A]\n", 3, "no \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\" first"},
        {H + "\"x\"=\"1\"\n", 2, "a value before the first key"},
        {H + "[A]\n[-A]\n\"x\"=\"1\"\n", 4, "a value under a deleted key"},
        {H + "[A\n", 2, "a key name without its closing bracket"},
        {H + "[]\n", 2, "an empty key name"},
        {H + "[-]\n", 2, "an empty key name"},
        {H + "[A]\n\"x=\"1\"\n", 3, "no \"=\" after the value name"},
        {H + "[A]\n\"x\\\"=\"1\"\n", 3, "no \"=\" after the value name"},  // \" is a quote in the name
        {H + "[A]\n\"x=1\n", 3, "a value name without its closing quote"},
        {H + "[A]\n\"x\"=\"1\n", 3, "a text without its closing quote"},
        {H + "[A]\n\"x\"=\"1\" ; note\n", 3, "more after the closing quote"},
        {H + "[A]\n\"x\"=dword:123456789\n", 3, "a dword that is not 1 to 8 hex digits"},
        {H + "[A]\n\"x\"=dword:\n", 3, "a dword that is not 1 to 8 hex digits"},
        {H + "[A]\n\"x\"=hex(g):00\n", 3, "a hex type that is not 1 to 8 hex digits in brackets"},
        {H + "[A]\n\"x\"=hex:0,100\n", 3, "hex bytes that are not 1 or 2 hex digits between commas"},
        {H + "[A]\n\"x\"=hex:01,,02\n", 3, "hex bytes that are not 1 or 2 hex digits between commas"},
        {H + "[A]\n\n\"x\"=hex:01,\\\n  02,\\\n", 4, "hex data going on past the end of the file"},
        {H + "[A]\n\"x\"=hex(1):41\n", 3, "hex(1) text that is not UTF-16"},
        {H + "[A]\n\"x\"=hex(1):00,d8\n", 3, "hex(1) text that is not UTF-16"},
        {H + "[A]\n\"x\"=text\n", 3, "data that is not a text, a dword or hex bytes"},
        {H + "[A]\n\"x\"=hex 01\n", 3, "no \":\" after hex"},
        {H + "[A]\n; a comment ending in a backslash \\\nplain words\n", 4, "not a key, a value or a comment"},
        {std::string("\xff\xfe" "W\0\n\0\x00\xd8", 8), 2, "text that is not UTF-16"},
    };
    for (const auto& [Text, Line, Reason] : Cases) {
        try {
            ParseRegFile(Text);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test through gtest.
            ADD_FAILURE() << "parsed: " << testing::PrintToString(Text);
        } catch (const ERegFormatError& E) {
            EXPECT_EQ(E.Line(), Line) << testing::PrintToString(Text);
            EXPECT_EQ(E.Reason(), Reason) << testing::PrintToString(Text);
        }
    }
    // A text with no content needs no header and means a store without keys.
    EXPECT_TRUE(ParseRegFile("").empty());
    EXPECT_TRUE(ParseRegFile("\n; only a note\n").empty());
}

TEST(RegFormat, WritingAndReadingBackKeepEveryValue)
{
    TRegKeys Keys;
    TRegValues& A = Keys.Put("HKEY_CURRENT_USER\\A");
    A.Put("") = TRegValue::Text("default");
    A.Put("q\"uo\\te") = TRegValue::Text("\"\\");
    A.Put("d") = TRegValue::Dword(0xDEADBEEF);
    // Two bytes do not fit the dword: form, which would read back as four. The value must return
    // with its type and its exact length, as must the type number that needs all 8 hex digits.
    A.Put("short dword") = TRegValue{REG_DWORD, {1, 2}};
    A.Put("bin") = TRegValue{REG_BINARY, Pattern(100)};
    A.Put("none") = TRegValue{REG_NONE, {}};
    A.Put("big type") = TRegValue{0xFFFFFFFF, {1}};
    A.Put("expand") = TRegValue{REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}};
    // Here the name, not just the data, contains a line break character, so names need a form that
    // survives the file as well.
    A.Put("multi\rline") = TRegValue::Text("a\nb");
    // A key without values must not vanish, and the brackets in its name must not be taken for the
    // end of the key line.
    Keys.Put("HKEY_CURRENT_USER\\A\\[b]");
    const std::string Text = SerializeRegFile(Keys);
    const TRegKeys Back = ParseRegFile(Text);
    EXPECT_EQ(Back, Keys) << Text;
    // Writing what was read gives the same text again, so repeated load and save cycles do not
    // alter the file.
    EXPECT_EQ(SerializeRegFile(Back), Text);
    // Names are found without case and keep their first spelling.
    ASSERT_NE(Back.FindItem("hkey_current_user\\a"), nullptr);
    EXPECT_EQ(Back.FindItem("hkey_current_user\\a")->first, "HKEY_CURRENT_USER\\A");
    EXPECT_EQ(*Back.Find("HKEY_CURRENT_USER\\A")->Find("D"), TRegValue::Dword(0xDEADBEEF));
}

TEST_F(RegistryTest, EachChangeIsOneWriteAndReadingWritesNothing)
{
    fs::create_directories(Dir / "veltrane");
    // Every write puts a whole new file in place by a rename. The temporary name's side of
    // each rename is watched too: the kernel merges identical events in a row.
    const int Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(Watch, 0);
    ASSERT_GE(::inotify_add_watch(Watch, (Dir / "veltrane").c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    // Counts the renames onto registry.reg since the previous call and empties the queue, so each
    // check starts from zero. The descriptor does not block: once nothing is queued, read returns
    // -1 and the loop ends.
    const auto Replaced = [&] {
        int N = 0;
        alignas(inotify_event) char Buffer[4096];
        for (ssize_t Got; (Got = ::read(Watch, Buffer, sizeof Buffer)) > 0;)
            for (ssize_t At = 0; At < Got;) {
                const auto* E = reinterpret_cast<const inotify_event*>(Buffer + At);
                N += (E->mask & IN_MOVED_TO) && E->len > 0 && std::string(E->name) == "registry.reg";
                // Events vary in length: a fixed header followed by len bytes of padded name.
                // Stepping by the header size alone would land inside the name.
                At += static_cast<ssize_t>(sizeof(inotify_event) + E->len);
            }
        return N;
    };
    {
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(Replaced(), 1) << "the view creates its key";
        // Creating the section and setting its value count as one write, so the three calls here
        // make three renames, not four.
        Ini.WriteInteger("Options", "Encryption", 2);  // a new section with its first value
        Ini.WriteBool("Options", "Compress", true);
        Ini.WriteBool("Options", "All", false);
        EXPECT_EQ(Replaced(), 3);
        Ini.WriteBool("Options", "All", false);
        EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 0), 2);
        EXPECT_EQ(Replaced(), 0) << "no change, no write";
    }
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_TRUE(Ini.ReadBool("Options", "Compress", false));
    EXPECT_EQ(Replaced(), 0);
    ::close(Watch);
}

TEST_F(RegistryTest, AKeyThousandsOfLevelsDeepCostsTheStoreItsOwnLengthOnly)
{
    constexpr int Depth = 20000;
    std::string Section = "a";
    // Adds one level per pass; the finished section is 2 * 20000 - 1 = 39999 characters. A line
    // for each parent would need the sum of 2L - 1 for L up to 20000, which is 400 million
    // characters, against a limit of about 120 thousand in the size check.
    for (int I = 1; I < Depth; ++I)
        Section += "\\a";
    const std::string Base = "HKEY_CURRENT_USER\\Software\\Veltrane\\";
    const std::string Key = Base + Section;
    {
        TRegIniFile Ini("Software\\Veltrane");
        Ini.WriteString(Section, "v", "deep");
    }
    // Its parents hold nothing: a line for each would make the file grow with the square of the depth.
    EXPECT_LT(fs::file_size(Store), 3 * Key.size());
    EXPECT_EQ(TRegIniFile("Software\\Veltrane").ReadString(Section, "v", "(none)"), "deep");
    {
        const TRegistryStore S;
        for (const size_t Levels : {size_t{1}, size_t{Depth / 2}, size_t{Depth - 1}}) {
            // L levels of "a" joined by backslashes take 2L - 1 characters: 1 gives "a", 2 gives
            // "a\a".
            const std::string Parent = Base + Section.substr(0, 2 * Levels - 1);
            EXPECT_TRUE(S.KeyExists(Parent)) << Levels << " levels";
            // A parent with no line of its own still answers as a key, with its full name and no
            // values.
            const auto Stored = S.KeyOf(Parent);
            ASSERT_TRUE(Stored) << Levels << " levels";
            EXPECT_EQ(Stored->Name, Parent);
            EXPECT_TRUE(Stored->Values.empty());
        }
        EXPECT_TRUE(S.KeyExists(Key));
        // Parents are implied by real prefixes of a stored key alone: one level deeper does not
        // exist, and neither does a differently named child of a parent that does.
        EXPECT_FALSE(S.KeyExists(Key + "\\a"));
        EXPECT_FALSE(S.KeyExists(Base + "a\\b"));
    }
    // An empty key as deep, beside it.
    const std::string Other = "HKEY_CURRENT_USER\\Software\\Other\\" + Section;
    // An empty key has no value line to keep it alive, so it needs its own key line. Its parents
    // are again implied and add nothing to the size.
    ASSERT_TRUE(TRegistryStore().CreateKey(Other));
    EXPECT_LT(fs::file_size(Store), 3 * (Key.size() + Other.size()));
    const TRegistryStore S;
    EXPECT_TRUE(S.KeyExists(Other));
    EXPECT_TRUE(S.KeyExists("HKEY_CURRENT_USER\\Software\\Other\\a\\a"));
    EXPECT_EQ(TextOf(S, Key, "v"), "deep");
}
