#include "Classes.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "TestStreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TStream, ReadAndWriteBufferRaiseOnShortCounts)
{
    TFailingStream S(Pattern(10));
    uint8_t Buf[16];
    S.ReadBuffer(Buf, 0);
    S.WriteBuffer(Buf, 0);
    EXPECT_TRUE(S.ReadCalls.empty());
    EXPECT_TRUE(S.WriteCalls.empty());

    S.ReadBuffer(Buf, 10);
    S.SetPosition(4);
    try {
        S.ReadBuffer(Buf, 7);
        FAIL() << "short read passed";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
    }

    S.WriteLimit = 3;
    try {
        S.WriteBuffer(Buf, 4);
        FAIL() << "short write passed";
    } catch (const EWriteError& E) {
        EXPECT_EQ(E.Message(), "Stream write error");
    }
}

TEST(TStream, SizeKeepsThePosition)
{
    TMemoryStream S(Pattern(100));
    S.SetPosition(37);
    EXPECT_EQ(S.Size(), 100);
    EXPECT_EQ(S.Position(), 37);
    EXPECT_EQ(S.Seek(-10, soEnd), 90);
    EXPECT_EQ(S.Seek(5, soCurrent), 95);
    EXPECT_EQ(S.Seek(0, 7), -1);
}

TEST(TStream, CopyFromWholeSourceMovesChunksOfAtMost61440Bytes)
{
    struct Case {
        size_t Size;
        std::vector<int32_t> Chunks;
    };
    const Case Cases[] = {
        {0, {}},
        {1, {1}},
        {61440, {61440}},
        {61441, {61440, 1}},
        {2 * 61440 + 7, {61440, 61440, 7}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Size);
        const auto Data = Pattern(C.Size, 7);
        TFailingStream Source(Data);
        Source.SetPosition(static_cast<int64_t>(C.Size / 2));  // count 0 rewinds first
        TFailingStream Target;
        EXPECT_EQ(Target.CopyFrom(Source, 0), static_cast<int64_t>(C.Size));
        EXPECT_EQ(Target.Data(), Data);
        EXPECT_EQ(Source.ReadCalls, C.Chunks);
        EXPECT_EQ(Target.WriteCalls, C.Chunks);
    }
}

TEST(TStream, CopyFromWithACountStartsAtTheCurrentPosition)
{
    const auto Data = Pattern(100);
    TMemoryStream Source(Data);
    Source.SetPosition(10);
    TMemoryStream Target;
    EXPECT_EQ(Target.CopyFrom(Source, 20), 20);
    EXPECT_EQ(Target.Data(), std::vector<uint8_t>(Data.begin() + 10, Data.begin() + 30));
}

TEST(TStream, CopyFromPropagatesErrorsOfEitherSide)
{
    TFailingStream Source(Pattern(100000));
    Source.ReadLimit = 70000;
    TMemoryStream Target;
    EXPECT_THROW(Target.CopyFrom(Source, 0), EReadError);

    TFailingStream Source2(Pattern(100000));
    TFailingStream Target2;
    Target2.ThrowAtByte = 61440 + 5;
    try {
        Target2.CopyFrom(Source2, 0);
        FAIL();
    } catch (const EStreamError& E) {
        EXPECT_EQ(E.Message(), "write failed");
    }
}

using TFileStreamTest = TempDirTest;

TEST_F(TFileStreamTest, OpenAndCreateFailuresNameThePath)
{
    fs::create_directory(Dir / "folder");
    const std::pair<std::string, uint16_t> Opens[] = {
        {PathOf("missing"), fmOpenRead},
        {PathOf("folder"), fmOpenRead},
    };
    for (const auto& [Path, Mode] : Opens) {
        try {
            TFileStream F(Path, Mode);
            FAIL() << Path;
        } catch (const EFOpenError& E) {
            EXPECT_EQ(E.Message(), "Cannot open file " + Path);
        }
    }
    for (const auto& Path : {PathOf("no/such/folder/out.vlq"), PathOf("folder")}) {
        try {
            TFileStream F(Path, fmCreate);
            FAIL() << Path;
        } catch (const EFCreateError& E) {
            EXPECT_EQ(E.Message(), "Cannot create file " + Path);
        }
    }
}

TEST_F(TFileStreamTest, CreateTruncatesAndReadsBack)
{
    const auto Path = PathOf("a.bin");
    WriteFile(Path, Pattern(500));
    {
        TFileStream F(Path, fmCreate);
        EXPECT_EQ(F.Size(), 0);
        F.WriteBuffer("hello", 5);
        F.SetPosition(1);
        char Buf[4];
        F.ReadBuffer(Buf, 4);
        EXPECT_EQ(std::string(Buf, 4), "ello");
    }
    TFileStream F(Path, fmOpenRead);
    EXPECT_EQ(F.Size(), 5);
    EXPECT_EQ(F.Write("x", 1), 0);  // read-only
    EXPECT_EQ(ReadFile(Path), Bytes("hello"));
}

TEST_F(TFileStreamTest, AHeldFileCannotBeOpenedOrCreatedAgainByAnyName)
{
    const auto Source = PathOf("source.txt");
    const auto Content = Pattern(1000);
    WriteFile(Source, Content);
    fs::create_symlink(Source, PathOf("link"));
    fs::create_hard_link(Source, PathOf("hard"));

    {
        TFileStream Held(Source, fmOpenRead);
        for (const auto& Name : {Source, PathOf("link"), PathOf("hard")}) {
            EXPECT_THROW(TFileStream(Name, fmOpenRead), EFOpenError) << Name;
            EXPECT_THROW(TFileStream(Name, fmCreate), EFCreateError) << Name;
            EXPECT_TRUE(FileIsHeld(Name));
        }
        EXPECT_EQ(ReadFile(Source), Content) << "a refused create must not truncate";
    }
    EXPECT_FALSE(FileIsHeld(Source));
    TFileStream Again(PathOf("link"), fmOpenRead);
    EXPECT_EQ(Again.Size(), 1000);
}

TEST_F(TFileStreamTest, PositionsBeyond4GiB)
{
    const auto Path = PathOf("big.bin");
    const int64_t Big = (int64_t{5} << 30) + 3;
    {
        const int Fd = ::open(Path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(Fd, 0);
        ASSERT_EQ(::pwrite(Fd, "XYZ", 3, Big - 3), 3);  // sparse: no disk use
        ::close(Fd);
    }
    TFileStream F(Path, fmOpenRead);
    EXPECT_EQ(F.Size(), Big);
    EXPECT_EQ(F.Seek(-3, soEnd), Big - 3);
    char Buf[3];
    F.ReadBuffer(Buf, 3);
    EXPECT_EQ(std::string(Buf, 3), "XYZ");
    EXPECT_EQ(F.Position(), Big);
}
