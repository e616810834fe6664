// The message seam: the real boxes and file dialogs as a person meets them, the full-stop rule of
// the error box, and the guard around every event handler.
#include "tests/AppTest.h"

#include "jobs/FileJobs.h"
#include "platform/SysUtils.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <functional>
#include <stdexcept>

namespace {

// Acts on the modal windows that a call opens, one step per window, polling every few
// milliseconds. A step returns true once it is done with the window in front.
class TModalPoller {
public:
    using TStep = std::function<bool(QWidget* Modal)>;

    explicit TModalPoller(std::vector<TStep> Steps) : FSteps(std::move(Steps))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(5);
    }

    // After the call: every step ran, and nothing modal is left open.
    void Check()
    {
        FTimer.stop();
        EXPECT_EQ(FDone, FSteps.size()) << "steps done";
        if (QWidget* Left = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "left open: " << Left->objectName().toStdString();
            Left->close();
        }
    }

private:
    void Tick()
    {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal)
            return;
        if (FDone < FSteps.size() && ++FTicks < 1000) {
            if (FSteps[FDone](Modal))
                ++FDone;
            return;
        }
        // Out of steps or out of time: close it, so that the call returns and the test fails.
        ADD_FAILURE() << "gave up on " << Modal->objectName().toStdString();
        if (auto* Dialog = qobject_cast<QDialog*>(Modal))
            Dialog->reject();
        else
            Modal->close();
    }

    std::vector<TStep> FSteps;
    size_t FDone = 0;
    int FTicks = 0;
    QTimer FTimer;
};

// The names the dialog's list shows in its current folder.
QStringList ListedNames(QFileDialog& Dialog)
{
    QStringList Names;
    auto* List = Dialog.findChild<QAbstractItemView*>("listView");
    if (!List)
        return Names;
    const QModelIndex Root = List->rootIndex();
    for (int Row = 0; Row < List->model()->rowCount(Root); ++Row)
        Names << List->model()->index(Row, 0, Root).data().toString();
    return Names;
}

void TypeFileName(QFileDialog& Dialog, const QString& Name)
{
    if (QWidget* Focus = Dialog.focusWidget())
        Focus->clearFocus();
    auto* Edit = Dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(Edit, nullptr);
    Edit->setText(Name);
}

}  // namespace

TEST(ErrorBoxText, AddsAFullStopAfterACharacterSortingAfterIt)
{
    const std::pair<const char*, const char*> Rows[] = {
        {"Cannot open file /tmp/x", "Cannot open file /tmp/x."},
        {"Stream read error", "Stream read error."},
        {"Ends with a stop.", "Ends with a stop."},
        {"ends in a slash/", "ends in a slash/."},  // '/' sorts after '.'
        {"ends in a digit 0", "ends in a digit 0."},
        {"exclaims!", "exclaims!"},  // '!', ')' and '-' sort before '.'
        {"(aside)", "(aside)"},
        {"dash-", "dash-"},
        {"", ""},
    };
    for (const auto& [Message, Shown] : Rows)
        EXPECT_EQ(ErrorBoxText(Message), Shown) << Message;
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8("Datei ä")), QString::fromUtf8("Datei ä."));
}

class Seam : public AppTest {};

TEST_F(Seam, EveryHandlerRunsInAGuardThatShowsTheErrorAndGoesOn)
{
    Guarded([] { throw EFOpenError("Cannot open file /x"); });
    Guarded([] { throw std::bad_alloc(); });
    Guarded([] { throw std::runtime_error("odd failure"); });
    Guarded([] { throw 42; });  // not an exception class at all
    struct TNotStd {};
    Guarded([] { throw TNotStd{}; });
    bool Ran = false;
    Guarded([&] { Ran = true; });
    EXPECT_TRUE(Ran);
    ASSERT_EQ(Boxes.size(), 5u);
    for (const TBox& Box : Boxes) {
        EXPECT_EQ(Box.Kind, TMessageKind::Error);
        EXPECT_EQ(Box.Caption, "Veltrane ver 1.0");
    }
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Cannot open file /x.", "Out of memory.", "odd failure.",
                                                "An unknown error occurred.", "An unknown error occurred."}));
}

// A run's summary of hundreds of lines: the counts first, the lists in a part that scrolls, the
// box and its OK button on the screen.
TEST(RealBoxes, AMessageLongerThanTheScreenScrollsInABoxThatFitsIt)
{
    QStringList Lines{"450 of 500 files written.", "Written:"};
    for (int I = 0; I < 450; ++I)
        Lines << QStringLiteral("  /home/user/photos/holiday-%1.jpg.vlq").arg(I);
    Lines << "Not written:";
    for (int I = 0; I < 50; ++I)
        Lines << QStringLiteral("  Cannot open file /home/user/photos/private-%1.jpg: Permission denied").arg(I);
    const QString Text = Lines.join('\n');
    ASSERT_GE(Text.count('\n'), LongMessageLines);
    const auto Box = MakeLongMessageBox(TMessageKind::Error, Text);
    Box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Box.get()));
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(Box->frameGeometry().height(), Screen.height());
    EXPECT_LE(Box->frameGeometry().width(), Screen.width());
    EXPECT_EQ(Box->findChild<QLabel*>("Head")->text(), "450 of 500 files written.");
    auto* Rest = Box->findChild<QPlainTextEdit*>("Rest");
    ASSERT_NE(Rest, nullptr);
    EXPECT_TRUE(Rest->toPlainText().endsWith("private-49.jpg: Permission denied"));
    EXPECT_GT(Rest->verticalScrollBar()->maximum(), 0) << "the lists scroll";
    auto* Ok = Box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(Ok, nullptr);
    EXPECT_TRUE(Box->rect().contains(Ok->geometry().translated(Ok->parentWidget()->mapTo(Box.get(), QPoint()))));
    if (const char* Shot = std::getenv("VELTRANE_SHOT"))
        Box->grab().save(Shot);
    QTest::mouseClick(Ok, Qt::LeftButton);
    EXPECT_FALSE(Box->isVisible());
}

TEST(RealBoxes, ShowMessageAndTheErrorBoxAsAPersonSeesThem)
{
    SetApplicationTitle(VeltraneTitle);
    struct TRow {
        std::function<void()> Show;
        QMessageBox::Icon Icon;
        const char* Text;
    };
    const TRow Rows[] = {
        {[] { ShowMessage("Encryption Finished"); }, QMessageBox::NoIcon, "Encryption Finished"},
        {[] { ShowErrorBox("Cannot open file /no/such <file>"); }, QMessageBox::Critical,
         "Cannot open file /no/such <file>."},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        TModalPoller Poller({[&](QWidget* Modal) {
            auto* Box = qobject_cast<QMessageBox*>(Modal);
            if (!Box)
                return false;
            EXPECT_EQ(Box->icon(), Row.Icon);
            EXPECT_EQ(Box->windowTitle(), "Veltrane ver 1.0");
            EXPECT_EQ(Box->text(), Row.Text);
            EXPECT_EQ(Box->textFormat(), Qt::PlainText) << "a path is shown as it is";
            EXPECT_EQ(Box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(Box->button(QMessageBox::Ok)->text(), "OK");
            EXPECT_EQ(Box->parentWidget(), nullptr) << "centred on the screen";
            EXPECT_TRUE(Box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QTest::mouseClick(Box->button(QMessageBox::Ok), Qt::LeftButton);
            return true;
        }});
        Row.Show();
        Poller.Check();
    }
}

// The real dialogs, answered as a person would: files without a dot are listed under
// "All Files ( *.* )", and the default extension is added to a bare name.
TEST_F(Seam, RealFileDialogsListEveryFileAndAddTheDefaultExtension)
{
    SetPassword({});  // the empty password, chosen
    UseRealFileDialogs();
    WriteFile(PathOf("README"), {1});
    WriteFile(PathOf("notes.txt"), {2});
    for (const char* Name : {"OpenDialog1", "SaveDialog1"})
        Find<QFileDialog>(Form1, Name)->setDirectory(QString::fromStdString(Dir.string()));

    QStringList Listed;
    TModalPoller Poller({
        [&](QWidget* Modal) {
            auto* Dialog = qobject_cast<QFileDialog*>(Modal);
            if (!Dialog || Dialog->objectName() != "OpenDialog1")
                return false;
            Listed = ListedNames(*Dialog);
            if (!Listed.contains("README") || !Listed.contains("notes.txt"))
                return false;  // the folder is still being read
            TypeFileName(*Dialog, "README");
            static_cast<QDialog*>(Dialog)->accept();
            return true;
        },
        [&](QWidget* Modal) {
            auto* Dialog = qobject_cast<QFileDialog*>(Modal);
            if (!Dialog || Dialog->objectName() != "SaveDialog1")
                return false;
            TypeFileName(*Dialog, "secret");
            static_cast<QDialog*>(Dialog)->accept();
            return true;
        },
    });
    Click("SpeedButton1");
    Poller.Check();
    EXPECT_TRUE(Listed.contains("README")) << Listed.join(',').toStdString();
    EXPECT_EQ(Selection(), "Encrypt README into secret.vlq | Decrypt: select the encrypted file to decrypt first");

    // The pair is these two files of the folder: Encrypt writes README's blocks into secret.vlq.
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    EncryptFile(PathOf("README"), PathOf("expected"), "", {});
    EXPECT_EQ(ReadFile(PathOf("secret.vlq")), ReadFile(PathOf("expected")));
}

namespace {

// The inodes that this process's inotify descriptors watch, from /proc/self/fdinfo.
std::set<ino_t> WatchedInodes()
{
    std::set<ino_t> Inodes;
    namespace fs = std::filesystem;
    for (const auto& Fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code Ec;
        if (fs::read_symlink(Fd.path(), Ec).string() != "anon_inode:inotify")
            continue;
        std::ifstream Info("/proc/self/fdinfo/" + Fd.path().filename().string());
        for (std::string Line; std::getline(Info, Line);)
            if (const auto At = Line.find(" ino:"); Line.rfind("inotify", 0) == 0 && At != std::string::npos)
                Inodes.insert(static_cast<ino_t>(std::stoull(Line.substr(At + 5), nullptr, 16)));
    }
    return Inodes;
}

}  // namespace

// A file dialog watches its folder while it is shown, and no longer once it is closed: each
// change there would have the window thread look into every file of the folder, in the middle
// of a job too.
TEST_F(Seam, AFileDialogWatchesItsFolderOnlyWhileItIsShown)
{
    UseRealFileDialogs();
    WriteFile(PathOf("README"), {1});
    struct stat Folder {};
    ASSERT_EQ(::stat(Dir.c_str(), &Folder), 0);
    Find<QFileDialog>(Form1, "OpenDialog1")->setDirectory(QString::fromStdString(Dir.string()));
    bool WatchedWhileShown = false;
    TModalPoller Poller({[&](QWidget* Modal) {
        auto* Dialog = qobject_cast<QFileDialog*>(Modal);
        if (!Dialog || !ListedNames(*Dialog).contains("README"))
            return false;
        WatchedWhileShown = WatchedInodes().count(Folder.st_ino) > 0;
        if (!WatchedWhileShown)
            return false;  // the watch comes a moment after the listing
        Dialog->reject();
        return true;
    }});
    Click("SpeedButton1");
    Poller.Check();
    EXPECT_TRUE(WatchedWhileShown);
    QCoreApplication::processEvents();
    EXPECT_EQ(WatchedInodes().count(Folder.st_ino), 0u) << "the closed dialog still watches the folder";
}

// Nothing of a file dialog stays on screen after it closes. Typing the name of an existing file
// opens the name box's list of completions; Enter then accepts the dialog while the list is still
// up, and the list must go with the dialog, or it swallows the next click.
TEST_F(Seam, CompletionListGoesWithTheFileDialogAndTheNextClickRunsTheJob)
{
    SetPassword({});  // the empty password, chosen
    UseRealFileDialogs();
    WriteFile(PathOf("report.pdf"), {1, 2, 3});
    WriteFile(PathOf("report.vlq"), {});
    for (const char* Name : {"OpenDialog1", "SaveDialog1"})
        Find<QFileDialog>(Form1, Name)->setDirectory(QString::fromStdString(Dir.string()));

    // Types Name key by key into the focused name box, then Enter once the list shows it.
    auto TypeThenEnter = [](const char* DialogName, const QString& Name) {
        return [DialogName, Name, Waited = 0](QWidget* Modal) mutable {
            auto* Dialog = qobject_cast<QFileDialog*>(Modal);
            if (!Dialog || Dialog->objectName() != DialogName || !ListedNames(*Dialog).contains(Name))
                return false;
            auto* Edit = Dialog->findChild<QLineEdit*>("fileNameEdit");
            // The list comes only when the completer knew the folder as the keys came; type again
            // when it has not come for a while.
            if (QWidget* Popup = QApplication::activePopupWidget(); Waited > 0 && Popup && Popup->isVisible()) {
                QTest::keyClick(Popup, Qt::Key_Return);
                return true;
            }
            if (Waited++ % 40 == 0) {
                Edit->setFocus();
                Edit->clear();
                QTest::keyClicks(Edit, Name);
            }
            return false;
        };
    };
    TModalPoller Poller({TypeThenEnter("OpenDialog1", "report.pdf"), TypeThenEnter("SaveDialog1", "report.vlq")});
    Click("SpeedButton1");
    Poller.Check();
    ASSERT_EQ(Find(Form1, "SpeedButton2")->toolTip(), "Encrypt report.pdf into report.vlq");

    QStringList LeftOnScreen;
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (Window->isVisible() && Window != Form1)
            LeftOnScreen << QStringLiteral("%1 %2x%3").arg(Window->metaObject()->className()).arg(Window->width()).arg(Window->height());
    EXPECT_TRUE(LeftOnScreen.isEmpty()) << LeftOnScreen.join(", ").toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // A click as the window system delivers it, so a list left open would take it.
    auto* Encrypt = Find(Form1, "SpeedButton2");
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                      Encrypt->mapTo(Form1, Encrypt->rect().center()));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    EncryptFile(PathOf("report.pdf"), PathOf("expected"), "", {});
    EXPECT_EQ(ReadFile(PathOf("report.vlq")), ReadFile(PathOf("expected")));
    EXPECT_EQ(ReadFile(PathOf("report.vlq")).size(), 8u);
}
