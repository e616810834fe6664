/*
 * Tests command-line splitting, reading of registry-style values from a text store, and program
 * start through WinExec. The fixture gives a test a temporary directory and points PATH at an
 * empty folder in it, so a bare program name resolves only after the test sets PATH again. Store
 * tests write a file and read it back through the registry calls. Start tests run small scripts
 * that record what they received, then compare the record and look in /proc for dead children that
 * nobody has waited for.
 */
#include "desktop/Shell.h"
#include "tests/EnvGuard.h"
#include "tests/Recorded.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    using V = std::vector<std::string>;
    // Backslashes are special only in front of a quote. In a\\"b c" the pair becomes one backslash
    // and the quote opens a section, so the space stays inside: a\b c. In a\"b the single
    // backslash makes the quote literal, while a\b keeps its backslash as it is.
    const std::pair<std::string, V> Cases[] = {
        {R"("C:\Program Files\b.exe" --x "%1")", V{R"(C:\Program Files\b.exe)", "--x", "%1"}},
        {R"(prog  a   b )", V{"prog", "a", "b"}},
        {R"(prog "")", V{"prog", ""}},
        {R"(prog a\b "c\d")", V{"prog", R"(a\b)", R"(c\d)"}},
        {R"(prog a\"b)", V{"prog", R"(a"b)"}},
        {R"(prog a\\"b c")", V{"prog", R"(a\b c)"}},
        {R"(prog "a\\" b)", V{"prog", R"(a\)", "b"}},
        {R"(prog "say ""hi""")", V{"prog", R"(say "hi")"}},
        {R"(pro"g x" y)", V{"prog x", "y"}},
        {R"(C:\dir\prog.exe a)", V{R"(C:\dir\prog.exe)", "a"}},
        {"", V{}},
    };
    for (const auto& [Line, Expected] : Cases)
        EXPECT_EQ(SplitCommandLine(Line), Expected) << Line;
}

namespace {

class ShellTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(Dir / "empty");
        Env.Set("PATH", PathOf("empty"));
    }
    std::string Store() const { return PathOf("config/veltrane/registry.reg"); }
    void WriteStore(const std::string& Body) { WriteStoreFile(Store(), Body); }
    // Reads the unnamed value of a key. Failures come back as marker texts, so one string
    // comparison tells a missing key from an unreadable value. The result ends at the first zero
    // byte, so the value must arrive terminated.
    std::string DefaultOf(const std::string& SubKey)
    {
        TRegKey Key;
        if (RegOpenKeyEx(THKey::ClassesRoot, SubKey, Key, Store()) != ERROR_SUCCESS)
            return "(no key)";
        uint8_t Buffer[260];
        uint32_t Type = 0, Size = sizeof Buffer;
        if (RegQueryValueEx(Key, "", Type, Buffer, Size) != ERROR_SUCCESS)
            return "(no value)";
        return std::string(reinterpret_cast<char*>(Buffer));
    }
    void Script(const std::string& Name, const std::string& Body) { WriteScript(PathOf(Name), Body); }
    TEnvGuard Env;
};

// Counts the children of this process that have exited but were not waited for, by reading the
// state and parent fields of the stat files under /proc.
int ZombieChildren()
{
    int Count = 0;
    const std::string Me = std::to_string(::getpid());
    for (const auto& E : fs::directory_iterator("/proc")) {
        std::ifstream Stat(E.path() / "stat");
        std::string Line;
        // Entries that are not processes, and processes that vanish during the scan, give no line.
        if (!std::getline(Stat, Line))
            continue;
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are counted from the last one. From "42 (a) b) Z 7" the skip of two characters
        // leaves "Z 7": state, then parent.
        const auto Close = Line.rfind(')');
        if (Close == std::string::npos)
            continue;
        std::istringstream Rest(Line.substr(Close + 2));
        std::string State, Parent;
        Rest >> State >> Parent;
        if (State == "Z" && Parent == Me)
            ++Count;
    }
    return Count;
}

}  // namespace

TEST_F(ShellTest, TheHtmAssociationComesFromTheStore)
{
    WriteStore("[HKEY_CLASSES_ROOT\\.htm]\n@=\"MyHtml\"\n\n[HKEY_CLASSES_ROOT\\MyHtml\\shell\\open\\command]\n"
               "@=\"\\\"/opt/web/browser\\\" -- \\\"%1\\\"\"\n");
    EXPECT_EQ(DefaultOf(".htm"), "MyHtml");
    EXPECT_EQ(DefaultOf("MyHtml\\shell\\open\\command"), R"("/opt/web/browser" -- "%1")");
    EXPECT_EQ(DefaultOf("htmlfile\\shell\\open\\command"), "(no key)");

    TRegKey Key;
    ASSERT_EQ(RegOpenKeyEx(THKey::ClassesRoot, "MyHtml\\shell\\open\\command", Key, Store()), ERROR_SUCCESS);
    // Eight bytes cannot hold the 26 characters and their terminator, so the call has to fail and
    // report the size needed, 27.
    uint8_t Small[8];
    uint32_t Type = 0, Size = sizeof Small;
    EXPECT_EQ(RegQueryValueEx(Key, "", Type, Small, Size), ERROR_MORE_DATA);
    EXPECT_EQ(Size, std::string(R"("/opt/web/browser" -- "%1")").size() + 1);

    // An expandable string reads as 8-bit text, not as its UTF-16 bytes.
    WriteStore("[HKEY_CLASSES_ROOT\\.htm]\n@=hex(2):57,00,65,00,62,00,00,00\n");
    // The four little-endian units are W, e, b and the terminator. Read byte by byte, the text
    // would end after "W".
    EXPECT_EQ(DefaultOf(".htm"), "Web");
}

TEST_F(ShellTest, WinExecRunsTheProgramItselfWithPlainArguments)
{
    // The .done file is made last, so once it exists the argument list and the parent's process id
    // are complete.
    Script("record.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\necho $PPID > \"$RECORD.parent\"\n"
                        "touch \"$RECORD.done\"\n");
    Env.Set("RECORD", PathOf("args.txt"));
    Env.Set("PATH", "/usr/bin:/bin");
    // A shell would split, expand or run these pieces. Started directly, the program gets them as
    // literal text, with only the quotes around "a b" taken off.
    const std::string Line = "\"" + PathOf("record.sh") + "\" \"a b\" ;ls |cat $(id) `id` \"$HOME\" x&y";
    EXPECT_EQ(WinExec(Line, 10), 33u);
    // Reaped before WinExec returns, and the program is nobody's child here.
    EXPECT_EQ(ZombieChildren(), 0);
    EXPECT_EQ(Recorded(PathOf("args.txt")), "a b\n;ls\n|cat\n$(id)\n`id`\n$HOME\nx&y\n");
    std::ifstream Parent(PathOf("args.txt.parent"));
    pid_t ParentPid = 0;
    Parent >> ParentPid;
    EXPECT_NE(ParentPid, ::getpid());
    // Checked again now that the program has left its record: as a direct child it could by now be
    // a zombie of ours.
    EXPECT_EQ(ZombieChildren(), 0);

}

// Why a program did not start, as WinExec's error codes say it; never "out of resources", which
// only a failed fork or a lack of memory gives.
TEST_F(ShellTest, WinExecTellsWhyTheProgramDidNotStart)
{
    WriteFile(PathOf("plain.txt"), Bytes("not a program"));
    // Executable but without a #! line, so the kernel refuses the format. A shell would run the
    // text anyway, which must not happen here.
    WriteFile(PathOf("no-interpreter"), Bytes("echo hi\n"));
    fs::permissions(PathOf("no-interpreter"), fs::perms(0755));
    // The link points to itself, so resolving it never ends at a file.
    fs::create_symlink("loop", PathOf("loop"));
    const std::pair<std::string, uint32_t> Rows[] = {
        {"\"" + PathOf("nothing-here") + "\" x", ERROR_FILE_NOT_FOUND},
        {"nothing-on-path", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {PathOf("plain.txt/prog"), ERROR_PATH_NOT_FOUND},
        {PathOf("loop"), ERROR_PATH_NOT_FOUND},
        {PathOf("plain.txt"), ERROR_ACCESS_DENIED},
        {PathOf(""), ERROR_ACCESS_DENIED},
        {PathOf("no-interpreter"), ERROR_BAD_FORMAT},
    };
    for (const auto& [Line, Code] : Rows)
        EXPECT_EQ(WinExec(Line, 10), Code) << Line;
}

// The program starts clean: no descriptor of ours but its standard streams, and no signal
// blocked or ignored because we had it so.
TEST_F(ShellTest, WinExecStartsTheProgramWithNothingOfOurs)
{
    Env.Set("PATH", "/usr/bin:/bin");
    // Within the command substitution $$ still means the script's own shell, so the listing shows
    // the descriptors that shell started with.
    const std::string Record = PathOf("seen.txt");
    // bash, as dash unblocks every signal when it starts; the descriptors are listed before
    // any redirection of its own.
    WriteFile(PathOf("look.sh"), Bytes("#!/bin/bash\nFds=$(for f in /proc/$$/fd/*; do echo \"${f##*/} $(readlink $f)\"; done)\n"
                                       "{ echo \"$Fds\"; grep -E '^Sig(Blk|Ign):' /proc/$$/status; } > '" + Record +
                                       "'\n: > '" + Record + ".done'\n"));
    fs::permissions(PathOf("look.sh"), fs::perms(0755));
    sigset_t Block, Old;
    sigemptyset(&Block);
    sigaddset(&Block, SIGUSR1);
    // A blocked signal and an ignored one both survive fork and exec, so the program would inherit
    // them unless WinExec resets them.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &Block, &Old), 0);
    const auto OldUsr2 = std::signal(SIGUSR2, SIG_IGN);
    const uint32_t Started = WinExec(PathOf("look.sh"), 10);
    // Both settings are restored before the assertion below, which returns early on failure and
    // would otherwise leave them changed for later tests.
    std::signal(SIGUSR2, OldUsr2);
    ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    ASSERT_EQ(Started, 33u);

    // Descriptors onto /dev/null that the program may have from us: those we were given.
    std::set<int> Passed;
    // Descriptors without the close-on-exec flag pass through exec, so those of them that lead to
    // /dev/null are excused in the check below.
    for (const auto& E : fs::directory_iterator("/proc/self/fd")) {
        const int Fd = std::stoi(E.path().filename().string());
        std::error_code Ec;
        if (fs::read_symlink(E.path(), Ec) == "/dev/null" && !(::fcntl(Fd, F_GETFD) & FD_CLOEXEC))
            Passed.insert(Fd);
    }
    std::istringstream Seen(Recorded(Record));
    // All bits start set, so a record without the signal lines fails the checks at the end instead
    // of passing them.
    uint64_t Blocked = ~0ull, Ignored = ~0ull;
    for (std::string Line; std::getline(Seen, Line);) {
        if (Line.rfind("SigBlk:", 0) == 0)
            Blocked = std::stoull(Line.substr(7), nullptr, 16);
        else if (Line.rfind("SigIgn:", 0) == 0)
            Ignored = std::stoull(Line.substr(7), nullptr, 16);
        else if (const int Fd = std::stoi(Line); Fd > 2 && Line.ends_with(" /dev/null")) {
            EXPECT_TRUE(Passed.count(Fd)) << Line << ": not passed on by us";
        }
    }
    // Signal N is bit N - 1 of the mask, so signal 10 would be 0x200.
    EXPECT_EQ(Blocked & (1ull << (SIGUSR1 - 1)), 0u) << "SIGUSR1 still blocked";
    EXPECT_EQ(Ignored & (1ull << (SIGUSR2 - 1)), 0u) << "SIGUSR2 still ignored";
}
