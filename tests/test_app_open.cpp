// Files that come from the desktop: named on the command line ("Open with") or dropped on the main
// window. Each selects its file as the first dialog of a direction would; the save dialog then asks
// for the target. The Encrypt and Decrypt buttons say what is selected.
#include "tests/AppTest.h"

#include "app/CommandLine.h"
#include "jobs/FileJobs.h"
#include "tests/RC5Reference.h"
#include "tests/TestStreams.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <sys/wait.h>

// Checks the ways files reach the window from outside. ParseCommandLine turns arguments into an
// action, absolute paths and a direction, and ShowSplashThenMainWindow passes the files on to the
// main window; dropped files and direct calls of RunFiles take the later part of that path. A
// single file from the command line or a drop gets a save dialog, while a run of several writes
// beside the sources under one password. Much of this happens only while the event loop turns, so
// tests queue Answer or Reply first and then wait for DialogsRun, Form4 or Boxes.
TEST(CommandLine, WithoutADisplayOneLineSaysHowToRunItAndTheStatusIs1)
{
    // The variables are removed for the child only, so it finds no display even where the tests
    // themselves have one. The order of the redirections matters: standard error goes to the pipe
    // first and only then is standard output dropped, so Said holds the error text alone. The
    // other way round both would be dropped.
    const std::string Line = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(VELTRANE_PROGRAM) +
                             " 2>&1 >/dev/null </dev/null";
    FILE* Out = ::popen(Line.c_str(), "r");
    ASSERT_NE(Out, nullptr);
    std::string Said;
    char Buffer[4096];
    // Reads to the end before pclose, so that the program cannot block on a full pipe while the
    // test waits for it.
    for (size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Out)) > 0;)
        Said.append(Buffer, N);
    const int Status = ::pclose(Out);
    // Left to itself, Qt aborts when it can start no platform plugin, which ends the program by a
    // signal. Here it has to exit in the normal way, with status 1.
    ASSERT_TRUE(WIFEXITED(Status)) << Said;
    EXPECT_EQ(WEXITSTATUS(Status), 1);
    EXPECT_EQ(Said, "veltrane: no display could be opened; run it on a desktop, over 'ssh -X', or on a virtual "
                    "display (xvfb-run -a veltrane); veltrane-cli needs none\n");
}

TEST(CommandLine, TakesFilesADirectionHelpAndVersion)
{
    // Relative names are made absolute from the current folder, so the expected paths are built
    // from it.
    const QString Here = QDir::currentPath();
    using D = TRunDirection;
    struct TRow {
        QStringList Arguments;
        TCommandLine::TAction Action;
        QStringList Files;
        TRunDirection Direction;
        QString Error;
    };
    // "--" ends the options: after it "--help" and "--encrypt" are file names. A lone "-" is a
    // file name as well, not standard input. An option may stand between the files and holds for
    // all of them, as in "/a --decrypt /b". Help, Version and Usage give back no files and the
    // direction ByName, whatever else was on the line.
    const TRow Rows[] = {
        {{}, TCommandLine::Run, {}, D::ByName, ""},
        {{"report.pdf"}, TCommandLine::Run, {Here + "/report.pdf"}, D::ByName, ""},
        {{"/data/x.vlq"}, TCommandLine::Run, {"/data/x.vlq"}, D::ByName, ""},
        {{"-"}, TCommandLine::Run, {Here + "/-"}, D::ByName, ""},
        {{"--", "--help"}, TCommandLine::Run, {Here + "/--help"}, D::ByName, ""},
        {{"a", "/b.vlq"}, TCommandLine::Run, {Here + "/a", "/b.vlq"}, D::ByName, ""},
        {{"--encrypt", "/a.vlq"}, TCommandLine::Run, {"/a.vlq"}, D::Encrypt, ""},
        {{"/a", "--decrypt", "/b"}, TCommandLine::Run, {"/a", "/b"}, D::Decrypt, ""},
        {{"--decrypt", "--", "--encrypt"}, TCommandLine::Run, {Here + "/--encrypt"}, D::Decrypt, ""},
        {{"-h"}, TCommandLine::Help, {}, D::ByName, ""},
        {{"x", "--help"}, TCommandLine::Help, {}, D::ByName, ""},
        {{"--version"}, TCommandLine::Version, {}, D::ByName, ""},
        {{"--encrypt"}, TCommandLine::Usage, {}, D::ByName, "--encrypt needs at least one FILE"},
        {{"--decrypt"}, TCommandLine::Usage, {}, D::ByName, "--decrypt needs at least one FILE"},
        {{"--encrypt", "--decrypt", "a"}, TCommandLine::Usage, {}, D::ByName,
         "--encrypt and --decrypt cannot be given together"},
        {{"--bogus", "a"}, TCommandLine::Usage, {}, D::ByName, "unknown option '--bogus'"},
        {{"-v"}, TCommandLine::Usage, {}, D::ByName, "unknown option '-v'"},
        {{"--upgrade"}, TCommandLine::Usage, {}, D::ByName, "--upgrade needs at least one FILE"},
        {{"--upgrade", "a", "--decrypt"}, TCommandLine::Usage, {}, D::ByName,
         "--upgrade and --decrypt cannot be given together"},
        {{"--encrypt", "--upgrade", "a"}, TCommandLine::Usage, {}, D::ByName,
         "--upgrade and --encrypt cannot be given together"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Arguments.join(' ').toStdString());
        const TCommandLine Line = ParseCommandLine(Row.Arguments);
        EXPECT_EQ(Line.Action, Row.Action);
        EXPECT_EQ(Line.Files, Row.Files);
        EXPECT_EQ(Line.Direction, Row.Direction);
        EXPECT_EQ(Line.Error, Row.Error);
        // Upgrade stays false even in the rows that name --upgrade, since each of those is a usage
        // error.
        EXPECT_FALSE(Line.Upgrade);
    }
    // A valid upgrade is still the action Run, with the flag beside it; its files become absolute
    // like the others.
    const TCommandLine Upgrade = ParseCommandLine({"--upgrade", "/a.vlq", "b.vlq"});
    EXPECT_EQ(Upgrade.Action, TCommandLine::Run);
    EXPECT_TRUE(Upgrade.Upgrade);
    EXPECT_EQ(Upgrade.Files, (QStringList{"/a.vlq", Here + "/b.vlq"}));
    // Only the opening of the help is fixed here, so the text about the options can change without
    // touching this test.
    EXPECT_TRUE(HelpText().startsWith("Usage: veltrane [FILE]\n  or:  veltrane [--encrypt | --decrypt] FILE...\n"));
    EXPECT_EQ(VersionText(), "veltrane " VELTRANE_VERSION "\n"
                             "Copyright (c) 2026 the Veltrane developers\n"
                             "Released under the MIT licence, without warranty of any kind.\n");
}

// Adds to the application fixture what these tests share: waiting for dialogs that open by
// themselves, dropping files on the window, and proving a selected pair by running its job.
class OpenFromDesktop : public AppTest {
protected:
    // Waits for the selection that runs once the event loop has the main window on screen.
    void WaitForDialogs(size_t Count)
    {
        // Count is the total since DialogsRun was last cleared, not the number of new dialogs. A
        // test that has seen three and expects one more waits for 4.
        EXPECT_TRUE(QTest::qWaitFor([&] { return DialogsRun.size() >= Count; }, 5000));
        QTest::qWait(20);  // nothing more comes
    }

    // Drops Urls on the background picture, as a file manager would.
    bool Drop(const QList<QUrl>& Urls)
    {
        // The events keep only a pointer to Data. It may live on the stack because sendEvent
        // returns after the event has been handled.
        QMimeData Data;
        Data.setUrls(Urls);
        QWidget* Target = Find(Form1, "Image1");
        const QPoint At(250, 100);
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &Enter);
        // A widget that refuses the drag as it enters gets no drop from a window system either, so
        // the drop is not sent.
        if (!Enter.isAccepted())
            return false;
        QDropEvent Dropped(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &Dropped);
        return Dropped.isAccepted();
    }

    // Did the job behind Button turn Source into exactly what Job makes of it in Target? Proves
    // that the pair is these two paths, in full, and ready.
    ::testing::AssertionResult Runs(const char* Button, const char* Source, const char* Target)
    {
        // Any button other than SpeedButton2 counts as decryption. The comparison below uses the
        // empty password, so the calling test has to enter that one with SetPassword first, or the
        // window would ask a question.
        const bool Encrypts = std::string(Button) == "SpeedButton2";
        const size_t Before = Boxes.size();
        Click(Button);
        const QString Finished = Encrypts ? "Encryption Finished" : "Decryption Finished";
        // Boxes may hold earlier entries, so exactly one more is expected. The count is compared
        // first, which keeps back() from being called on an empty list.
        if (Boxes.size() != Before + 1 || Boxes.back().Text != Finished)
            return ::testing::AssertionFailure() << "no \"" << Finished.toStdString() << '"';
        (Encrypts ? EncryptFile : DecryptFile)(PathOf(Source), PathOf("expected"), "", {}, {});
        // "expected" is written again by each call, so several calls in one test do not disturb
        // each other.
        if (ReadFile(PathOf(Target)) != ReadFile(PathOf("expected")))
            return ::testing::AssertionFailure() << Target << " is not what the job makes of " << Source;
        return ::testing::AssertionSuccess();
    }
};

namespace {

// What a direction says before it has a source. These are plain C strings, so one side of each "+"
// below has to be a QString.
const char* const EncryptNone = "Encrypt: select the file to encrypt first";
const char* const DecryptNone = "Decrypt: select the encrypted file to decrypt first";

}  // namespace

TEST_F(OpenFromDesktop, AFileOnTheCommandLineIsSelectedAfterTheSplashAndTheSaveDialogAsksForTheTarget)
{
    struct TRow {
        const char* Name;
        const char* Dialog;
        QString Selected;
        const char* Job;
    };
    // Only the end of the name decides, in upper or lower case: "OLD.VLQ" is decrypted, while
    // "notes.vlq.txt" and a name without an extension are encrypted.
    const TRow Rows[] = {
        {"report.vlq", "SaveDialog2", EncryptNone + QString(" | Decrypt report.vlq into out"), "SpeedButton3"},
        {"OLD.VLQ", "SaveDialog2", EncryptNone + QString(" | Decrypt OLD.VLQ into out"), "SpeedButton3"},
        {"report.pdf", "SaveDialog1", "Encrypt report.pdf into out | " + QString(DecryptNone), "SpeedButton2"},
        {"notes.vlq.txt", "SaveDialog1", "Encrypt notes.vlq.txt into out | " + QString(DecryptNone), "SpeedButton2"},
        {"README", "SaveDialog1", "Encrypt README into out | " + QString(DecryptNone), "SpeedButton2"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        // Each row expects the other direction to be empty, so the selection of the row before
        // must not survive.
        MakeForms();
        SetPassword({});  // the empty password, chosen
        Form1->hide();  // as start-up has it before the splash
        DialogsRun.clear();
        Boxes.clear();
        // The .vlq files here are just a pattern, not the output of an encryption. That is enough,
        // because Runs compares the window's result with what DecryptFile makes of the same bytes.
        WriteFile(PathOf(Row.Name), Pattern(19, 3));
        const TCommandLine Line = ParseCommandLine({Path(Row.Name)});
        Answer({Path("out")});
        ShowSplashThenMainWindow(*Forms, 50, Line.Files, Line.Direction);
        EXPECT_TRUE(DialogsRun.empty()) << "nothing is asked before the event loop runs";
        EXPECT_TRUE(Form1->isVisible());
        WaitForDialogs(1);
        EXPECT_EQ(DialogsRun, std::vector<QString>{Row.Dialog});
        EXPECT_EQ(Selection(), Row.Selected);
        EXPECT_TRUE(Boxes.empty());
        EXPECT_TRUE(Runs(Row.Job, Row.Name, "out"));
    }
}

TEST_F(OpenFromDesktop, ADroppedFileIsSelectedAndWhatIsNotALocalFileIsLeftOut)
{
    SetPassword({});  // the empty password, chosen
    WriteFile(PathOf("first.vlq"), Pattern(16, 8));
    WriteFile(PathOf("second.txt"), {2});
    // One answer is enough: the dropped file stands in for the open dialog, and only the save
    // dialog asks.
    Answer({Path("plain.out")});
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("first.vlq"))}));
    EXPECT_TRUE(DialogsRun.empty()) << "the save dialog waits until the drop is over";
    WaitForDialogs(1);
    EXPECT_EQ(DialogsRun, std::vector<QString>{"SaveDialog2"});
    EXPECT_EQ(Selection(), EncryptNone + QString(" | Decrypt first.vlq into plain.out"));

    // A plain file goes to encryption; what is not a local file is refused.
    Answer({Path("second.vlq")});
    // The web address is left out and the local file beside it is still taken. A drop with nothing
    // but the web address is refused below and opens no dialog.
    ASSERT_TRUE(Drop({QUrl("https://localhost/a.txt"), QUrl::fromLocalFile(Path("second.txt"))}));
    WaitForDialogs(2);
    // Selecting a pair for encryption leaves the pair for decryption as it was.
    EXPECT_EQ(Selection(), "Encrypt second.txt into second.vlq | Decrypt first.vlq into plain.out");
    EXPECT_FALSE(Drop({QUrl("https://localhost/a.txt")}));
    QTest::qWait(20);
    EXPECT_EQ(DialogsRun.size(), 2u);
    EXPECT_TRUE(Boxes.empty());

    // The dropped files are encrypted and decrypted by the next clicks on Encrypt and Decrypt.
    EXPECT_TRUE(Runs("SpeedButton2", "second.txt", "second.vlq"));
    // One byte fills one block of 8.
    EXPECT_EQ(ReadFile(PathOf("second.vlq")).size(), 8u);
    EXPECT_TRUE(Runs("SpeedButton3", "first.vlq", "plain.out"));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Encryption Finished", "Decryption Finished"}));
}

// Cancelling the save dialog does what it does after the open dialog: the new source is kept and
// the mark stays as it was, so an earlier target stays paired with it.
TEST_F(OpenFromDesktop, CancellingTheSaveDialogKeepsTheMarkAsItWas)
{
    SetPassword({});  // the empty password, chosen
    Answer({std::nullopt});
    // a.txt is not on the disk: selecting takes the path and does not open the file.
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("a.txt"))}));
    WaitForDialogs(1);
    EXPECT_EQ(Selection(), "Encrypt a.txt: select the encrypted file to write first | " + QString(DecryptNone));
    Click("SpeedButton2");
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"You must select file first !!"});

    // The click on SpeedButton1 takes the first two answers; the cancel is for the save dialog
    // that follows the drop.
    Answer({Path("b.txt"), Path("b.vlq"), std::nullopt});
    Click("SpeedButton1");
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("c.txt"))}));
    // One dialog after the first drop, two for the click and one after this drop make 4.
    WaitForDialogs(4);
    EXPECT_EQ(Selection(), "Encrypt c.txt into b.vlq | " + QString(DecryptNone));
    // The file is needed only now, when the job reads it.
    WriteFile(PathOf("c.txt"), Pattern(12, 6));
    EXPECT_TRUE(Runs("SpeedButton2", "c.txt", "b.vlq"));
}

TEST_F(OpenFromDesktop, EncryptAndDecryptSayWhatIsSelectedOrWhatIsMissing)
{
    auto* Encrypt = Find(Form1, "SpeedButton2");
    auto* Decrypt = Find(Form1, "SpeedButton3");
    auto Says = [&] { return Encrypt->toolTip() + " | " + Decrypt->toolTip(); };
    EXPECT_EQ(Says(), "Encrypt: select the file to encrypt first | Decrypt: select the encrypted file to decrypt first");

    struct TRow {
        const char* Button;
        // An initializer_list does not own its elements. They live as long as Rows, so a copy of a
        // row must not outlive it.
        std::initializer_list<std::optional<QString>> Answers;
        const char* Says;
    };
    // The rows build on each other, as the forms are not remade: the fifth changes only the source
    // and still shows report.vlq from the second. The last cancels the open dialog and changes
    // nothing. The paths need not exist, and only their last part is shown.
    const TRow Rows[] = {
        {"SpeedButton1", {"/home/u/report.pdf", std::nullopt},
         "Encrypt report.pdf: select the encrypted file to write first | "
         "Decrypt: select the encrypted file to decrypt first"},
        {"SpeedButton1", {"/home/u/report.pdf", "/tmp/report.vlq"},
         "Encrypt report.pdf into report.vlq | Decrypt: select the encrypted file to decrypt first"},
        {"SpeedButton4", {"/tmp/old.vlq", std::nullopt},
         "Encrypt report.pdf into report.vlq | Decrypt old.vlq: select the file to write first"},
        {"SpeedButton4", {"/tmp/old.vlq", "/home/u/old.tar"},
         "Encrypt report.pdf into report.vlq | Decrypt old.vlq into old.tar"},
        {"SpeedButton1", {"/home/u/other.txt", std::nullopt},
         "Encrypt other.txt into report.vlq | Decrypt old.vlq into old.tar"},
        {"SpeedButton1", {std::nullopt}, "Encrypt other.txt into report.vlq | Decrypt old.vlq into old.tar"},
    };
    for (const TRow& Row : Rows) {
        Answer(Row.Answers);
        Click(Row.Button);
        EXPECT_EQ(Says(), Row.Says);
        // The same words are given to screen readers, which may not read a tool tip.
        EXPECT_EQ(Encrypt->accessibleDescription() + " | " + Decrypt->accessibleDescription(), Row.Says);
    }

    // A name that looks like markup is shown as it is.
    Answer({"/tmp/<b>bold.txt", "/tmp/x.vlq"});
    Click("SpeedButton1");
    EXPECT_EQ(Encrypt->accessibleDescription(), QString("Encrypt <b>bold.txt into x.vlq"));
    // Qt shows a tool tip that looks like markup as rich text, so the name is escaped and put into
    // a paragraph that keeps its spaces and does not wrap. The accessible description is plain
    // text and needs neither.
    EXPECT_EQ(Encrypt->toolTip(), QString("<p style='white-space:pre'>Encrypt &lt;b&gt;bold.txt into x.vlq</p>"));
}

// Several files from a file manager ("veltrane FILE..."): one password, typed twice, for all of
// them; each written beside its source; an existing file replaced only when the user says so.
TEST_F(OpenFromDesktop, SeveralFilesAreEachWrittenBesideTheirSourceUnderOnePassword)
{
    // A reply is the button to press and whether it holds for all the files that follow. Asked is
    // the number of questions that leaves: two targets exist already, so two when each is answered
    // by itself and one when the first answer holds for all.
    struct TRow {
        const char* Case;
        std::initializer_list<std::pair<QString, bool>> Replies;
        size_t Asked;
        bool PhotoReplaced, NotesReplaced;
    };
    const TRow Rows[] = {
        {"Replace, then Skip", {{"Replace", false}, {"Skip", false}}, 2, true, false},
        {"Skip for all", {{"Skip", true}}, 1, false, false},
        {"Replace for all", {{"Replace", true}}, 1, true, true},
    };
    // Eight bytes, while a new photo.jpg.vlq has 70000 and a new notes.vlq has 16, so a target
    // left alone cannot be taken for one that was written.
    const std::vector<uint8_t> Old = {9, 9, 9, 9, 9, 9, 9, 9};
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Case);
        MakeForms();
        Form1->hide();
        Boxes.clear();
        Questions.clear();
        WriteFile(PathOf("report.txt"), Pattern(100, 1));
        WriteFile(PathOf("photo.jpg"), Pattern(70000, 2));
        WriteFile(PathOf("photo.jpg.vlq"), Old);
        WriteFile(PathOf("notes"), Pattern(9, 5));
        WriteFile(PathOf("notes.vlq"), Old);
        WriteFile(PathOf("plain"), Pattern(33, 6));
        // Encrypted under the password typed below: the run goes by each file's name, so one
        // password encrypts three files and decrypts this one.
        EncryptFile(PathOf("plain"), PathOf("old.VLQ"), "pw", {});
        // Earlier rounds made these two. If they were still there, the run would ask about them as
        // well and Asked would not fit.
        std::filesystem::remove(PathOf("report.txt.vlq"));
        std::filesystem::remove(PathOf("old"));

        Reply(Row.Replies);
        const TCommandLine Line =
            ParseCommandLine({Path("report.txt"), Path("photo.jpg"), Path("old.VLQ"), Path("notes")});
        ShowSplashThenMainWindow(*Forms, 50, Line.Files, Line.Direction);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->isVisible(); }, 5000)) << "the password dialog asks";
        // All the questions come before the password dialog, so by now their number is final.
        EXPECT_EQ(Questions.size(), Row.Asked);
        EXPECT_EQ(Questions.front(),
                  Path("photo.jpg.vlq") + " exists already. Replace it with the file made from photo.jpg?");
        SetPassword("pw");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));

        // The lists follow the order of the arguments, and the two existing targets go into one or
        // the other. "Skip for all" gives "2 of 4 files written.", "Replace for all" gives "4 of
        // 4".
        QStringList Written{Path("report.txt.vlq")};
        QStringList Skipped;
        (Row.PhotoReplaced ? Written : Skipped) << Path("photo.jpg.vlq");
        Written << Path("old");
        (Row.NotesReplaced ? Written : Skipped) << Path("notes.vlq");
        QString Summary = QStringLiteral("%1 of 4 files written.\nWritten:\n  ").arg(Written.size()) +
                          Written.join("\n  ");
        if (!Skipped.isEmpty())
            Summary += "\nSkipped, as they exist already:\n  " + Skipped.join("\n  ");
        EXPECT_EQ(BoxTexts(), std::vector<QString>{Summary});
        // A file skipped at the user's wish is no error, so the box stays a plain one.
        EXPECT_EQ(Boxes[0].Kind, TMessageKind::Plain);
        EXPECT_TRUE(DialogsRun.empty()) << "no save dialog: the names are known";

        for (const char* Name : {"report.txt", "photo.jpg", "notes"}) {
            EncryptFile(PathOf(Name), PathOf("expected"), "pw", {});
            const bool Made = std::string(Name) == "report.txt" || (std::string(Name) == "photo.jpg" && Row.PhotoReplaced) ||
                              (std::string(Name) == "notes" && Row.NotesReplaced);
            const std::string Target = PathOf(std::string(Name) + ".vlq");
            // A skipped target has to keep its old bytes exactly.
            EXPECT_EQ(ReadFile(Target), Made ? ReadFile(PathOf("expected")) : Old) << Name;
        }
        // The name without its ending, "old"; the 33 bytes come back as 40, five whole blocks.
        EXPECT_EQ(ReadFile(PathOf("old")), WithZeros(Pattern(33, 6)));
    }
}

TEST_F(OpenFromDesktop, ARunRefusesWhatItCannotWriteAndSaysWhyInOneBox)
{
    WriteFile(PathOf("a"), Pattern(10, 1));
    WriteFile(PathOf("a.vlq"), Pattern(16, 2));
    WriteFile(PathOf("x.txt"), Pattern(10, 3));
    std::filesystem::create_directory(PathOf("folder"));
    // Made with the empty password, which is then entered in the dialog, so that this one file can
    // succeed.
    EncryptFile(PathOf("x.txt"), PathOf("good.vlq"), "", {});

    // --decrypt: a, a.vlq and x.txt; the folder; a file that is gone; and one good file.
    Form1->RunFiles({Path("a"), Path("a.vlq"), Path("folder"), Path("x.txt"), Path("gone.vlq"), Path("good.vlq")},
                    TRunDirection::Decrypt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->isVisible(); }, 5000));
    SetPassword({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
    // Each refusal has its own reason, and one good file is still written. a.vlq is refused
    // although "a" itself cannot be decrypted: a run does not write over any file named in it,
    // whether or not that file has a job to do.
    EXPECT_EQ(Boxes[0].Text.toStdString(),
              "1 of 6 files written.\nWritten:\n  " + PathOf("good") + "\nNot written:\n  " + PathOf("a") +
                  " does not end in .vlq or .age; select its output with Select Decryption File\n  " + PathOf("a.vlq") +
                  " would be written over " + PathOf("a") + ", which is also in this run\n  " + PathOf("folder") +
                  " is a folder; select the files in it\n  " + PathOf("x.txt") +
                  " does not end in .vlq or .age; select its output with Select Decryption File\n  Cannot open file " +
                  PathOf("gone.vlq") + ": No such file or directory.");
    EXPECT_EQ(ReadFile(PathOf("good")), WithZeros(Pattern(10, 3)));
    EXPECT_EQ(ReadFile(PathOf("a")), Pattern(10, 1));
    EXPECT_TRUE(Questions.empty());

    // Encrypting "a" and "a.vlq" together: a.vlq is a's target, and a.vlq.vlq is new.
    Boxes.clear();
    // No password is entered here: the one from the first run is still held, so the run goes on
    // without the dialog.
    Form1->RunFiles({Path("a"), Path("a.vlq")}, TRunDirection::Encrypt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"1 of 2 files written.\nWritten:\n  " + Path("a.vlq.vlq") +
                                               "\nNot written:\n  " + Path("a") + " would be written over " +
                                               Path("a.vlq") + ", which is also in this run."});
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Error);
}

TEST_F(OpenFromDesktop, MinimisingThePasswordDialogKeepsTheRunWaiting)
{
    WriteFile(PathOf("a"), Pattern(10, 1));
    // RunFiles makes a run even of a single file: there is no save dialog, and the summary counts
    // "1 of 1".
    Form1->RunFiles({Path("a")}, TRunDirection::ByName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->isVisible(); }, 5000));
    Form4->showMinimized();
    // Gives the events of the minimising time to arrive; the run must not take them for the
    // closing of the dialog.
    QTest::qWait(50);
    Form1->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(Boxes.empty()) << "only a close is a close";
    Form1->showNormal();
    Form4->showNormal();
    SetPassword("pw");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"1 of 1 files written.\nWritten:\n  " + Path("a.vlq")});
}

TEST_F(OpenFromDesktop, ClosingThePasswordDialogDropsTheRunAndSaysSo)
{
    WriteFile(PathOf("a"), Pattern(10, 1));
    WriteFile(PathOf("b"), Pattern(10, 2));
    Form1->RunFiles({Path("a"), Path("b")}, TRunDirection::ByName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form4->isVisible(); }, 5000));
    // The run is dropped within close() itself, so the box is there without waiting.
    Form4->close();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"No file was written: the password dialog was closed without a password."});
    EXPECT_FALSE(std::filesystem::exists(PathOf("a.vlq")));
    // The password entered later does not start it.
    SetPassword("pw");
    // Time for the dropped run to start, if anything of it were left. The single box and the
    // missing b.vlq show that nothing was.
    QTest::qWait(50);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(PathOf("b.vlq")));
}
