// The splash screen at start-up: modal, loading the stored settings into the options dialog once,
// and gone before the main window appears.
#include "tests/AppTest.h"

#include "app/Unit3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

QWidget* ShownSplash()
{
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == "TForm3" && W->isVisible())
            return W;
    return nullptr;
}

bool SplashExists()
{
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == "TForm3")
            return true;
    return false;
}

// What start-up did, watched every few milliseconds while it ran.
struct TStartUp {
    bool SplashSeen = false;
    bool SplashModal = false;
    bool MainWindowDuringSplash = false;
    qint64 Elapsed = 0;
};

}  // namespace

class SplashScreen : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The windows as start-up has them before the splash: all hidden.
        Form1->hide();
    }

    TStartUp StartUp(std::optional<int> Interval)
    {
        TStartUp Seen;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            if (QWidget* Splash = ShownSplash()) {
                Seen.SplashSeen = true;
                Seen.SplashModal |= QApplication::activeModalWidget() == Splash;
                Seen.MainWindowDuringSplash |= Form1->isVisible();
            }
        });
        Watch.start(5);
        QElapsedTimer Clock;
        Clock.start();
        if (Interval)
            ShowSplashThenMainWindow(*Forms, *Interval);
        else
            ShowSplashThenMainWindow(*Forms);
        Seen.Elapsed = Clock.elapsed();
        return Seen;
    }

    // Shows Splash by its own modal loop and runs Step once, as soon as it is on screen.
    static void ShowModalThen(TForm3& Splash, const std::function<void()>& Step)
    {
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            if (!Splash.isVisible())
                return;
            Poll.stop();
            Step();
        });
        Poll.start(5);
        Splash.ShowModal();
    }

    std::string OptionsShown() const
    {
        return ComboBox1()->currentText().toStdString() + (CheckBox1()->isChecked() ? ", compress" : ", -") +
               (CheckBox2()->isChecked() ? ", extra" : ", -");
    }
};

TEST_F(SplashScreen, ComesFirstModallyAndTheOptionsDialogThenShowsTheStoredSettings)
{
    const std::pair<std::string, const char*> Rows[] = {
        {"", "IDEA Encryption, -, -"},
        {"\"Encryption\"=\"2\"\n\"Compress\"=\"1\"\n", "RC5 Encryption, compress, -"},
        {"\"Encryption\"=\"3\"\n\"All\"=\"1\"\n", "RC6 Encryption, compress, extra"},
    };
    for (const auto& [Values, Shown] : Rows) {
        SCOPED_TRACE(Shown);
        MakeForms();
        Form1->hide();
        std::filesystem::remove_all(Dir / "config");
        if (!Values.empty())
            WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n" + Values);

        const TStartUp Seen = StartUp(200);
        EXPECT_TRUE(Seen.SplashSeen);
        EXPECT_TRUE(Seen.SplashModal);
        EXPECT_FALSE(Seen.MainWindowDuringSplash);
        EXPECT_GE(Seen.Elapsed, 190) << "the timer may fire a little early, never much";
        EXPECT_TRUE(Form1->isVisible());
        EXPECT_FALSE(SplashExists()) << "freed once closed";

        Click("SpeedButton5");
        ASSERT_TRUE(Form2->isVisible());
        EXPECT_EQ(OptionsShown(), Shown);
        EXPECT_TRUE(Boxes.empty());
    }
}

// The one test that waits for the real timer: about three seconds.
TEST_F(SplashScreen, RealTimeStaysAboutThreeSeconds)
{
    const TStartUp Seen = StartUp(std::nullopt);
    EXPECT_TRUE(Seen.SplashSeen);
    EXPECT_FALSE(Seen.MainWindowDuringSplash);
    EXPECT_GE(Seen.Elapsed, 2850);  // a coarse timer may fire up to 5 % early
    EXPECT_LT(Seen.Elapsed, 6000);
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(SplashScreen, AnErrorFromTheLoadReachesTheErrorBoxAndStartUpGoesOn)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=dword:00000002\n");
    const TStartUp Seen = StartUp(200);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Text, "Invalid data type for 'Encryption'");
    EXPECT_FALSE(Seen.MainWindowDuringSplash);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(SplashExists());
}

TEST_F(SplashScreen, AStoreThatCannotBeParsedGivesTheDefaultsAndTheErrorBox)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"2\"\n[unclosed\n");
    const TStartUp Seen = StartUp(200);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Boxes[0].Text, Path("config/veltrane/registry.reg").prepend("Cannot read the settings in ") +
                                 ", line 5: a key name without its closing bracket.");
    EXPECT_FALSE(Seen.MainWindowDuringSplash);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(SplashExists());
    Click("SpeedButton5");
    EXPECT_EQ(OptionsShown(), "IDEA Encryption, -, -");
}

TEST_F(SplashScreen, ComingBackFromAnotherProgramDoesNotLoadAgain)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"1\"\n");
    TForm3 Splash(*Form2, 5000);  // closed by the test; the timer only ends a test gone wrong
    std::vector<int> Items;
    QElapsedTimer Clock;
    Clock.start();
    ShowModalThen(Splash, [&] {
        Items.push_back(ComboBox1()->currentIndex());
        ComboBox1()->setCurrentIndex(3);
        WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=\"2\"\n");
        // Away to another program and back, as the platform reports it.
        QEvent Away(QEvent::WindowDeactivate);
        QApplication::sendEvent(&Splash, &Away);
        QEvent Back(QEvent::WindowActivate);
        QApplication::sendEvent(&Splash, &Back);
        Splash.activateWindow();
        QTest::qWait(20);
        Items.push_back(ComboBox1()->currentIndex());
        Splash.close();
    });
    EXPECT_LT(Clock.elapsed(), 4000) << "closed by the test, not by its timer";
    EXPECT_EQ(Items, (std::vector<int>{1, 3}));
    EXPECT_FALSE(Splash.isVisible());
}

// A person may take longer over the error box than the splash stays: the timer closes the splash
// under the box, and start-up goes on once the box is answered.
TEST_F(SplashScreen, AnErrorBoxThatOutlastsTheTimerStillEndsTheSplash)
{
    WriteStore("[HKEY_CURRENT_USER\\Software\\Veltrane\\Options]\n\"Encryption\"=dword:00000002\n");
    SetModalHandler({});  // the real error box
    QString BoxText;
    bool SplashGoneUnderTheBox = false;
    QTimer Person;
    QObject::connect(&Person, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || ShownSplash())
            return;
        SplashGoneUnderTheBox = true;
        BoxText = Box->text();
        Box->button(QMessageBox::Ok)->click();
    });
    Person.start(5);
    // Ends a start-up that hangs, so that the test fails instead.
    QTimer Stuck;
    Stuck.setSingleShot(true);
    QObject::connect(&Stuck, &QTimer::timeout, [] {
        ADD_FAILURE() << "start-up did not go on";
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close();
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Splash = qobject_cast<QDialog*>(W); Splash && W->objectName() == "TForm3") {
                Splash->show();
                Splash->reject();
            }
    });
    Stuck.start(5000);

    ShowSplashThenMainWindow(*Forms, 200);
    EXPECT_TRUE(SplashGoneUnderTheBox);
    EXPECT_EQ(BoxText, "Invalid data type for 'Encryption'");
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(SplashExists());
}

TEST_F(SplashScreen, EscapeAndReturnDoNotEndIt)
{
    TForm3 Splash(*Form2, 5000);  // closed by the test; the timer only ends a test gone wrong
    std::optional<bool> StillShown;
    ShowModalThen(Splash, [&] {
        QTest::keyClick(&Splash, Qt::Key_Escape);
        QTest::keyClick(&Splash, Qt::Key_Return);
        StillShown = Splash.isVisible();
        Splash.close();
    });
    EXPECT_EQ(StillShown, std::optional<bool>(true));
    EXPECT_FALSE(Splash.isVisible());
}
