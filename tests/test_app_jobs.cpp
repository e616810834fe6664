// The window's jobs as they run on a slow disk: every read of a file named *.slow waits 20 ms
// (the fault library, linked in; ctest gives the rule), so a job of a few MiB lasts about a second. The
// window thread must go on serving events through it, and Cancel must stop it.
#include "tests/AppTest.h"

#include "jobs/FileJobs.h"
#include "tests/TestStreams.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

bool SourcesAreSlowed()
{
    const char* Rules = std::getenv("VELTRANE_FAULT");
    return Rules && std::strstr(Rules, "slowname:");
}

// About 2.4 s of reading at 20 ms a copy step.
const std::vector<uint8_t>& Big()
{
    static const std::vector<uint8_t> Data = Pattern(120 * 61440 + 5, 3);
    return Data;
}

}  // namespace

class SlowJob : public AppTest {
protected:
    void SetUp() override
    {
        if (!SourcesAreSlowed())
            GTEST_SKIP() << "needs VELTRANE_FAULT=slowname:US:.slow, as ctest gives it";
        AppTest::SetUp();
    }

    // Runs Action on the window thread once the bar has passed Point, while the job runs.
    void When(int Point, std::function<void()> Action)
    {
        auto* Poll = new QTimer(Form1);
        Poll->setInterval(5);
        QObject::connect(Poll, &QTimer::timeout, Poll, [this, Poll, Point, Action] {
            if (Form6->isVisible() && Find<QProgressBar>(Form6, "ProgressBar1")->value() > Point) {
                Poll->stop();
                Poll->deleteLater();
                Action();
            }
        });
        Poll->start();
    }

    std::set<std::string> Listing() const
    {
        std::set<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir))
            Names.insert(Entry.path().filename().string());
        return Names;
    }
};

TEST_F(SlowJob, CancelEscAndCloseStopTheJobLeavingNoTargetOrTheOldOne)
{
    WriteFile(PathOf("big.slow"), Big());
    WriteFile(PathOf("old.vlq"), {1, 2, 3, 4, 5, 6, 7, 8});
    SetPassword("pw");
    struct TRow {
        const char* How;
        std::function<void(TForm6&)> Cancel;
        const char* Target;
    };
    const TRow Rows[] = {
        {"the Cancel button", [](TForm6& Form) { QTest::mouseClick(Form.findChild<QPushButton*>("Button1"), Qt::LeftButton); },
         "new.vlq"},
        {"Esc", [](TForm6& Form) { QTest::keyClick(&Form, Qt::Key_Escape); }, "old.vlq"},
        {"the window manager's close (Alt+F4)", [](TForm6& Form) { Form.close(); }, "new.vlq"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.How);
        Boxes.clear();
        const auto Before = ReadFile(PathOf(Row.Target));
        Answer({Path("big.slow"), Path(Row.Target)});
        Click("SpeedButton1");
        QElapsedTimer Clock;
        qint64 CancelledAt = -1;
        int PointAtCancel = -1;
        When(45, [&] {
            PointAtCancel = Find<QProgressBar>(Form6, "ProgressBar1")->value();
            CancelledAt = Clock.elapsed();
            Row.Cancel(*Form6);
        });
        Clock.start();
        Click("SpeedButton2");  // returns when the job has stopped
        const qint64 StoppedAt = Clock.elapsed();
        ASSERT_GE(CancelledAt, 0) << "the job ended before it could be cancelled";
        EXPECT_LT(PointAtCancel, 80);
        std::printf("[ figure   ] %s: stopped %lld ms after the cancel\n", Row.How,
                    static_cast<long long>(StoppedAt - CancelledAt));
        EXPECT_TRUE(Boxes.empty()) << "a cancelled job says nothing, and never \"Encryption Finished\"";
        EXPECT_FALSE(Form6->isVisible());
        EXPECT_EQ(ReadFile(PathOf(Row.Target)), Before);
        EXPECT_EQ(Listing(), (std::set<std::string>{"big.slow", "old.vlq"}))
            << "nothing of the new file is left";
    }

    // The window is as it was: the next job runs to its end.
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    EncryptFile(PathOf("big.slow"), PathOf("expected"), "pw", {});
    EXPECT_EQ(ReadFile(PathOf("new.vlq")), ReadFile(PathOf("expected")));
}

// The window thread serves events through the whole job (painting, timers, the window manager's
// pings), while the main window takes no input: a second click on Encrypt starts nothing.
TEST_F(SlowJob, TheWindowThreadGoesOnWhileTheJobRunsAndNothingElseStarts)
{
    WriteFile(PathOf("big.slow"), Big());
    SetPassword("pw");
    Answer({Path("big.slow"), Path("out.vlq")});
    Click("SpeedButton1");

    int Ticks = 0;
    qint64 Longest = 0;
    QElapsedTimer Since;
    QTimer Tick;
    Tick.setInterval(10);
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        if (!Form6->isVisible())
            return;
        if (Ticks++ > 0)
            Longest = std::max(Longest, Since.elapsed());
        Since.restart();
    });
    Tick.start();
    bool ClickedAgain = false;
    When(50, [&] {
        ClickedAgain = true;
        Click("SpeedButton2");
        Click("SpeedButton1");
    });
    QElapsedTimer Job;
    Job.start();
    Click("SpeedButton2");
    const qint64 Took = Job.elapsed();
    Tick.stop();

    EXPECT_TRUE(ClickedAgain);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    EXPECT_TRUE(DialogsRun.size() == 2u) << "the open dialog did not come up during the job";
    EXPECT_TRUE(Questions.empty());
    // Today's figure: ticks every 10 ms asked for; before, none came until the job was over.
    std::printf("[ figure   ] job of %lld ms: %d ticks of the window thread's 10 ms timer, the longest gap %lld ms\n",
                static_cast<long long>(Took), Ticks, static_cast<long long>(Longest));
    EXPECT_GT(Ticks, 10) << "the window thread was held up by the job";
    EncryptFile(PathOf("big.slow"), PathOf("expected"), "pw", {});
    EXPECT_EQ(ReadFile(PathOf("out.vlq")), ReadFile(PathOf("expected")));
}

TEST_F(SlowJob, CancelInARunOfFilesKeepsWhatWasWrittenAndSaysWhatWasNot)
{
    WriteFile(PathOf("a.txt"), Pattern(100, 1));
    WriteFile(PathOf("b.slow"), Big());
    WriteFile(PathOf("c.txt"), Pattern(50, 2));
    SetPassword("pw");
    bool SawSecond = false;
    auto* Poll = new QTimer(Form1);
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, Poll, [&, Poll] {
        auto* Label = Form6->findChild<QLabel*>("Label1");
        if (Form6->isVisible() && Label->text().startsWith("File 2 of 3: b.slow") &&
            Find<QProgressBar>(Form6, "ProgressBar1")->value() > 45) {
            SawSecond = true;
            Poll->stop();
            QTest::mouseClick(Form6->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        }
    });
    Poll->start();
    Form1->RunFiles({Path("a.txt"), Path("b.slow"), Path("c.txt")}, TRunDirection::ByName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 20000));
    EXPECT_TRUE(SawSecond);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"1 of 3 files written.\nWritten:\n  " + Path("a.txt.vlq") +
                                               "\nCancelled before:\n  " + Path("b.slow") + "\n  " + Path("c.txt")});
    EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "a.txt.vlq", "b.slow", "c.txt"}));
    EncryptFile(PathOf("a.txt"), PathOf("expected"), "pw", {});
    EXPECT_EQ(ReadFile(PathOf("a.txt.vlq")), ReadFile(PathOf("expected")));
}
