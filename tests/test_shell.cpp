#include "EnvGuard.h"
#include "Shell.h"
#include "TempDir.h"
#include "TestStreams.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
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
    void WriteStore(const std::string& Body)
    {
        fs::create_directories(Dir / "config" / "veltrane");
        WriteFile(Store(), Bytes("Windows Registry Editor Version 5.00\n\n" + Body));
    }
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
    void Script(const std::string& Name, const std::string& Body)
    {
        WriteFile(PathOf(Name), Bytes("#!/bin/sh\n" + Body));
        fs::permissions(PathOf(Name), fs::perms(0755));
    }
    TEnvGuard Env;
};

std::string WaitForFile(const std::string& Path)
{
    for (int I = 0; I < 200 && !fs::exists(Path + ".done"); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream In(Path);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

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
    Script("record.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\ntouch \"$RECORD.done\"\n");
    Env.Set("RECORD", PathOf("args.txt"));
    Env.Set("PATH", "/usr/bin:/bin");
    const std::string Line = "\"" + PathOf("record.sh") + "\" \"a b\" ;ls |cat $(id) `id` \"$HOME\" x&y";
    EXPECT_EQ(WinExec(Line, 10), 33u);
    EXPECT_EQ(WaitForFile(PathOf("args.txt")), "a b\n;ls\n|cat\n$(id)\n`id`\n$HOME\nx&y\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ZombieChildren(), 0);

    WriteFile(PathOf("plain.txt"), Bytes("not a program"));
    EXPECT_LT(WinExec("\"" + PathOf("nothing-here") + "\" x", 10), 32u);
    EXPECT_LT(WinExec(PathOf("plain.txt"), 10), 32u);
    EXPECT_LT(WinExec("", 10), 32u);
}
