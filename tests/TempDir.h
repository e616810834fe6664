// A temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Gives each test a fresh folder: gtest calls SetUp before the test body and TearDown after it,
// and both work on Dir. A fixture that overrides SetUp has to call this one before using PathOf,
// since until then Dir is empty and the paths would be relative to the working directory.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Templ = (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
        // mkdtemp replaces the X's in Templ itself, so Dir can be taken from it only afterwards.
        ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
        Dir = Templ;
    }
    void TearDown() override
    {
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code Ec;
        std::filesystem::remove_all(Dir, Ec);
    }
    std::string PathOf(const std::string& Name) const { return (Dir / Name).string(); }

    static void WriteFile(const std::string& Path, const std::vector<uint8_t>& Data)
    {
        std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
        Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
        ASSERT_TRUE(Out.good()) << Path;
    }
    // A settings store as a person writes the ".reg" file: the header, then Body.
    static void WriteStoreFile(const std::string& Path, const std::string& Body)
    {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        const std::string Text = "Windows Registry Editor Version 5.00\n\n" + Body;
        WriteFile(Path, std::vector<uint8_t>(Text.begin(), Text.end()));
    }
    static std::vector<uint8_t> ReadFile(const std::string& Path)
    {
        std::ifstream In(Path, std::ios::binary);
        // A file that cannot be opened gives an empty vector, the same as an empty file.
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path Dir;
};
