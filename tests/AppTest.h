// The program's windows, created as start-up creates them, with every modal box and file dialog
// answered by the test instead of a person.
#pragma once

#include "app/Dialogs.h"
#include "app/Forms.h"
#include "app/SpeedButton.h"
#include "tests/EnvGuard.h"
#include "tests/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QProgressBar>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Prints QStrings readably in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

struct TBox {
    TMessageKind Kind;
    QString Caption;
    QString Text;
    bool ProgressShown;  // was the progress window on screen when the box appeared?
};

// Records the value the bar shows each time it is painted.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QProgressBar& Bar) : FBar(Bar) { Bar.installEventFilter(this); }
    ~TPaintRecorder() override { FBar.removeEventFilter(this); }
    std::vector<int> Painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == &FBar && Event->type() == QEvent::Paint && FBar.window()->isVisible())
            Painted.push_back(FBar.value());
        return false;
    }

private:
    QProgressBar& FBar;
};

class AppTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The stored settings of this test only, never the user's.
        Env.Set("XDG_CONFIG_HOME", PathOf("config"));
        SetApplicationTitle(VeltraneTitle);
        FPrevious = SetModalHandler(
            {RecordBox(), [this](QFileDialog& Dialog) { return Answer(Dialog); }, AnswerQuestion(), FillDialog()});
        MakeForms();
    }

    void TearDown() override
    {
        Forms.reset();
        SetModalHandler(FPrevious);
        TempDirTest::TearDown();
    }

    // Lets a person's file dialogs run; boxes are still recorded.
    void UseRealFileDialogs() { SetModalHandler({RecordBox(), {}, AnswerQuestion(), FillDialog()}); }

    // A fresh set of windows, the main one shown as after start-up.
    void MakeForms()
    {
        Forms.reset();
        Forms = std::make_unique<TForms>();
        Form1 = Forms->Form1.get();
        Form2 = Forms->Form2.get();
        Form4 = Forms->Form4.get();
        Form5 = Forms->Form5.get();
        Form6 = Forms->Form6.get();
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }

    template <class T = QWidget>
    T* Find(QWidget* In, const char* Name) const
    {
        T* Found = In->findChild<T*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    void Click(QWidget* In, const char* Button)
    {
        auto* Found = Find<QAbstractButton>(In, Button);
        if (Found)
            QTest::mouseClick(Found, Qt::LeftButton);
    }
    void Click(const char* MainWindowButton) { Click(Form1, MainWindowButton); }

    // Enters Text in the password dialog as a person would: typed twice, then Enter. An empty
    // Text is the empty password chosen on purpose, which no job asks about.
    void SetPassword(const QString& Text)
    {
        QSignalSpy Entered(Form4, &TForm4::PasswordEntered);
        Click("SpeedButton6");
        auto* Edit1 = Find<QLineEdit>(Form4, "Edit1");
        auto* Edit2 = Find<QLineEdit>(Form4, "Edit2");
        for (QLineEdit* Edit : {Edit1, Edit2}) {
            Edit->clear();
            for (QChar Char : Text)  // typed as a keyboard would, any letter
                QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString(Char), Qt::NoModifier);
        }
        Click(Form4, "BitBtn1");
        ASSERT_EQ(Entered.size(), 1);
        ASSERT_EQ(Entered[0].value(0).toString(), Text);
        ASSERT_FALSE(Form4->isVisible());
    }

    // The options dialog's controls.
    QComboBox* ComboBox1() const { return Find<QComboBox>(Form2, "ComboBox1"); }
    QCheckBox* CheckBox1() const { return Find<QCheckBox>(Form2, "CheckBox1"); }
    QCheckBox* CheckBox2() const { return Find<QCheckBox>(Form2, "CheckBox2"); }

    // What Encrypt and Decrypt say in their tooltips: the files chosen for each direction and
    // whether it is ready, or what is still missing.
    QString Selection()
    {
        QWidget* Encrypt = Find(Form1, "SpeedButton2");
        QWidget* Decrypt = Find(Form1, "SpeedButton3");
        return Encrypt && Decrypt ? Encrypt->toolTip() + " | " + Decrypt->toolTip() : QString();
    }

    // The replies to the next questions, in order: the button's caption, and whether "for all"
    // is ticked.
    void Reply(std::initializer_list<std::pair<QString, bool>> Next) { Replies.insert(Replies.end(), Next); }

    // How the next dialogs of the program's own are filled in, in order: each sees the real dialog
    // and returns its result.
    using TFiller = std::function<int(QDialog& Dialog)>;
    void Fill(std::initializer_list<TFiller> Next) { Fillers.insert(Fillers.end(), Next); }

    // Types Text into the entry Name of Dialog, key by key, as a person would.
    void Type(QWidget* Dialog, const char* Name, const QString& Text)
    {
        auto* Edit = Find<QLineEdit>(Dialog, Name);
        if (!Edit)
            return;
        for (QChar Char : Text)
            QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString(Char), Qt::NoModifier);
    }

    // Clicks Button of Dialog, when it can be clicked; the dialog's result.
    int Press(QDialog& Dialog, const char* Button)
    {
        auto* Found = Find<QAbstractButton>(&Dialog, Button);
        if (Found && Found->isEnabled())
            QTest::mouseClick(Found, Qt::LeftButton);
        return Dialog.result();
    }

    // The answers to the next file dialogs, in order; nothing means "Cancel".
    void Answer(std::initializer_list<std::optional<QString>> Next) { Answers.insert(Answers.end(), Next); }

    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> Texts;
        for (const TBox& Box : Boxes)
            Texts.push_back(Box.Text);
        return Texts;
    }

    QString Path(const std::string& Name) const { return QString::fromStdString(PathOf(Name)); }

    // The registry store of this test, written as a person would write the ".reg" file.
    std::string StorePath() const { return PathOf("config/veltrane/registry.reg"); }
    void WriteStore(const std::string& Body) { WriteStoreFile(StorePath(), Body); }

    std::unique_ptr<TForms> Forms;
    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;
    std::vector<TBox> Boxes;
    std::vector<QString> DialogsRun;
    std::deque<std::optional<QString>> Answers;
    std::vector<QString> Questions;  // the text of each question asked
    std::deque<std::pair<QString, bool>> Replies;
    std::deque<TFiller> Fillers;
    TEnvGuard Env;

private:
    decltype(TModalHandler::MessageBox) RecordBox()
    {
        return [this](TMessageKind Kind, const QString& Caption, const QString& Text) {
            Boxes.push_back({Kind, Caption, Text, Forms && Forms->Form6->isVisible()});
        };
    }

    decltype(TModalHandler::Question) AnswerQuestion()
    {
        return [this](const QString&, const TQuestion& Question) {
            Questions.push_back(Question.Text);
            if (Replies.empty()) {
                ADD_FAILURE() << "no reply for " << Question.Text.toStdString();
                return TReply{};
            }
            const auto [Caption, ForAll] = Replies.front();
            Replies.pop_front();
            const auto Button = Question.Buttons.indexOf(Caption);
            EXPECT_GE(Button, 0) << Caption.toStdString() << " is not among " << Question.Buttons.join(", ").toStdString();
            if (ForAll) {
                EXPECT_FALSE(Question.ForAll.isEmpty()) << "no 'for all' box";
            }
            return TReply{static_cast<int>(Button), ForAll};
        };
    }

    decltype(TModalHandler::Dialog) FillDialog()
    {
        return [this](QDialog& Dialog) {
            DialogsRun.push_back(Dialog.objectName());
            if (Fillers.empty()) {
                ADD_FAILURE() << "nothing fills " << Dialog.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            const TFiller Filler = std::move(Fillers.front());
            Fillers.pop_front();
            return Filler(Dialog);
        };
    }

    std::optional<QString> Answer(QFileDialog& Dialog)
    {
        DialogsRun.push_back(Dialog.objectName());
        if (Answers.empty()) {
            ADD_FAILURE() << "no answer for " << Dialog.objectName().toStdString();
            return std::nullopt;
        }
        const bool Cancel = !Answers.front().has_value();
        const QString Chosen = Answers.front().value_or(QString());
        Answers.pop_front();
        if (Cancel)
            return std::nullopt;
        return Chosen;
    }

    TModalHandler FPrevious;
};
