#include "desktop/Shell.h"
#include "tests/EnvGuard.h"
#include "tests/Recorded.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    using V = std::vector<std::string>;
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

// What a desktop entry's Exec line runs, and what reaches the program after the open command
// made of it has been cut at its placeholder, given the address and split again.
TEST(DesktopExecCommand, TheEntrysArgumentsReachTheProgramUnchanged)
{
    using V = std::vector<std::string>;
    const std::string Url = "https://veltrane.example/p?q=1&r=%41";
    const TDesktopEntry Entry{"web-icon", "Web Browser", "/usr/share/applications/web.desktop"};
    enum TWay { Direct, ThroughEnv, Refused };
    struct TRow {
        const char* Exec;
        V Argv;  // what the desktop runs for Url
        TWay Way;
    };
    const TRow Rows[] = {
        {R"(/opt/printargs "--title=a\\\"b c" --second %u)", V{"/opt/printargs", R"(--title=a\"b c)", "--second", Url}, Direct},
        {R"("/opt/my web/browser" --new-window %U %i)", V{"/opt/my web/browser", "--new-window", Url, "--icon", "web-icon"}, Refused},
        {R"("/opt/my web/browser" --new-window %U)", V{"/opt/my web/browser", "--new-window", Url}, Direct},
        // Inside quotes a backslash escapes only " ` $ and itself.
        {R"(prog "a\b\\c\$d\`e" %u)", V{"prog", R"(a\b\c$d`e)", Url}, Direct},
        {R"(prog "a b\\\\" "a\\\\\"b" x\\y %f)", V{"prog", R"(a b\\)", R"(a\\"b)", R"(x\\y)", Url}, Direct},
        // The program name's own rules: backslashes are plain even before the closing quote.
        {R"("/opt/my dir/prog\\" %u)", V{R"(/opt/my dir/prog\)", Url}, Direct},
        {R"(/opt/dir\ %u)", V{R"(/opt/dir\)", Url}, Direct},
        {R"("/opt/we\"ird dir/prog" --x %u)", V{R"(/opt/we"ird dir/prog)", "--x", Url}, ThroughEnv},
        {R"("-n\"x" %u)", V{R"(-n"x)", Url}, ThroughEnv},
        {R"("/opt/a=\"b/prog" %u)", V{R"(/opt/a="b/prog)", Url}, Refused},
        // Literal percent signs, and a literal %1 that is not the placeholder.
        {R"(prog --fmt=%%1 100%% %%1 "a\"%%1" "%%1 x" %u)", V{"prog", "--fmt=%1", "100%", "%1", R"(a"%1)", "%1 x", Url}, Direct},
        {R"(prog "" %F)", V{"prog", "", Url}, Direct},
        {R"(prog %i %c %k %u)", V{"prog", "--icon", "web-icon", "Web Browser", Entry.Location, Url}, Direct},
        {R"(prog %d%D -x%n %m %u)", V{"prog", "-x", Url}, Direct},
        // No field code: the address goes last.
        {R"(prog --new)", V{"prog", "--new", Url}, Direct},
        {R"(prog %%1)", V{"prog", "%1", Url}, Direct},
        // The address within an argument or before another one: the command cannot say that.
        {R"(prog --url=%u)", V{"prog", "--url=" + Url}, Refused},
        {R"(prog %u --tail)", V{"prog", Url, "--tail"}, Refused},
        {R"(prog %u %u)", V{"prog", Url, Url}, Refused},
        {R"(%u)", V{Url}, Refused},
        {"", V{}, Refused},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Exec);
        EXPECT_EQ(ExecArguments(Row.Exec, Url, Entry), Row.Argv);
        const std::string Command = DesktopExecCommand(Row.Exec, Entry);
        if (Row.Way == Refused) {
            EXPECT_EQ(Command, "");
            continue;
        }
        V Expected = Row.Argv;
        if (Row.Way == ThroughEnv)
            Expected.insert(Expected.begin(), {"env", "--"});
        EXPECT_EQ(SplitCommandLine(CommandWithUrl(Command, Url)), Expected) << Command;
    }
}

TEST(QuoteCommandLine, SplitsBackIntoTheSameArguments)
{
    using V = std::vector<std::string>;
    const V Rows[] = {
        V{},
        V{""},
        V{"prog", "", " ", "\t", "a b"},
        V{R"(C:\Program Files\b\)", R"(x\)", R"(x\\ y\)", R"(\"")", R"(a\\\"b c)", R"(")"},
        V{R"(/we"ird\)", "-x"},
        V{"%1", "a\"%1", "\"%1\"", "%1 \\"},
    };
    for (const V& Argv : Rows) {
        const auto Line = QuoteCommandLine(Argv);
        ASSERT_TRUE(Line.has_value());
        V Expected = Argv;
        if (!Argv.empty() && Argv[0].find('"') != std::string::npos)
            Expected.insert(Expected.begin(), {"env", "--"});
        EXPECT_EQ(SplitCommandLine(*Line), Expected) << *Line;
        EXPECT_EQ(Line->find("\"%1\""), std::string::npos) << *Line << ": only the placeholder is a quoted %1";
    }
    EXPECT_FALSE(QuoteCommandLine({"/opt/a=\"b", "x"}).has_value()) << "env would take it for a variable";
}

namespace {

class ShellTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(Dir / "config");
        fs::create_directories(Dir / "data" / "applications");
        fs::create_directories(Dir / "empty");
        Env.Set("XDG_CONFIG_HOME", PathOf("config"));
        Env.Set("XDG_CONFIG_DIRS", PathOf("empty"));
        Env.Set("XDG_DATA_HOME", PathOf("data"));
        Env.Set("XDG_DATA_DIRS", PathOf("empty"));
        Env.Set("PATH", PathOf("empty"));
    }
    std::string Store() const { return PathOf("config/veltrane/registry.reg"); }
    void WriteStore(const std::string& Body) { WriteStoreFile(Store(), Body); }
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

int ZombieChildren()
{
    int Count = 0;
    const std::string Me = std::to_string(::getpid());
    for (const auto& E : fs::directory_iterator("/proc")) {
        std::ifstream Stat(E.path() / "stat");
        std::string Line;
        if (!std::getline(Stat, Line))
            continue;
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

TEST_F(ShellTest, TheHtmAssociationComesFromTheStoreFirst)
{
    WriteStore("[HKEY_CLASSES_ROOT\\.htm]\n@=\"MyHtml\"\n\n[HKEY_CLASSES_ROOT\\MyHtml\\shell\\open\\command]\n"
               "@=\"\\\"/opt/web/browser\\\" -- \\\"%1\\\"\"\n");
    EXPECT_EQ(DefaultOf(".htm"), "MyHtml");
    EXPECT_EQ(DefaultOf("MyHtml\\shell\\open\\command"), R"("/opt/web/browser" -- "%1")");
    EXPECT_EQ(DefaultOf("htmlfile\\shell\\open\\command"), "(no key)");

    // An expandable string reads as 8-bit text, not as its UTF-16 bytes.
    WriteStore("[HKEY_CLASSES_ROOT\\.htm]\n@=hex(2):57,00,65,00,62,00,00,00\n");
    EXPECT_EQ(DefaultOf(".htm"), "Web");
}

TEST_F(ShellTest, OtherwiseTheDesktopsBrowserStandsIn)
{
    EXPECT_EQ(DefaultOf(".htm"), "(no key)") << "no browser anywhere";

    Script("empty/xdg-open", "exit 0\n");
    EXPECT_EQ(DefaultOf(".htm"), "htmlfile");
    EXPECT_EQ(DefaultOf("htmlfile\\shell\\open\\command"), PathOf("empty/xdg-open") + " \"%1\"");

    WriteFile(PathOf("config/mimeapps.list"), Bytes("[Default Applications]\ntext/html=missing.desktop;web.desktop;\n"));
    WriteFile(PathOf("data/applications/web.desktop"),
              Bytes("[Desktop Entry]\nName=Web\nExec=\"/opt/my web/browser\" --new-window %U %i\n"
                    "[Desktop Action x]\nExec=other %u\n"));
    EXPECT_EQ(DefaultOf("htmlfile\\shell\\open\\command"), R"("/opt/my web/browser" --new-window "%1")");

    TRegKey Key;
    ASSERT_EQ(RegOpenKeyEx(THKey::ClassesRoot, "htmlfile\\shell\\open\\command", Key, Store()), ERROR_SUCCESS);
    uint8_t Small[8];
    uint32_t Type = 0, Size = sizeof Small;
    EXPECT_EQ(RegQueryValueEx(Key, "", Type, Small, Size), ERROR_MORE_DATA);
    EXPECT_EQ(Size, std::string(R"("/opt/my web/browser" --new-window "%1")").size() + 1);
}

TEST_F(ShellTest, WinExecRunsTheProgramItselfWithPlainArguments)
{
    Script("record.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\necho $PPID > \"$RECORD.parent\"\n"
                        "touch \"$RECORD.done\"\n");
    Env.Set("RECORD", PathOf("args.txt"));
    Env.Set("PATH", "/usr/bin:/bin");
    const std::string Line = "\"" + PathOf("record.sh") + "\" \"a b\" ;ls |cat $(id) `id` \"$HOME\" x&y";
    EXPECT_EQ(WinExec(Line, 10), 33u);
    // Reaped before WinExec returns, and the program is nobody's child here.
    EXPECT_EQ(ZombieChildren(), 0);
    EXPECT_EQ(Recorded(PathOf("args.txt")), "a b\n;ls\n|cat\n$(id)\n`id`\n$HOME\nx&y\n");
    std::ifstream Parent(PathOf("args.txt.parent"));
    pid_t ParentPid = 0;
    Parent >> ParentPid;
    EXPECT_NE(ParentPid, ::getpid());
    EXPECT_EQ(ZombieChildren(), 0);

    WriteFile(PathOf("plain.txt"), Bytes("not a program"));
    EXPECT_LT(WinExec("\"" + PathOf("nothing-here") + "\" x", 10), 32u);
    EXPECT_LT(WinExec(PathOf("plain.txt"), 10), 32u);
    EXPECT_LT(WinExec("", 10), 32u);
}

// The desktop entry's program, started through the whole chain, sees exactly its Exec line's
// arguments and the address.
TEST_F(ShellTest, TheDefaultBrowsersEntryRunsWithItsOwnArguments)
{
    Env.Set("PATH", "/usr/bin:/bin");
    Env.Set("RECORD", PathOf("args.txt"));
    const std::string Recorder = "printf '%s\\n' \"$0\" \"$@\" > \"$RECORD\"\ntouch \"$RECORD.done\"\n";
    fs::create_directories(Dir / "we\"ird dir");
    Script("printargs", Recorder);
    Script("we\"ird dir/prog\\", Recorder);
    WriteFile(PathOf("config/mimeapps.list"), Bytes("[Default Applications]\ntext/html=web.desktop\n"));
    const std::string Url = "https://veltrane.example/";
    struct TRow {
        std::string Exec;
        std::string Recorded;
    };
    const TRow Rows[] = {
        {PathOf("printargs") + R"( "--title=a\\\"b c" --second %u)",
         PathOf("printargs") + "\n--title=a\\\"b c\n--second\n" + Url + "\n"},
        {R"(")" + Dir.string() + R"(/we\"ird dir/prog\\" "x\\\\" %U)",
         PathOf("we\"ird dir/prog\\") + "\nx\\\\\n" + Url + "\n"},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Exec);
        WriteFile(PathOf("data/applications/web.desktop"), Bytes("[Desktop Entry]\nName=Web\nExec=" + Row.Exec + "\n"));
        const std::string Command = DesktopBrowserCommand();
        ASSERT_NE(Command, "");
        EXPECT_EQ(WinExec(CommandWithUrl(Command, Url), 10), 33u) << Command;
        EXPECT_EQ(Recorded(PathOf("args.txt")), Row.Recorded) << Command;
    }

    // An entry the command cannot carry is opened through xdg-open, which reads the entry itself.
    WriteFile(PathOf("data/applications/web.desktop"), Bytes("[Desktop Entry]\nExec=printargs --url=%u\n"));
    EXPECT_EQ(DesktopBrowserCommand(), "") << "no xdg-open on PATH";
    fs::create_directories(Dir / "bin dir");
    Script("bin dir/xdg-open", "exit 0\n");
    Env.Set("PATH", PathOf("bin dir"));
    EXPECT_EQ(DesktopBrowserCommand(), "\"" + PathOf("bin dir/xdg-open") + "\" \"%1\"");
}
