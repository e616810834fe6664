/*
 * Checks the streams, the sharing of work among threads and the clearing of vector registers. The
 * stream tests put a TFailingStream beneath the code under test: it records the size of each call
 * and can fall short or throw at a chosen byte, so a test sees both what arrived and in which
 * pieces. File streams are tried on real files in a temporary folder, where links give one file
 * several names. For writing behind, a gated stream holds the writer back, so that the order of
 * events does not depend on luck. The register tests need an x86-64 processor and choose their
 * branch by what it supports.
 */
#include "platform/Classes.h"
#include "platform/Processors.h"
#include "platform/WorkShare.h"
#include "platform/Wipe.h"
#include "platform/SysUtils.h"
#include "tests/TempDir.h"
#include "tests/TestStreams.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TStream, ReadAndWriteBufferRaiseOnShortCounts)
{
    TFailingStream S(Pattern(10));
    uint8_t Buf[16];
    // A count of zero must not reach the stream's own Read or Write at all, hence the empty call
    // lists.
    S.ReadBuffer(Buf, 0);
    S.WriteBuffer(Buf, 0);
    EXPECT_TRUE(S.ReadCalls.empty());
    EXPECT_TRUE(S.WriteCalls.empty());

    S.ReadBuffer(Buf, 10);
    // From position 4 of 10 only six bytes are left, so a request for seven is one short.
    // ReadBuffer turns that short count into an exception.
    S.SetPosition(4);
    try {
        S.ReadBuffer(Buf, 7);
        FAIL() << "short read passed";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
    }

    // The stream takes three bytes at most, so four cannot be written whole.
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
    // Ten back from the end of 100 is 90, and five on from there is 95. An origin that is none of
    // the known ones gives -1 and does not throw.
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
    // The edges lie around one chunk: 61440 bytes make a single call with no empty one after it,
    // 61441 make a second call of one byte, and an empty source makes no call at all.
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
        // Reads and writes have the same sizes, so each chunk read is written in one call before
        // it could be joined with another.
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
    // A count other than zero does not rewind: from position 10, twenty bytes are those at 10 to
    // 29.
    EXPECT_EQ(Target.CopyFrom(Source, 20), 20);
    EXPECT_EQ(Target.Data(), std::vector<uint8_t>(Data.begin() + 10, Data.begin() + 30));
}

TEST(TStream, CopyFromPropagatesErrorsOfEitherSide)
{
    TFailingStream Source(Pattern(100000));
    // The limit falls into the second chunk: 61440 bytes arrive whole, then only 8560 of the
    // remaining 38560.
    Source.ReadLimit = 70000;
    TMemoryStream Target;
    EXPECT_THROW(Target.CopyFrom(Source, 0), EReadError);

    TFailingStream Source2(Pattern(100000));
    TFailingStream Target2;
    // The first chunk passes and the second throws five bytes in. The text checked below is the
    // target's own, so CopyFrom lets the exception through without replacing it by its general
    // write error.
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
    // A folder is a case of its own: on Linux, opening one for reading succeeds at the system
    // call, so the stream has to refuse it itself.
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
    // Creating fails with another exception type than opening, both for a missing parent folder
    // and for a path that is already a folder.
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
        // fmCreate empties the 500 bytes already there and also allows reading back. The block
        // closes this stream before the file is opened again, since a file being written is shared
        // with nobody.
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
    // Write reports a refused write as a count of zero; raising is left to WriteBuffer.
    EXPECT_EQ(F.Write("x", 1), 0);  // read-only
    EXPECT_EQ(ReadFile(Path), Bytes("hello"));
}

TEST_F(TFileStreamTest, AHeldFileIsReadByAnyNameButNeverCreatedAgainWhileHeld)
{
    const auto Source = PathOf("source.txt");
    const auto Content = Pattern(1000);
    WriteFile(Source, Content);
    // A hold belongs to the file, not to its name. A symbolic link could be resolved to the path,
    // but a hard link is an equal second name, so comparing paths would not find it.
    fs::create_symlink(Source, PathOf("link"));
    fs::create_hard_link(Source, PathOf("hard"));

    {
        TFileStream Held(Source, fmOpenRead);
        for (const auto& Name : {Source, PathOf("link"), PathOf("hard")}) {
            {
                TFileStream Again(Name, fmOpenRead);  // two reads of one file are no conflict
                EXPECT_EQ(Again.Size(), 1000);
            }
            EXPECT_THROW(TFileStream(Name, fmCreate), EFCreateError) << Name;
            // By now a second reader has closed and a create has been refused. Neither may end the
            // first reader's hold, as would happen with POSIX record locks, which a process loses
            // when it closes any descriptor of the file.
            EXPECT_TRUE(FileIsHeld(Name)) << "still held by the first reader";
        }
        // The hold must be checked before the file is emptied; truncating as part of the opening
        // would destroy the content even though the create fails.
        EXPECT_EQ(ReadFile(Source), Content) << "a refused create must not truncate";
    }
    EXPECT_FALSE(FileIsHeld(Source));
    {
        WriteFile(PathOf("other"), Content);
        fs::create_hard_link(PathOf("other"), PathOf("other-hard"));
        // Writing is exclusive: through the other hard link, neither reading nor creating is
        // allowed until this stream closes.
        TFileStream Written(PathOf("other"), fmCreate);
        EXPECT_THROW(TFileStream(PathOf("other-hard"), fmOpenRead), EFOpenError) << "a file written is shared with nothing";
        EXPECT_THROW(TFileStream(PathOf("other-hard"), fmCreate), EFCreateError);
    }
    EXPECT_FALSE(FileIsHeld(PathOf("other")));
    TFileStream Again(PathOf("link"), fmOpenRead);
    EXPECT_EQ(Again.Size(), 1000);
}

TEST_F(TFileStreamTest, PositionsBeyond4GiB)
{
    const auto Path = PathOf("big.bin");
    // 5 GiB and 3 bytes is 5368709123; cut to 32 bits it would be 1073741827, so a narrow offset
    // anywhere shows up as a wrong size or position.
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

TEST(TBufferedWriteStream, GathersWritesIntoLargeOnes)
{
    const auto Data = Pattern(10000, 3);
    TFailingStream Beneath;
    TBufferedWriteStream S(Beneath, 4096);
    size_t At = 0;
    // The first four sizes add up to 8701, and the last is cut from 5000 to the remaining 1299.
    for (int32_t Size : {1, 700, 3000, 5000, 5000}) {  // the last one runs short of data
        const auto N = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Size), Data.size() - At));
        EXPECT_EQ(S.Write(Data.data() + At, N), N);
        At += static_cast<size_t>(N);
        EXPECT_EQ(S.Position(), static_cast<int64_t>(At)) << "gathered bytes count in the position";
    }
    // Of the 10000 bytes, two full buffers make 8192; the other 1808 stay gathered until Flush,
    // and a second Flush finds nothing to write.
    EXPECT_EQ(Beneath.WriteCalls, (std::vector<int32_t>{4096, 4096}));
    S.Flush();
    S.Flush();
    EXPECT_EQ(Beneath.WriteCalls, (std::vector<int32_t>{4096, 4096, 10000 - 8192})) << "nothing twice";
    EXPECT_EQ(Beneath.Data(), Data);

    // With nothing gathered, a write of the buffer's size or more goes straight through.
    const auto Big = Pattern(5000, 4);
    EXPECT_EQ(S.Write(Big.data(), 5000), 5000);
    EXPECT_EQ(Beneath.WriteCalls.back(), 5000);

    // Reads and seeks write out what is gathered first.
    EXPECT_EQ(S.Write(Big.data(), 10), 10);
    EXPECT_EQ(S.Seek(0, soBeginning), 0);
    // 10000 bytes, then 5000 straight through, then the ten that were still gathered when Seek was
    // called.
    EXPECT_EQ(Beneath.Data().size(), 15010u);
    EXPECT_EQ(S.Write(Big.data(), 3), 3);
    uint8_t Buf[4];
    // The three gathered bytes have to be written before the read; otherwise the read would start
    // at byte 0 instead of 3 and return the wrong four bytes.
    EXPECT_EQ(S.Read(Buf, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(Buf, Buf + 4), std::vector<uint8_t>(Data.begin() + 3, Data.begin() + 7));
    EXPECT_EQ(std::vector<uint8_t>(Beneath.Data().begin(), Beneath.Data().begin() + 3),
              std::vector<uint8_t>(Big.begin(), Big.begin() + 3));
}

TEST(TBufferedWriteStream, AWriteBeneathThatFallsShortIsNeverHidden)
{
    const auto Data = Pattern(20000, 5);
    {
        // Found when the buffer fills: that write reports short, later ones take nothing.
        TFailingStream Beneath;
        // 6000 bytes are accepted while only the first 4096 have gone beneath. The third call
        // fills the second buffer, of which just 904 bytes still fit under the limit, so that call
        // is the one to report it.
        Beneath.WriteLimit = 5000;
        TBufferedWriteStream S(Beneath, 4096);
        EXPECT_EQ(S.Write(Data.data(), 3000), 3000);
        EXPECT_EQ(S.Write(Data.data() + 3000, 3000), 3000);
        EXPECT_LT(S.Write(Data.data() + 6000, 3000), 3000) << "bytes of earlier calls were lost";
        EXPECT_EQ(S.Write(Data.data() + 9000, 10), 0);
        EXPECT_THROW(S.WriteBuffer(Data.data(), 10), EWriteError);
        try {
            S.Flush();
            FAIL() << "a lost write passed";
        } catch (const EWriteError& E) {
            EXPECT_EQ(E.Message(), "Stream write error");
        }
    }
    {
        // Found only by the last flush.
        TFailingStream Beneath;
        // 1000 bytes fit in the buffer, so Write has no failure to report yet. A caller that skips
        // Flush would never learn of the loss.
        Beneath.WriteLimit = 100;
        TBufferedWriteStream S(Beneath, 4096);
        EXPECT_EQ(S.Write(Data.data(), 1000), 1000);
        EXPECT_THROW(S.Flush(), EWriteError);
        EXPECT_THROW(S.Flush(), EWriteError) << "and again";
    }
    {
        // An error beneath propagates, and the stream stays failed.
        TFailingStream Beneath;
        Beneath.ThrowAtByte = 10;
        TBufferedWriteStream S(Beneath, 4096);
        EXPECT_EQ(S.Write(Data.data(), 1000), 1000);
        // The first Flush passes on the exception raised beneath; the next one raises the stream's
        // own write error, because the failure is remembered.
        EXPECT_THROW(S.Flush(), EStreamError);
        EXPECT_THROW(S.Flush(), EWriteError);
    }
    {
        // Dropped without a flush: nothing reaches the stream beneath.
        TFailingStream Beneath;
        {
            // The destructor does not flush, so whoever owns the stream must call Flush to keep
            // the last bytes.
            TBufferedWriteStream S(Beneath, 4096);
            EXPECT_EQ(S.Write(Data.data(), 1000), 1000);
        }
        EXPECT_TRUE(Beneath.WriteCalls.empty());
    }
}

namespace {

// A stream beneath whose writes wait until the test lets them go, so the filler runs ahead.
class TGatedStream : public TFailingStream {
public:
    // The writer reports itself, wakes AwaitWriter and sleeps until the gate is open. The lock is
    // released before the real write, so the mutex guards the gate only and not the data beneath.
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        {
            std::unique_lock Lock(FMutex);
            ++FWaiting;
            FChanged.notify_all();
            FChanged.wait(Lock, [this] { return FOpen; });
            --FWaiting;
        }
        return TFailingStream::Write(Buffer, Count);
    }
    void Open()
    {
        // The gate never closes again: writes that come later pass without waiting.
        std::lock_guard Lock(FMutex);
        FOpen = true;
        FChanged.notify_all();
    }
    // Until a write waits at the gate.
    void AwaitWriter()
    {
        // Call this before Open. Once the gate is open, a writer can pass and bring the count back
        // to zero unseen, and the wait might not end.
        std::unique_lock Lock(FMutex);
        FChanged.wait(Lock, [this] { return FWaiting > 0; });
    }

private:
    std::mutex FMutex;
    // Shared by the writer waiting for the gate and the test waiting for the writer, hence
    // notify_all; waking just one might reach the wrong side.
    std::condition_variable FChanged;
    // This and FWaiting are touched only with FMutex held.
    bool FOpen = false;
    int FWaiting = 0;
};

}  // namespace

TEST(TBufferedWriteStream, WritingBehindKeepsEveryByteInOrder)
{
    const auto Data = Pattern(300000, 6);
    for (int32_t Behind : {0, 1, 3}) {
        SCOPED_TRACE(Behind);
        TFailingStream Beneath;
        TBufferedWriteStream S(Beneath, 4096, Behind);
        size_t At = 0;
        // The sizes run 1, 8, 57, 400, 2801, 1606 and so on, between 1 and 9001, so they fall
        // below, across and above the buffer's 4096 bytes and repeat the same way on each run.
        for (int32_t Step = 1; At < Data.size(); Step = Step * 7 % 9001 + 1) {
            const auto N = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Step), Data.size() - At));
            if (Step % 3 == 0) {  // some straight into the buffer, as the cipher stream does
                // WriteArea lends room for N bytes in one piece, or returns null when N exceeds
                // the buffer. Bytes placed there count only after WriteAreaDone; when it returns
                // null, the same bytes go through Write, so the order is kept either way.
                uint8_t* Area = S.WriteArea(N);
                if (N <= 4096) {
                    ASSERT_NE(Area, nullptr);
                    std::memcpy(Area, Data.data() + At, static_cast<size_t>(N));
                    S.WriteAreaDone(N);
                } else {
                    ASSERT_EQ(Area, nullptr) << "no room that large";
                    ASSERT_EQ(S.Write(Data.data() + At, N), N);
                }
            } else {
                ASSERT_EQ(S.Write(Data.data() + At, N), N);
            }
            At += static_cast<size_t>(N);
        }
        S.Flush();
        EXPECT_EQ(Beneath.Data(), Data);
        // Without writing behind, a large write may go through in one call, up to the largest step
        // of 9001. With it, everything passes through buffers, so no call exceeds 4096.
        for (int32_t Call : Beneath.WriteCalls)
            EXPECT_LE(Call, Behind == 0 ? 9001 : 4096);
    }
}

TEST(TBufferedWriteStream, AWriterThatFailsBehindTheFillerIsNeverHidden)
{
    const auto Data = Pattern(40000, 7);
    {
        // The filler has three buffers queued when the first write beneath falls short.
        TGatedStream Beneath;
        Beneath.WriteLimit = 1000;
        TBufferedWriteStream S(Beneath, 4096, 3);
        // The gate is still closed, so nothing has been written, yet all 12388 bytes are accepted:
        // three full buffers and 100 bytes in a further one.
        EXPECT_EQ(S.Write(Data.data(), 4096 * 3 + 100), 4096 * 3 + 100) << "ahead of the writer";
        Beneath.AwaitWriter();
        Beneath.Open();
        int32_t Took = 4096 * 3 + 100;
        // When the filler learns of the failure depends on how the threads run, so the loop writes
        // on until a call comes back short.
        for (int I = 0; I < 10 && Took < 40000; ++I) {
            const int32_t W = S.Write(Data.data() + Took, 4096);
            Took += W;
            if (W < 4096)
                break;
        }
        EXPECT_LT(Took, 40000) << "a later write came back short";
        EXPECT_EQ(S.Write(Data.data(), 10), 0) << "and every one after it";
        try {
            S.Flush();
            FAIL() << "a lost write passed";
        } catch (const EWriteError& E) {
            EXPECT_EQ(E.Message(), "Stream write error");
        }
        // The limit of 1000 was met inside the first buffer; the two queued behind it must be
        // discarded, not written after a gap.
        EXPECT_EQ(Beneath.Data().size(), 1000u) << "nothing written after the failure";
    }
    {
        // An exception beneath comes out of the filler's next call, then the stream stays failed.
        TFailingStream Beneath;
        // Byte 5000 lies in the second buffer, so the first one is written whole before the
        // exception.
        Beneath.ThrowAtByte = 5000;
        TBufferedWriteStream S(Beneath, 4096, 2);
        int32_t Took = 0;
        bool Raised = false;
        try {
            // The exception may come out of any later Write or, at the latest, out of Flush, so
            // both stand inside the try block.
            for (int I = 0; I < 100; ++I)
                Took += S.Write(Data.data(), 4096);
            S.Flush();
        } catch (const EStreamError& E) {
            Raised = E.Message() == "write failed";
        }
        EXPECT_TRUE(Raised);
        EXPECT_THROW(S.Flush(), EWriteError);
    }
    {
        // Dropped without a flush: what was gathered and not handed on never reaches the
        // stream beneath, and the writer stops.
        TGatedStream Beneath;
        {
            TBufferedWriteStream S(Beneath, 4096, 3);
            EXPECT_EQ(S.Write(Data.data(), 4096 * 3 + 100), 4096 * 3 + 100);
            // The gate must be opened before the stream goes away: a writer still waiting there
            // could not stop. The inner block destroys the buffered stream before the one beneath
            // it.
            Beneath.AwaitWriter();
            Beneath.Open();
        }
        // How many of the three queued buffers are still written is a matter of timing, so only
        // the bounds are fixed. The 100 gathered bytes would show as a remainder of the division
        // by 4096.
        EXPECT_LE(Beneath.Data().size(), 4096u * 3);
        EXPECT_EQ(Beneath.Data().size() % 4096, 0u) << "whole buffers only";
    }
}

TEST(TBufferedWriteStream, AThreadWritesBehindOnlyOnceASecondBufferIsNeeded)
{
    // A stream beneath that notes which thread each write came from.
    class TThreadNotingStream : public TFailingStream {
    public:
        // The list has no lock; the test reads it only after Flush, when all the data has been
        // written.
        int32_t Write(const void* Buffer, int32_t Count) override
        {
            Threads.push_back(std::this_thread::get_id());
            return TFailingStream::Write(Buffer, Count);
        }
        std::vector<std::thread::id> Threads;
    };
    // 4096 bytes fill one buffer exactly and the caller writes it; one byte more needs a second
    // buffer and starts the thread.
    const struct {
        size_t Size;
        bool Behind;  // written by a thread of its own
    } Cases[] = {{100, false}, {4096, false}, {4097, true}, {3 * 4096 + 5, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Size);
        const auto Data = Pattern(C.Size, 8);
        TThreadNotingStream Beneath;
        TBufferedWriteStream S(Beneath, 4096, 3);
        ASSERT_EQ(S.Write(Data.data(), static_cast<int32_t>(C.Size)), static_cast<int32_t>(C.Size));
        S.Flush();
        EXPECT_EQ(Beneath.Data(), Data);
        // Without a recorded write, the loop below would check nothing and pass.
        ASSERT_FALSE(Beneath.Threads.empty());
        // The caller and the thread are never mixed: once the thread is in use, the last partial
        // buffer goes through it too.
        for (const auto& Id : Beneath.Threads)
            EXPECT_EQ(Id != std::this_thread::get_id(), C.Behind);
    }
}

// Every piece runs once and only once, also when several callers share at the same time and a
// caller's pieces run on helpers; the call returns only after its last piece ran.
TEST(WorkShare, EveryPieceRunsOnceBeforeTheCallReturns)
{
    // Zero pieces must return without a call, one leaves nothing to share, and 1000 gives the
    // threads many pieces to compete for.
    const size_t Counts[] = {0, 1, 2, 3, 64, 1000};
    std::vector<std::thread> Callers;
    // Starts true and is only ever set to false, so the four callers can report into it in any
    // order.
    std::atomic<bool> AllRight{true};
    for (int C = 0; C < 4; ++C)
        Callers.emplace_back([&] {
            for (int Round = 0; Round < 20; ++Round)
                for (size_t Pieces : Counts) {
                    // The counters live for one round only. A piece still running after ShareWork
                    // returned would write to memory already freed.
                    std::vector<std::atomic<int>> Runs(Pieces);
                    // Counts the pieces that ran, not the threads.
                    std::atomic<size_t> Threads{0};
                    ShareWork(Pieces, [&](size_t I) {
                        Runs[I].fetch_add(1);
                        Threads.fetch_add(1);
                    });
                    for (auto& R : Runs)
                        if (R.load() != 1)
                            AllRight = false;
                    if (Threads.load() != Pieces)
                        AllRight = false;
                }
        });
    for (auto& T : Callers)
        T.join();
    EXPECT_TRUE(AllRight);
    // One fewer than the processors, because the caller works as well; four callers at once do not
    // raise the number.
    EXPECT_EQ(WorkShareHelpers(), ProcessorsToRunOn() - 1);
}

// The caller's own work runs on the caller, the pieces all run (a single one too), and what the
// caller's work raises comes out only after the last piece ran.
TEST(WorkShare, MeanwhileRunsOnTheCallerAndItsFailureWaitsForThePieces)
{
    for (const size_t Pieces : {0u, 1u, 2u, 3u, 64u})
        for (const bool Raise : {false, true}) {
            SCOPED_TRACE(std::to_string(Pieces) + (Raise ? " raising" : ""));
            std::vector<std::atomic<int>> Runs(Pieces);
            std::atomic<size_t> Ran{0};
            // Starts as the id of no thread, so the comparison at the end also fails if the
            // caller's work never ran, which includes the case of zero pieces.
            std::thread::id Where;
            try {
                ShareWork(
                    Pieces,
                    [&](size_t I) {
                        // The pause keeps pieces running while the caller's work throws; an
                        // exception let out too early would then find Ran below Pieces.
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                        Runs[I].fetch_add(1);
                        Ran.fetch_add(1);
                    },
                    [&] {
                        Where = std::this_thread::get_id();
                        if (Raise)
                            throw EReadError(Msg::ReadError, EIO);
                    });
                EXPECT_FALSE(Raise);
            } catch (const EReadError&) {
                EXPECT_TRUE(Raise);
                EXPECT_EQ(Ran.load(), Pieces);
            }
            EXPECT_EQ(Where, std::this_thread::get_id());
            for (auto& R : Runs)
                EXPECT_EQ(R.load(), 1);
        }
}

#if defined(__x86_64__)
namespace {

// The registers library kernels keep key words in and the compiler leaves alone here: all of
// ymm15 without AVX-512, zmm16 and zmm31 with it. Fill sets every bit; Read gives their bits set.
[[gnu::target("avx512f"), gnu::noinline]] void FillZmm()
{
    // With 0xff as its table, this instruction sets every bit whatever the registers held. The
    // clobber list tells the compiler that both are overwritten.
    __asm__ __volatile__("vpternlogd $0xff, %%zmm16, %%zmm16, %%zmm16\n\tvpternlogd $0xff, %%zmm31, %%zmm31, %%zmm31" : : : "xmm16", "xmm31");
}

// The target attribute allows AVX-512 instructions in this function alone, so the caller must
// first check that the processor has them. Two registers of 64 bytes give at most 1024 set bits.
[[gnu::target("avx512f"), gnu::noinline]] int ReadZmm()
{
    alignas(64) uint8_t Out[128];
    // The memory clobber is needed because the assembly gets only the address of Out; without it
    // the compiler could assume that the array was never written.
    __asm__ __volatile__("vmovdqu64 %%zmm16, (%0)\n\tvmovdqu64 %%zmm31, 64(%0)" : : "r"(Out) : "memory");
    int Set = 0;
    for (const uint8_t B : Out)
        Set += __builtin_popcount(B);
    return Set;
}

[[gnu::target("avx"), gnu::noinline]] void FillYmm()
{
    // A register compared with itself is equal in every lane, and equal lanes become all ones.
    __asm__ __volatile__("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" : : : "xmm15");
}

// One register of 32 bytes, so a full one counts 256 bits.
[[gnu::target("avx"), gnu::noinline]] int ReadYmm()
{
    alignas(32) uint8_t Out[32];
    __asm__ __volatile__("vmovdqu %%ymm15, (%0)" : : "r"(Out) : "memory");
    int Set = 0;
    for (const uint8_t B : Out)
        Set += __builtin_popcount(B);
    return Set;
}

}  // namespace

TEST(Wipe, VectorRegistersAreCleared)
{
    // AVX-512 is asked for first, since a processor that has it also has AVX and would otherwise
    // be tested on ymm15 alone.
    if (__builtin_cpu_supports("avx512f")) {
        FillZmm();
        ASSERT_EQ(ReadZmm(), 1024);  // the filling works, or the test proves nothing
        WipeVectorRegisters();
        EXPECT_EQ(ReadZmm(), 0);
    } else if (__builtin_cpu_supports("avx")) {
        FillYmm();
        ASSERT_EQ(ReadYmm(), 256);
        WipeVectorRegisters();
        EXPECT_EQ(ReadYmm(), 0);
    } else {
        GTEST_SKIP() << "no AVX: only xmm registers, which the compiler uses itself";
    }
}
#endif
