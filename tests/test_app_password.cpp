// The password dialog: at most four characters, typed twice, the same in both entries.
#include "tests/AppTest.h"

#include <QClipboard>
#include <QLineEdit>

class PasswordDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Edit1 = Find<QLineEdit>(Form4, "Edit1");
        Edit2 = Find<QLineEdit>(Form4, "Edit2");
        Form1->Password = "old";
        Click("SpeedButton6");
        ASSERT_TRUE(Form4->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4));
    }
    void Type(const QString& First, const QString& Second)
    {
        Edit1->clear();
        Edit2->clear();
        QTest::keyClicks(Edit1, First);
        QTest::keyClicks(Edit2, Second);
    }
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
};

TEST_F(PasswordDialog, MatchingEntriesBecomeThePasswordAndCloseTheDialog)
{
    Type("k3Y!", "k3Y!");
    Click(Form4, "BitBtn1");
    EXPECT_EQ(Form1->Password, "k3Y!");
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
        EXPECT_EQ(Edit->text(), "xy12");

        Edit->clear();
        QApplication::clipboard()->setText("wxyz5");
        QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Edit->text(), "wxyz");
    }
}

TEST_F(PasswordDialog, EntriesDifferingOnlyInCaseAreAMismatchAndTheDialogStays)
{
    Type("abCd", "abcd");
    Click(Form4, "BitBtn1");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Kind, TMessageKind::Plain);
    EXPECT_EQ(Boxes[0].Caption, "Veltrane ver 1.0");
    EXPECT_EQ(Boxes[0].Text, "Passwod mismatch");
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "abCd");
    EXPECT_EQ(Edit2->text(), "abcd");
    EXPECT_EQ(Form1->Password, "old");
}

TEST_F(PasswordDialog, EmptyEntriesSetAnEmptyPassword)
{
    Type("", "");
    Click(Form4, "BitBtn1");
    EXPECT_TRUE(Form1->Password.isEmpty());
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PasswordDialog, ClearThenEnterSetsAnEmptyPasswordAndClearTakesNoFocus)
{
    Type("ab", "ab");
    Form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    Edit2->setFocus();
    Click(Form4, "SpeedButton1");
    EXPECT_TRUE(Edit1->text().isEmpty());
    EXPECT_TRUE(Edit2->text().isEmpty());
    EXPECT_TRUE(Edit2->hasFocus()) << "\"C\" takes no focus";
    Click(Form4, "BitBtn1");
    EXPECT_TRUE(Form1->Password.isEmpty());
    EXPECT_FALSE(Form4->isVisible());
}

TEST_F(PasswordDialog, TheCloseBoxLeavesThePasswordAndTheEntriesStay)
{
    Type("abcd", "abcd");
    Form4->close();
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(Form1->Password, "old");
    Form1->EnterPasswordS1->trigger();
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "abcd");
    EXPECT_EQ(Edit2->text(), "abcd");
}

TEST_F(PasswordDialog, EnterAndEscapeDoNotActOnTheDialog)
{
    Type("abcd", "abcd");
    Form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    for (QLineEdit* Edit : {Edit1, Edit2}) {
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_Return);
        QTest::keyClick(Edit, Qt::Key_Enter);
        QTest::keyClick(Edit, Qt::Key_Escape);
    }
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Form1->Password, "old");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PasswordDialog, TabGoesFromTheFirstEntryToTheSecondToEnter)
{
    Form4->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form4));
    Edit1->setFocus();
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
    Type("abcde", "abcde");
    Click(Form4, "BitBtn1");
    ASSERT_EQ(BoxTexts(), std::vector<QString>{""});
    EXPECT_EQ(Form1->Password, "old");
    EXPECT_FALSE(Form4->isVisible());
}

TEST_F(PasswordDialog, ShowingItAgainBringsTheSameDialogForward)
{
    Type("ab", "");
    Click("SpeedButton6");
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Edit1->text(), "ab");
    EXPECT_EQ(Form1->findChildren<TForm4*>().size(), 1);
}
