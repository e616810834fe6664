// The main window's commands: choosing files, the readiness rules, and the jobs through the
// windows, from the menu and the picture buttons alike.
#include "tests/AppTest.h"

#include "jobs/FileJobs.h"
#include "tests/RC5Reference.h"
#include "tests/TestStreams.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <sys/stat.h>

// Runs the main window's commands and checks what they leave behind: dialogs run, boxes shown,
// windows on screen, the selection text and the bytes on disk. A test queues the file dialogs'
// answers with Answer, clicks a button or triggers a menu item, and then reads DialogsRun, Boxes,
// Questions and Selection, which gather entries until the test clears them. What a job writes is
// compared with the result of EncryptFile called directly, or with the plaintext. A test whose job
// should run without a question calls SetPassword first, because an empty password that no one
// entered makes the window ask.
class MainWindow : public AppTest {
protected:
    // What a command did, in words: the dialogs it ran, the boxes it showed, the windows on
    // screen and the selection it left.
    QString Trace()
    {
        // The parts are joined in a fixed order, and a part with nothing to tell keeps its label,
        // so two idle parts read "dialogs: | boxes:". Selection holds a " | " of its own, between
        // the two directions, so a whole trace has five fields.
        QStringList Parts;
        Parts << "dialogs:" + QStringList(DialogsRun.begin(), DialogsRun.end()).join(',');
        const std::vector<QString> Texts = BoxTexts();
        Parts << "boxes:" + QStringList(Texts.begin(), Texts.end()).join(',');
        QStringList Shown;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->isVisible() && W->objectName().startsWith("TForm"))
                Shown << W->objectName();
        // Qt lists the top-level widgets in no set order; sorting makes the text comparable.
        Shown.sort();
        Parts << "shown:" + Shown.join(',');
        Parts << Selection();
        return Parts.join(" | ");
    }
};

TEST_F(MainWindow, MenuItemsAndPictureButtonsDoTheSame)
{
    struct TRow {
        const char* Item;
        const char* Button;
        QString Expected;
    };
    const QString EncNone = "Encrypt: select the file to encrypt first";
    const QString DecNone = "Decrypt: select the encrypted file to decrypt first";
    const QString NoneChosen = EncNone + " | " + DecNone;
    // The two job commands fail because nothing is selected in fresh forms. After Exit even TForm1
    // is gone from the screen, so its "shown:" is empty.
    const TRow Rows[] = {
        {"Open1", "SpeedButton1", "dialogs:OpenDialog1,SaveDialog1 | boxes: | shown:TForm1 | Encrypt A into B | " + DecNone},
        {"SelectDencryptionFile1", "SpeedButton4",
         "dialogs:OpenDialog2,SaveDialog2 | boxes: | shown:TForm1 | " + EncNone + " | Decrypt A into B"},
        {"Encypt1", "SpeedButton2", "dialogs: | boxes:You must select file first !! | shown:TForm1 | " + NoneChosen},
        {"Dencrypt1", "SpeedButton3", "dialogs: | boxes:You must select file first !! | shown:TForm1 | " + NoneChosen},
        {"EnterPasswordS1", "SpeedButton6", "dialogs: | boxes: | shown:TForm1,TForm4 | " + NoneChosen},
        {"Options1", "SpeedButton5", "dialogs: | boxes: | shown:TForm1,TForm2 | " + NoneChosen},
        {"About1", "SpeedButton7", "dialogs: | boxes: | shown:TForm1,TForm5 | " + NoneChosen},
        {"Exit1", "SpeedButton8", "dialogs: | boxes: | shown: | " + NoneChosen},
    };
    for (const TRow& Row : Rows) {
        for (bool ByMenu : {true, false}) {
            SCOPED_TRACE(ByMenu ? Row.Item : Row.Button);
            // Fresh forms for each round keep a selection or an open window out of the next trace.
            // Answers has to be cleared too, since the commands that run no dialog leave "A" and
            // "B" untaken.
            MakeForms();
            DialogsRun.clear();
            Boxes.clear();
            Answers.clear();
            Answer({"A", "B"});
            if (ByMenu)
                Find<QAction>(Form1, Row.Item)->trigger();
            else
                Click(Row.Button);
            EXPECT_EQ(Trace(), Row.Expected);
        }
    }
}

TEST_F(MainWindow, MenuOpensFromTheKeyboard)
{
    Form1->activateWindow();
    // Keyboard shortcuts work only in the active window, so Alt+C would do nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_C, Qt::AltModifier);
    QWidget* Popup = QApplication::activePopupWidget();
    ASSERT_NE(Popup, nullptr);
    EXPECT_EQ(Popup->objectName(), "Command1");
    // The open menu takes the letter without Alt. The box proves that the command ran, as nothing
    // is selected yet.
    QTest::keyClick(Popup, Qt::Key_N);  // E&ncrypt
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"You must select file first !!"});
}

TEST_F(MainWindow, ClosingTheMainWindowEndsTheProgramEvenWithADialogOpen)
{
    // The clicks have to come from inside the event loop: a request to quit made before exec() has
    // no effect. A timer of 0 ms fires as soon as the loop runs.
    QTimer::singleShot(0, Form1, [this] {
        Click("SpeedButton6");
        EXPECT_TRUE(Form4->isVisible());
        // TForm4 is still open at this point, so closing the main window alone would not be the
        // closing of the last window, on which Qt ends the loop by default.
        Click("SpeedButton8");
    });
    // If the loop does not end, this ends it after 10 seconds with 1, so that the test fails
    // instead of hanging.
    QTimer Stuck;
    Stuck.callOnTimeout([] { QCoreApplication::exit(1); });
    Stuck.start(10000);
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop ended by itself";
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(MainWindow, JobsBeforeAnySelectionOnlySaySo)
{
    TPaintRecorder Progress(*Find<QProgressBar>(Form6, "ProgressBar1"));
    Click("SpeedButton2");
    Click("SpeedButton3");
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"You must select file first !!", "You must select file first !!"}));
    EXPECT_TRUE(DialogsRun.empty());
    EXPECT_TRUE(Progress.Painted.empty()) << "no job ran";
    // Neither a target nor a temporary file was left in the test's folder.
    EXPECT_TRUE(std::filesystem::is_empty(Dir));
    EXPECT_TRUE(Questions.empty()) << "nothing is asked about the password of a job that cannot run";
}

// Encrypting with the empty password that no one chose would let anyone decrypt the result: the
// window asks first. A password set to empty in the dialog was chosen, and is not asked about.
TEST_F(MainWindow, TheEmptyPasswordNoOneChoseIsAskedAboutFirst)
{
    WriteFile(PathOf("plain"), Pattern(20, 4));
    // secret.vlq serves twice: as the source to decrypt, and as the bytes that out.vlq must have
    // in the end.
    EncryptFile(PathOf("plain"), PathOf("secret.vlq"), "", {});
    // The answers are taken in order: the first click uses "plain" and "out.vlq", the second
    // "secret.vlq" and "back".
    Answer({Path("plain"), Path("out.vlq"), Path("secret.vlq"), Path("back")});
    Click("SpeedButton1");
    Click("SpeedButton4");
    const QString AskEncrypt =
        "No password has been entered. Encrypt with the empty password? Anyone can decrypt the result.";
    const QString AskDecrypt = "No password has been entered. Decrypt with the empty password? The result is right "
                               "only if the file was encrypted with the empty password.";
    struct TRow {
        const char* Job;
        const char* Reply;
        const char* Target;
        QString Asked;
        std::vector<QString> Said;
    };
    // The No rows have to come first. They expect that their target does not exist, and the Yes
    // rows create both targets.
    const TRow Rows[] = {
        {"SpeedButton2", "No", "out.vlq", AskEncrypt, {}},
        {"SpeedButton3", "No", "back", AskDecrypt, {}},
        {"SpeedButton2", "Yes", "out.vlq", AskEncrypt, {"Encryption Finished"}},
        {"SpeedButton3", "Yes", "back", AskDecrypt, {"Decryption Finished"}},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Job) + " " + Row.Reply);
        Boxes.clear();
        Questions.clear();
        TPaintRecorder Progress(*Find<QProgressBar>(Form6, "ProgressBar1"));
        Reply({{Row.Reply, false}});
        Click(Row.Job);
        EXPECT_EQ(Questions, std::vector<QString>{Row.Asked});
        EXPECT_EQ(BoxTexts(), Row.Said);
        // Said also tells whether the job ran: it is empty for No, so there must be no target and
        // no painted progress, and it holds one text for Yes, so there must be both.
        EXPECT_EQ(std::filesystem::exists(PathOf(Row.Target)), !Row.Said.empty());
        EXPECT_EQ(Progress.Painted.empty(), Row.Said.empty()) << "No does nothing else";
    }
    EXPECT_EQ(ReadFile(PathOf("out.vlq")), ReadFile(PathOf("secret.vlq")));
    // 20 bytes need three blocks of 8, so the plaintext comes back with zeros up to 24 bytes.
    EXPECT_EQ(ReadFile(PathOf("back")), WithZeros(Pattern(20, 4)));

    // Chosen in the dialog: C, then Enter.
    Questions.clear();
    // The key is the same as before; only the fact that someone entered it is new. Both pairs are
    // still selected, and their existing targets are written again without a question.
    SetPassword({});
    Click("SpeedButton2");
    Click("SpeedButton3");
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(Boxes.back().Text, "Decryption Finished");
}

TEST_F(MainWindow, CancellingTheOpenDialogChangesNothing)
{
    SetPassword({});  // the empty password, chosen
    WriteFile(PathOf("a"), Pattern(30, 5));
    Answer({Path("a"), Path("b.vlq")});
    Click("SpeedButton1");
    Answer({std::nullopt});
    Click("SpeedButton1");
    // No second SaveDialog1: cancelling the open dialog ends the command there.
    EXPECT_EQ(DialogsRun, (std::vector<QString>{"OpenDialog1", "SaveDialog1", "OpenDialog1"}));
    EXPECT_EQ(Selection(), "Encrypt a into b.vlq | Decrypt: select the encrypted file to decrypt first");

    // Still the same pair, and ready: Encrypt writes a's blocks into b.vlq.
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    EncryptFile(PathOf("a"), PathOf("expected.vlq"), "", {});
    EXPECT_EQ(ReadFile(PathOf("b.vlq")), ReadFile(PathOf("expected.vlq")));
}

TEST_F(MainWindow, CancellingTheFirstSaveDialogLeavesTheDirectionUnready)
{
    struct TRow {
        const char* Button;
        const char* Job;
        const char* Selected;  // the source is taken, the target still missing
    };
    // The forms are not remade between the rows, so the second row still shows the source that the
    // first one left for encryption. The rows depend on this order.
    const TRow Rows[] = {
        {"SpeedButton1", "SpeedButton2",
         "Encrypt plain: select the encrypted file to write first | "
         "Decrypt: select the encrypted file to decrypt first"},
        {"SpeedButton4", "SpeedButton3",
         "Encrypt plain: select the encrypted file to write first | Decrypt plain: select the file to write first"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Button);
        Boxes.clear();
        WriteFile(PathOf("plain"), {1, 2, 3});
        Answer({Path("plain"), std::nullopt});
        Click(Row.Button);
        EXPECT_EQ(Selection(), Row.Selected);
        // Running the job shows that the direction itself is not ready, whatever the text on the
        // button says.
        Click(Row.Job);
        EXPECT_EQ(BoxTexts(), std::vector<QString>{"You must select file first !!"});
    }
}

TEST_F(MainWindow, ALaterSelectionPairsItsSourceWithTheEarlierTarget)
{
    SetPassword({});  // the empty password, chosen
    // The two files differ in length and content, so encrypting the wrong one would show in the
    // comparison below.
    const auto First = Pattern(100, 1), Second = Pattern(333, 2);
    WriteFile(PathOf("first"), First);
    WriteFile(PathOf("second"), Second);

    Answer({Path("first"), Path("out.vlq")});
    Click("SpeedButton1");
    Answer({Path("second"), std::nullopt});
    Click("SpeedButton1");
    EXPECT_EQ(Selection(), "Encrypt second into out.vlq | Decrypt: select the encrypted file to decrypt first");
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});

    EncryptFile(PathOf("second"), PathOf("expected.vlq"), "", {});
    EXPECT_EQ(ReadFile(PathOf("out.vlq")), ReadFile(PathOf("expected.vlq")));

    // The same for decryption: the new encrypted file goes to the earlier plaintext target.
    Answer({Path("expected.vlq"), Path("back")});
    Click("SpeedButton4");
    // Only the source changes, to out.vlq; "back" stays the target. The 333 bytes of Second come
    // back as 336, the next multiple of 8.
    Answer({Path("out.vlq"), std::nullopt});
    Click("SpeedButton4");
    Click("SpeedButton3");
    EXPECT_EQ(ReadFile(PathOf("back")), WithZeros(Second));
}

TEST_F(MainWindow, EncryptAndDecryptThroughTheWindowsGiveTheFileBack)
{
    // Several copy chunks, and a ragged last block.
    const auto Plain = Pattern(5 * 61440 + 3, 7);
    // 307203 bytes are 3 more than a multiple of 8, so the file comes back as 307208 bytes with
    // five zeros at its end.
    WriteFile(PathOf("plain.bin"), Plain);
    // Four characters but seven bytes in UTF-8 (1 + 2 + 3 + 1), so a key made in another encoding,
    // such as Latin-1 or UTF-16, would give a different file.
    const QString Password = QString::fromUtf8("kü€y");
    SetPassword(Password);

    TPaintRecorder Progress(*Find<QProgressBar>(Form6, "ProgressBar1"));
    Answer({Path("plain.bin"), Path("secret.vlq")});
    Click("SpeedButton1");
    Click("SpeedButton2");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Encryption Finished");
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Plain);
    EXPECT_FALSE(Boxes[0].ProgressShown) << "the progress window goes before the message";
    EXPECT_FALSE(Form6->isVisible());

    // The progress window was painted at every fixed point, and as the copy went on, in order.
    const std::vector<int>& Painted = Progress.Painted;
    // Painted refers to the recorder's live list, so these checks have to come before the
    // decryption below, which paints the same bar again.
    for (int Point : {10, 20, 40, 80, 90, 100})
        EXPECT_NE(std::find(Painted.begin(), Painted.end(), Point), Painted.end()) << Point;
    // A value strictly between 40 and 80 shows that the bar moved during the copy, not only before
    // and after it.
    EXPECT_NE(std::find_if(Painted.begin(), Painted.end(), [](int P) { return P > 40 && P < 80; }), Painted.end());
    EXPECT_TRUE(std::is_sorted(Painted.begin(), Painted.end()));

    // The key is the password's UTF-8 bytes, as the command line makes it.
    EncryptFile(PathOf("plain.bin"), PathOf("expected.vlq"), Password.toUtf8().toStdString(), {});
    EXPECT_EQ(ReadFile(PathOf("secret.vlq")), ReadFile(PathOf("expected.vlq")));
    // The comparison above would also hold if neither way of encrypting changed the data; this
    // rules that out.
    EXPECT_NE(ReadFile(PathOf("secret.vlq")), WithZeros(Plain));

    Answer({Path("secret.vlq"), Path("plain.out")});
    Click("SpeedButton4");
    Click("SpeedButton3");
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Encryption Finished", "Decryption Finished"}));
    EXPECT_EQ(ReadFile(PathOf("plain.out")), WithZeros(Plain));

    // Nothing of a job survives it: the same job can run again.
    Click("SpeedButton3");
    EXPECT_EQ(Boxes.back().Text, "Decryption Finished");
    EXPECT_EQ(ReadFile(PathOf("plain.out")), WithZeros(Plain));
}

TEST_F(MainWindow, AFailedJobShowsItsErrorHidesTheProgressAndTheProgramGoesOn)
{
    SetPassword({});  // the empty password, chosen
    struct TRow {
        const char* Select;
        const char* Job;
        std::string Source, Target, Error;
    };
    WriteFile(PathOf("plain"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const TRow Rows[] = {
        {"SpeedButton1", "SpeedButton2", PathOf("missing"), PathOf("out.vlq"),
         "Cannot open file " + PathOf("missing") + "."},
        {"SpeedButton4", "SpeedButton3", PathOf("plain"), PathOf("no/such/folder/out"),
         "Cannot create file " + PathOf("no/such/folder/out") + "."},
        // Opening a FIFO would wait for a writer with the window frozen; a device has no end.
        {"SpeedButton1", "SpeedButton2", PathOf("fifo"), PathOf("out.vlq"),
         "Cannot open file " + PathOf("fifo") + ": it is not a file but a pipe, a device or a socket (veltrane-cli reads those)"},
        {"SpeedButton4", "SpeedButton3", "/dev/zero", PathOf("out"),
         "Cannot open file /dev/zero: it is not a file but a pipe, a device or a socket (veltrane-cli reads those)"},
    };
    // The mode lets the owner read the FIFO, so the refusal comes from what it is and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Job);
        Boxes.clear();
        Answer({QString::fromStdString(Row.Source), QString::fromStdString(Row.Target)});
        Click(Row.Select);
        Click(Row.Job);
        // One box after two clicks: selecting a path that cannot be used is accepted in silence,
        // and the job is what reports it.
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Boxes[0].Caption, "Veltrane ver 1.0");
        EXPECT_EQ(Boxes[0].Text.toStdString(), Row.Error);
        EXPECT_FALSE(Boxes[0].ProgressShown) << "the progress window is gone before the error box";
        EXPECT_FALSE(Form6->isVisible());
        // A job that fails must not leave a target behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(Row.Target));
    }

    // Still usable: a good pair now encrypts.
    Boxes.clear();
    Answer({Path("plain"), Path("good.vlq")});
    Click("SpeedButton1");
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"Encryption Finished"});
    // Nine bytes fill two blocks of 8, and nothing is added to them: 16 bytes.
    EXPECT_EQ(ReadFile(PathOf("good.vlq")).size(), 16u);
    EXPECT_TRUE(Form1->isVisible());
}
