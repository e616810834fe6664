#include "Registry.h"
#include "TempDir.h"
#include "TestStreams.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(StrToIntDef, AcceptsWhatTheClassLibraryAccepts)
{
    const std::pair<const char*, int32_t> Cases[] = {
        {"7", 7},       {"x", -99},          {" 2", 2},          {"-1", -1},          {"$10", 16},
        {"0x1F", 31},   {"", -99},           {"   ", -99},       {"2 ", -99},         {"+5", 5},
        {"-$10", -16},  {"X1f", 31},         {"0x", -99},        {"12a", -99},        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},          {"2147483648", -99}, {"-2147483648", INT32_MIN},
        {"$100000000", -99},                 {"1.5", -99},        {"0", 0},
    };
    for (const auto& [Text, Expected] : Cases)
        EXPECT_EQ(StrToIntDef(Text, -99), Expected) << '"' << Text << '"';
}

namespace {

class RegistryTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (const char* Old = std::getenv("XDG_CONFIG_HOME"))
            FOldConfig = Old;
        ::setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
        Store = (Dir / "veltrane" / "registry.reg").string();
    }
    void TearDown() override
    {
        if (FOldConfig)
            ::setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        TempDirTest::TearDown();
    }
    std::string StoreText() const
    {
        const auto B = ReadFile(Store);
        return {B.begin(), B.end()};
    }
    void WriteStore(const std::string& Body)
    {
        fs::create_directories(Dir / "veltrane");
        WriteFile(Store, Bytes("Windows Registry Editor Version 5.00\n\n" + Body));
    }
    std::string Store;

private:
    std::optional<std::string> FOldConfig;
};

}  // namespace

TEST_F(RegistryTest, TheStoreLivesUnderXdgConfigHome)
{
    EXPECT_EQ(TRegistryStore::DefaultPath(), Store);
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Veltrane]"), std::string::npos) << StoreText();
    EXPECT_EQ(StoreText().rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
}

TEST_F(RegistryTest, ReadingIntegersAndBooleans)
{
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

    const std::tuple<const char*, bool, bool> Bools[] = {
        {"a", false, true}, {"b", false, false}, {"b", true, true}, {"d", false, true},
        {"g", true, true},  {"g", false, false}, {"missing", true, true},
    };
    for (const auto& [Ident, Default, Expected] : Bools)
        EXPECT_EQ(Ini.ReadBool("Options", Ident, Default), Expected) << Ident << " " << Default;
}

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
    WriteStore("; kept by hand\n[HKEY_CURRENT_USER\\Software\\Other]\n@=\"de\\\"fault\\\\\"\n"
               "\"Big\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
               "  18,19,1a,1b\n\"D\"=dword:0000002a\n\"E\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n");
    {
        TRegIniFile Ini("Software\\Veltrane");
        Ini.WriteInteger("Options", "Encryption", -1);
        Ini.WriteBool("Options", "Compress", true);
        Ini.WriteBool("Options", "All", false);
    }
    EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"-1\"\n"
                               "\"Compress\"=\"1\"\n\"All\"=\"0\"\n"),
              std::string::npos)
        << StoreText();
    TRegistryStore S;
    EXPECT_EQ(S.Value("HKEY_CURRENT_USER\\Software\\Other", "")->AsText(), "de\"fault\\");
    EXPECT_EQ(S.Value("HKEY_CURRENT_USER\\Software\\Other", "Big")->Data.size(), 28u);
    EXPECT_EQ(*S.Value("HKEY_CURRENT_USER\\Software\\Other", "D"), TRegValue::Dword(42));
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
    fs::create_directory(Store + ".lock");
    {
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }), "Failed to create key Options");
    }
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n");
    {
        TRegIniFile Ini("Software\\Veltrane");
        EXPECT_EQ(MessageOf([&] { Ini.WriteInteger("Options", "Encryption", 2); }), "Failed to set data for 'Encryption'");
        EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 0), 1);
    }
    // A store folder that cannot exist.
    fs::remove_all(Dir / "veltrane");
    WriteFile(PathOf("veltrane"), Bytes("a file"));
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 5), 5);
    EXPECT_EQ(MessageOf([&] { Ini.WriteBool("Options", "All", true); }), "Failed to create key Options");
}

TEST_F(RegistryTest, AnUnreadableStoreIsMovedAsideNotOverwritten)
{
    fs::create_directories(Dir / "veltrane");
    WriteFile(Store, Bytes("this is no registry file\n[unclosed\n"));
    TRegIniFile Ini("Software\\Veltrane");
    EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 3), 3);
    Ini.WriteInteger("Options", "Encryption", 2);
    EXPECT_EQ(Ini.ReadInteger("Options", "Encryption", 3), 2);
    int Aside = 0;
    for (const auto& E : fs::directory_iterator(Dir / "veltrane"))
        if (E.path().filename().string().rfind("registry.reg.unreadable-", 0) == 0) {
            ++Aside;
            EXPECT_EQ(ReadFile(E.path().string()), Bytes("this is no registry file\n[unclosed\n"));
        }
    EXPECT_EQ(Aside, 1);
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
                    TRegIniFile Ini("Software\\Veltrane");
                    Ini.WriteInteger("Options", "Encryption", Id * 1000 + I);
                    Ini.WriteBool("Options", "Compress", I % 2 == 1);
                    Ini.WriteInteger("Options", "All", Id);
                }
            } catch (...) {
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
    EXPECT_EQ(E / 1000, A) << E;
    EXPECT_EQ(E % 1000, 199) << "the last save of one of them";
    EXPECT_EQ(C, (E % 1000) % 2 == 1);
    for (const auto& F : fs::directory_iterator(Dir / "veltrane"))
        EXPECT_TRUE(F.path().filename() == "registry.reg" || F.path().filename() == "registry.reg.lock") << F.path();
}
