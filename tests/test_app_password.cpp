// The password dialog: at most four characters, typed twice, the same in both entries. What it
// reports is seen in its signal and in the key the next job encrypts with.
#include "tests/AppTest.h"

#include "jobs/FileJobs.h"
#include "tests/TestStreams.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>

// Types into the two entries of Form4, presses its buttons, and then finds out which password is
// in effect in two ways: from the PasswordEntered signal, through Reported(), and from a real
// encryption job, through EncryptsWith(). SetUp() prepares both. It chooses the file and its
// output, enters "old" as the password, and only then attaches the spy, so that Reported() starts
// empty. Tests begin with the dialog open again and "old" in effect, and a rejected entry is
// proved by "old" still encrypting.
class PasswordDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Edit1 = Find<QLineEdit>(Form4, "Edit1");
        Edit2 = Find<QLineEdit>(Form4, "Edit2");
        WriteFile(PathOf("plain"), Pattern(21, 4));
        // Given before the click that uses them. The second path is the output which
        // EncryptsWith() reads back.
        Answer({Path("plain"), Path("out.vlq")});
        Click("SpeedButton1");
        // The password before each test, entered as a person would.
        Click("SpeedButton6");
        Type("old", "old");
        Click(Form4, "BitBtn1");
        ASSERT_FALSE(Form4->isVisible());
        ASSERT_TRUE(EncryptsWith("old"));
        // Created only now, so that the signal for "old" is not counted as one of the test's own.
        Entered = std::make_unique<QSignalSpy>(Form4, &TForm4::PasswordEntered);
        Click("SpeedButton6");
        ASSERT_TRUE(Form4->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
    }
    void Type(const QString& First, const QString& Second)
    {
        // keyClicks adds to the text already there, so both entries are emptied first. Typing goes
        // through key events because QLineEdit reports those as edits by the user, which it does
        // not do for setText().
        Edit1->clear();
        Edit2->clear();
        QTest::keyClicks(Edit1, First);
        QTest::keyClicks(Edit2, Second);
    }
    // The passwords the dialog reported since the test began.
    QStringList Reported() const
    {
        // An empty list means that nothing was reported; a list with one empty string means that
        // the empty password was set.
        QStringList Passwords;
        for (const QList<QVariant>& Arguments : *Entered)
            Passwords << Arguments.value(0).toString();
        return Passwords;
    }
    // Does Encrypt now write what Password as the key gives? Its "Encryption Finished" is not kept
    // among the boxes the test sees.
    ::testing::AssertionResult EncryptsWith(const QString& Password)
    {
        // Boxes from the step under test may already be there. After a mismatch there is one, the
        // job makes it two, and removing the last leaves the test its own box.
        const size_t Before = Boxes.size();
        Click("SpeedButton2");
        if (Boxes.size() != Before + 1 || Boxes.back().Text != "Encryption Finished")
            return ::testing::AssertionFailure() << "the job did not finish";
        Boxes.pop_back();
        // Encrypts the same input directly with the candidate password. Comparing whole files
        // relies on equal input and password giving equal bytes on each run.
        EncryptFile(PathOf("plain"), PathOf("expected.vlq"), Password.toUtf8().toStdString(), {});
        if (ReadFile(PathOf("out.vlq")) != ReadFile(PathOf("expected.vlq")))
            return ::testing::AssertionFailure() << "the key is not \"" << Password.toStdString() << '"';
        return ::testing::AssertionSuccess();
    }
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    std::unique_ptr<QSignalSpy> Entered;
};

TEST_F(PasswordDialog, MatchingEntriesBecomeThePasswordAndCloseTheDialog)
{
    Type("k3Y!", "k3Y!");
    Click(Form4, "BitBtn1");
    EXPECT_EQ(Reported(), QStringList{"k3Y!"});
    EXPECT_TRUE(EncryptsWith("k3Y!"));
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PasswordDialog, AFifthCharacterCanBeNeitherTypedNorPasted)
{
    for (QLineEdit* Edit : {Edit1, Edit2}) {
        SCOPED_TRACE(Edit->objectName().toStdString());
        Edit->clear();
        QTest::keyClicks(Edit, "abcde");
        EXPECT_EQ(Edit->text(), "abcd");

        Edit->clear();
        QTest::keyClicks(Edit, "xy");
        QApplication::clipboard()->setText("123");
        QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        // Two places were left, so the paste is cut to "12" rather than refused.
        EXPECT_EQ(Edit->text(), "xy12");

        Edit->clear();
        QApplication::clipboard()->setText("wxyz5");
        QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Edit->text(), "wxyz");
    }
}

TEST_F(PasswordDialog, EntriesDifferingOnlyInCaseAreAMismatchAndTheDialogStays)
{
    // Both entries have a permitted length, so case is the only thing that can fail the
    // comparison.
    Type("abCd", "abcd");
    Click(Form4, "BitBtn1");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Plain);
    EXPECT_EQ(Boxes[0].Caption, "Veltrane ver 1.0");
    EXPECT_EQ(Boxes[0].Text, "Passwod mismatch");
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "abCd");
    EXPECT_EQ(Edit2->text(), "abcd");
    EXPECT_TRUE(Reported().isEmpty());
    EXPECT_TRUE(EncryptsWith("old"));
}

TEST_F(PasswordDialog, EmptyEntriesSetAnEmptyPassword)
{
    // Typed and erased: entries the user emptied.
    Type("ab", "ab");
    // Two backspaces for the two characters typed into each entry.
    for (QLineEdit* Edit : {Edit1, Edit2})
        for (int I = 0; I < 2; ++I)
            QTest::keyClick(Edit, Qt::Key_Backspace);
    Click(Form4, "BitBtn1");
    // The empty password is really reported. Untouched entries look the same, but Enter on them
    // reports nothing, so the dialog must tell erased from never typed.
    EXPECT_EQ(Reported(), QStringList{""});
    EXPECT_TRUE(EncryptsWith(""));
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

// The entries are wiped once a password is taken, where they used to keep it; Enter on them as
// they are keeps the password in effect, as it did, rather than setting the empty one unasked.
TEST_F(PasswordDialog, EnterOnTheEntriesAsTheyWereLeftKeepsThePasswordInEffect)
{
    // Already empty, although SetUp() typed "old" here.
    EXPECT_TRUE(Edit1->text().isEmpty());
    Click(Form4, "BitBtn1");
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Reported().isEmpty());
    EXPECT_TRUE(EncryptsWith("old"));
    EXPECT_TRUE(Boxes.empty()) << "no question about an empty password";
    // Closed with the entries typed in, then shown again: what was typed is what Enter takes.
    Click("SpeedButton6");
    Type("zz", "zz");
    Form4->close();
    Click("SpeedButton6");
    Click(Form4, "BitBtn1");
    // Closing neither wiped the entries nor forgot that they had been typed in; otherwise Enter
    // would have kept "old".
    EXPECT_EQ(Reported(), QStringList{"zz"});
    EXPECT_TRUE(EncryptsWith("zz"));
}

// Does without the SetUp() of PasswordDialog: no password has been entered yet, so Enter has none
// to keep.
class PasswordDialogAtStart : public AppTest {};

TEST_F(PasswordDialogAtStart, EnterOnEntriesNeverTypedInSetsTheEmptyPassword)
{
    QSignalSpy Entered(Form4, &TForm4::PasswordEntered);
    Click("SpeedButton6");
    Click(Form4, "BitBtn1");
    ASSERT_EQ(Entered.size(), 1);
    // Qt treats a null and an empty QString as equal, so either one passes.
    EXPECT_EQ(Entered.front().value(0).toString(), QString());
    EXPECT_FALSE(Form4->isVisible());
}

TEST_F(PasswordDialog, ClearThenEnterSetsAnEmptyPasswordAndClearTakesNoFocus)
{
    Type("ab", "ab");
    Form4->activateWindow();
    // hasFocus() is true only in the active window, so the focus check below depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    Edit2->setFocus();
    Click(Form4, "SpeedButton1");
    EXPECT_TRUE(Edit1->text().isEmpty());
    EXPECT_TRUE(Edit2->text().isEmpty());
    EXPECT_TRUE(Edit2->hasFocus()) << "\"C\" takes no focus";
    Click(Form4, "BitBtn1");
    // Clearing with the button counts as emptying by the user, just as backspace does.
    EXPECT_EQ(Reported(), QStringList{""});
    EXPECT_TRUE(EncryptsWith(""));
    EXPECT_FALSE(Form4->isVisible());
}

TEST_F(PasswordDialog, TheCloseBoxLeavesThePasswordAndTheEntriesStay)
{
    Type("abcd", "abcd");
    Form4->close();
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Reported().isEmpty());
    EXPECT_TRUE(EncryptsWith("old"));
    // Opened through the menu action, which leads to the same dialog with its entries kept.
    Find<QAction>(Form1, "EnterPasswordS1")->trigger();
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "abcd");
    EXPECT_EQ(Edit2->text(), "abcd");
}

TEST_F(PasswordDialog, EnterAndEscapeDoNotActOnTheDialog)
{
    // A valid matching pair, so that if one of the keys did act as the Enter button, the signal
    // and the next job would both show it.
    Type("abcd", "abcd");
    Form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    for (QLineEdit* Edit : {Edit1, Edit2}) {
        Edit->setFocus();
        // Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad. A plain QDialog
        // would react to both and close on Escape.
        QTest::keyClick(Edit, Qt::Key_Return);
        QTest::keyClick(Edit, Qt::Key_Enter);
        QTest::keyClick(Edit, Qt::Key_Escape);
    }
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_TRUE(Reported().isEmpty());
    EXPECT_TRUE(EncryptsWith("old"));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PasswordDialog, TabGoesFromTheFirstEntryToTheSecondToEnter)
{
    Form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    Edit1->setFocus();
    // Ends back at the first entry, so the "C" button is no stop in the cycle.
    QWidget* Expected[] = {Edit2, Find(Form4, "BitBtn1"), Edit1};
    for (QWidget* Next : Expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Next) << Next->objectName().toStdString();
    }
}

TEST_F(PasswordDialog, FiveOrMoreCharactersShowAnEmptyBoxAndLeaveThePassword)
{
    // The edits never take a fifth character; this is the rule behind them.
    Edit1->setMaxLength(10);
    Edit2->setMaxLength(10);
    // The entries are equal, so the length alone causes the refusal.
    Type("abcde", "abcde");
    Click(Form4, "BitBtn1");
    ASSERT_EQ(BoxTexts(), std::vector<QString>{""});
    EXPECT_TRUE(Reported().isEmpty());
    // Unlike after a mismatch, the dialog closes here even though no password was taken.
    EXPECT_FALSE(Form4->isVisible());
    Boxes.clear();
    EXPECT_TRUE(EncryptsWith("old"));
}

TEST_F(PasswordDialog, ShowingItAgainBringsTheSameDialogForward)
{
    Type("ab", "");
    Click("SpeedButton6");
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "ab");
    // A second dialog made by the button would be counted here as another child of Form1.
    EXPECT_EQ(Form1->findChildren<TForm4*>().size(), 1);
}
