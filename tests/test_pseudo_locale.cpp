// The windows in the pseudo-locale: every text 40 % longer and accented (tests/pseudo_locale.py),
// each window opened as the program opens it, photographed, and each of its texts measured with
// its font against the room its widget gives it. Run on a real X display by
// tests/pseudo_locale.sh.
#include "tests/AppTest.h"

#include "app/Translations.h"
#include "jobs/Run.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// The catalogue is built into this test's resources beside the program's own, under a language
// no catalogue is made for, so that the windows load it as they load any other and fit
// themselves to it.
const QString PseudoLanguage = "eo";

QString Tr(const char* Context, const char* Text) { return QCoreApplication::translate(Context, Text); }

// The text as drawn: "&&" is an ampersand, any other "&" marks the next letter.
QString Drawn(const QString& Text)
{
    QString Out;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == '&' && I + 1 < Text.size())
            ++I;
        Out += Text[I];
    }
    return Out;
}

bool IsRich(const QLabel& Label)
{
    return Label.textFormat() == Qt::RichText ||
           (Label.textFormat() == Qt::AutoText && Qt::mightBeRichText(Label.text()));
}

// The text a widget shows, or nothing for one that shows none (a picture, an entry).
QString TextOf(const QWidget& Widget)
{
    if (const auto* Label = qobject_cast<const QLabel*>(&Widget))
        return Label->pixmap().isNull() ? Label->text() : QString();
    if (const auto* Button = qobject_cast<const QAbstractButton*>(&Widget))
        return Button->text();
    if (const auto* Group = qobject_cast<const QGroupBox*>(&Widget))
        return Group->title();
    if (const auto* Combo = qobject_cast<const QComboBox*>(&Widget)) {
        QStringList Items;
        for (int I = 0; I < Combo->count(); ++I)
            Items << Combo->itemText(I);
        return Items.join('\n');
    }
    return {};
}

// Measures every text of one window and says where one is cut, lies outside the window or
// overlaps another.
class TChecker {
public:
    explicit TChecker(const QString& Window) : FWindow(Window) {}

    QStringList Check(QWidget& Window)
    {
        QList<QWidget*> Widgets = Window.findChildren<QWidget*>();
        Widgets.prepend(&Window);
        for (QWidget* Widget : Widgets) {
            if (!Widget->isVisible())
                continue;
            if (auto* Bar = qobject_cast<QMenuBar*>(Widget))
                CheckMenuBar(*Bar);
            else if (auto* Menu = qobject_cast<QMenu*>(Widget))
                CheckMenu(*Menu);
            else if (Widget != &Window && !TextOf(*Widget).isEmpty()) {
                CheckText(*Widget);
                CheckInside(*Widget, Window);
            }
            CheckOverlaps(*Widget);
        }
        return FFaults;
    }

private:
    void Fault(const QWidget& Widget, const QString& Text, const QString& What)
    {
        FFaults << QStringLiteral("%1: %2 %3 \"%4\" %5")
                       .arg(FWindow, Widget.metaObject()->className(), Widget.objectName(), Text, What);
    }

    void Fits(const QWidget& Widget, const QString& Text, QSize Needs, QRect Room)
    {
        if (Needs.width() > Room.width())
            Fault(Widget, Text, QStringLiteral("is cut: %1 px wide in %2 px").arg(Needs.width()).arg(Room.width()));
        if (Needs.height() > Room.height())
            Fault(Widget, Text, QStringLiteral("is cut: %1 px high in %2 px").arg(Needs.height()).arg(Room.height()));
    }

    // Each line of a plain text on its own, so that the fault names the line that is cut.
    void LinesFit(const QWidget& Widget, const QString& Text, QRect Room, int Extra = 0)
    {
        const QFontMetrics Metrics(Widget.font());
        for (const QString& Line : Text.split('\n')) {
            const int Width = Metrics.horizontalAdvance(Drawn(Line)) + Extra;
            if (Width > Room.width())
                Fault(Widget, Line, QStringLiteral("is cut: %1 px wide in %2 px").arg(Width).arg(Room.width()));
        }
        const int Height = Metrics.size(Qt::TextShowMnemonic, Text).height();
        if (Height > Room.height())
            Fault(Widget, Text, QStringLiteral("is cut: %1 px high in %2 px").arg(Height).arg(Room.height()));
    }

    void CheckText(QWidget& Widget)
    {
        const QString Text = TextOf(Widget);
        const QFontMetrics Metrics(Widget.font());
        QStyle* Style = Widget.style();
        if (const auto* Label = qobject_cast<const QLabel*>(&Widget)) {
            const int Margin = Label->margin();
            const QRect Room = Label->contentsRect().adjusted(Margin, Margin, -Margin, -Margin);
            if (IsRich(*Label)) {
                QTextDocument Document;
                Document.setDefaultFont(Label->font());
                Document.setDocumentMargin(0);
                Document.setHtml(Text);
                if (Label->wordWrap())
                    Document.setTextWidth(Room.width());
                Fits(Widget, Text, QSizeF(Document.idealWidth(), Document.size().height()).toSize(), Room);
            } else if (Label->wordWrap()) {
                const QRect Wrapped = Metrics.boundingRect(QRect(0, 0, Room.width(), 1 << 20),
                                                           Qt::TextWordWrap | Qt::TextShowMnemonic, Text);
                Fits(Widget, Text, Wrapped.size(), Room);
            } else {
                LinesFit(Widget, Text, Room);
            }
            return;
        }
        if (const auto* Button = qobject_cast<const QAbstractButton*>(&Widget)) {
            QStyleOptionButton Option;
            Option.initFrom(Button);
            Option.text = Text;
            Option.icon = Button->icon();
            Option.iconSize = Button->iconSize();
            const int Icon = Button->icon().isNull() ? 0 : Button->iconSize().width() + 4;
            QRect Room = Button->contentsRect();
            if (const auto* Push = qobject_cast<const QPushButton*>(Button)) {
                if (Push->autoDefault() || Push->isDefault())
                    Option.features |= QStyleOptionButton::AutoDefaultButton;
                Room = Style->subElementRect(QStyle::SE_PushButtonContents, &Option, Button);
            } else if (qobject_cast<const QCheckBox*>(Button)) {
                Room = Style->subElementRect(QStyle::SE_CheckBoxContents, &Option, Button);
            } else if (qobject_cast<const QRadioButton*>(Button)) {
                Room = Style->subElementRect(QStyle::SE_RadioButtonContents, &Option, Button);
            }
            LinesFit(Widget, Text, Room, Icon);
            return;
        }
        if (const auto* Combo = qobject_cast<const QComboBox*>(&Widget)) {
            QStyleOptionComboBox Option;
            Option.initFrom(Combo);
            Option.editable = Combo->isEditable();
            Option.frame = Combo->hasFrame();
            const QRect Room = Style->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, Combo);
            for (int I = 0; I < Combo->count(); ++I)  // any item may be the one shown
                LinesFit(Widget, Combo->itemText(I), Room);
            return;
        }
        LinesFit(Widget, Text, Widget.contentsRect());
    }

    // The widget is shown whole: no ancestor up to the window clips it.
    void CheckInside(const QWidget& Widget, const QWidget& Window)
    {
        const QRect Whole(Widget.mapTo(&Window, QPoint(0, 0)), Widget.size());
        QRect Shown = Whole;
        for (const QWidget* Parent = Widget.parentWidget(); Parent && Parent != &Window; Parent = Parent->parentWidget())
            Shown &= QRect(Parent->mapTo(&Window, QPoint(0, 0)), Parent->size());
        Shown &= Window.rect();
        if (Shown != Whole)
            Fault(Widget, TextOf(Widget),
                  QStringLiteral("lies outside its window: (%1,%2 %3x%4) of a %5x%6 window shows (%7,%8 %9x%10)")
                      .arg(Whole.x()).arg(Whole.y()).arg(Whole.width()).arg(Whole.height())
                      .arg(Window.width()).arg(Window.height())
                      .arg(Shown.x()).arg(Shown.y()).arg(Shown.width()).arg(Shown.height()));
    }

    // No two texts among Parent's children lie over each other.
    void CheckOverlaps(const QWidget& Parent)
    {
        std::vector<const QWidget*> Texts;
        for (const QWidget* Child : Parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (Child->isVisible() && !Child->isWindow() && !TextOf(*Child).isEmpty())
                Texts.push_back(Child);
        for (size_t I = 0; I < Texts.size(); ++I)
            for (size_t J = I + 1; J < Texts.size(); ++J)
                if (Texts[I]->geometry().intersects(Texts[J]->geometry()))
                    Fault(*Texts[I], TextOf(*Texts[I]),
                          QStringLiteral("overlaps %1 %2 \"%3\"")
                              .arg(Texts[J]->metaObject()->className(), Texts[J]->objectName(), TextOf(*Texts[J])));
    }

    void CheckMenuBar(const QMenuBar& Bar)
    {
        const QFontMetrics Metrics(Bar.font());
        for (QAction* Item : Bar.actions()) {
            if (!Item->isVisible() || Item->isSeparator())
                continue;
            const QRect Room = Bar.actionGeometry(Item);
            if (Room.isEmpty() || !Bar.rect().contains(Room))
                Fault(Bar, Item->text(), "is not in the menu bar: it went into the bar's extension");
            else
                Fits(Bar, Item->text(), Metrics.size(Qt::TextShowMnemonic, Item->text()), Room);
        }
    }

    void CheckMenu(const QMenu& Menu)
    {
        const QFontMetrics Metrics(Menu.font());
        for (QAction* Item : Menu.actions()) {
            if (!Item->isVisible() || Item->isSeparator())
                continue;
            const QString Text = Item->text().section('\t', 0, 0);
            Fits(Menu, Text, Metrics.size(Qt::TextShowMnemonic, Text), Menu.actionGeometry(Item));
        }
        const QScreen* Screen = Menu.screen();
        if (Screen && !Screen->geometry().contains(Menu.geometry()))
            Fault(Menu, Menu.title(), "goes past the screen's edge");
    }

    QString FWindow;
    QStringList FFaults;
};

QString ShotFolder()
{
    static const QString Folder = [] {
        const QString Path = QStringLiteral(VELTRANE_PSEUDO_SHOTS);
        QDir().mkpath(Path);
        return Path;
    }();
    return Folder;
}

// Photographs Window as NAME.png, says where, and checks each of its texts.
void Look(QWidget& Window, const QString& Name)
{
    ASSERT_TRUE(Window.isVisible()) << Name.toStdString() << " is not on screen";
    const QString Shot = ShotFolder() + "/" + Name + ".png";
    EXPECT_TRUE(Window.grab().save(Shot)) << Shot.toStdString();
    std::cout << "  " << Name.toStdString() << " (" << QGuiApplication::platformName().toStdString()
              << "): " << Shot.toStdString() << "\n";
    const QStringList Faults = TChecker(Name).Check(Window);
    EXPECT_TRUE(Faults.isEmpty()) << Faults.join('\n').toStdString() << "\n(see " << Shot.toStdString() << ")";
}

bool WaitUntil(const std::function<bool()>& Done, int Milliseconds = 10000)
{
    for (int Waited = 0; !Done(); Waited += 10) {
        if (Waited > Milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool Exposed(const QWidget& Window)
{
    return Window.isVisible() && Window.windowHandle() && Window.windowHandle()->isExposed();
}

// Answers the program's real modal boxes and dialogs in turn: each is looked at once it is on
// screen, then handled, and closed if it is still open.
class TModalWatch : public QObject {
public:
    struct TNext {
        QString Name;                           // its picture's name
        std::function<void(QDialog&)> Answer;  // after the look; may be empty
    };

    explicit TModalWatch(std::initializer_list<TNext> Next) : FNext(Next)
    {
        connect(&FTimer, &QTimer::timeout, this, &TModalWatch::Poll);
        FTimer.start(10);
    }

    // Waits until every box expected has come and gone.
    void Wait()
    {
        EXPECT_TRUE(WaitUntil([this] { return FNext.empty() && !qobject_cast<QDialog*>(QApplication::activeModalWidget()); }))
            << FNext.size() << " box(es) never came, the next " << (FNext.empty() ? "" : FNext.front().Name.toStdString());
    }

private:
    void Poll()
    {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (FBusy || !Dialog || Dialog == FLast || !Exposed(*Dialog))
            return;
        FBusy = true;
        FLast = Dialog;
        if (FNext.empty()) {
            ADD_FAILURE() << "a box no one expected: " << Dialog->objectName().toStdString();
        } else {
            const TNext Next = FNext.front();
            FNext.pop_front();
            Look(*Dialog, Next.Name);
            if (Next.Answer)
                Next.Answer(*Dialog);
        }
        if (Dialog->isVisible())
            Dialog->reject();
        FBusy = false;
    }

    std::deque<TNext> FNext;
    QTimer FTimer;
    QPointer<QDialog> FLast;
    bool FBusy = false;
};

class PseudoLocale : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Forms.reset();
        Translations.emplace(QLocale(PseudoLanguage));
        ASSERT_EQ(Translations->Language(), PseudoLanguage) << "the pseudo catalogue is not in the resources";
        ASSERT_TRUE(Tr("TForm2", "Options").startsWith(QString::fromUtf8("[Öptíöñš"))) << Tr("TForm2", "Options").toStdString();
        MakeForms();
        // A person answers every box and dialog, but for the file dialogs.
        SetModalHandler({{}, [this](QFileDialog&) {
                             std::optional<QString> Next;
                             if (!Answers.empty()) {
                                 Next = Answers.front();
                                 Answers.pop_front();
                             }
                             return Next;
                         },
                         {}, {}});
    }

    void TearDown() override
    {
        AppTest::TearDown();
        Translations.reset();
    }

    void Write(const std::string& Name, const std::string& Body = "x")
    {
        std::ofstream(PathOf(Name), std::ios::binary) << Body;
    }

    void Show(QWidget* Window, const QString& Name)
    {
        ASSERT_TRUE(WaitUntil([Window] { return Exposed(*Window); })) << Name.toStdString() << " never showed";
        Look(*Window, Name);
    }

    void Trigger(const char* Item)
    {
        if (auto* Action = Find<QAction>(Form1, Item))
            Action->trigger();
    }

    std::optional<TTranslations> Translations;
};

QAbstractButton* ButtonSaying(QWidget& In, const QString& Text)
{
    for (QAbstractButton* Button : In.findChildren<QAbstractButton*>())
        if (Button->text() == Text)
            return Button;
    ADD_FAILURE() << "no button " << Text.toStdString();
    return nullptr;
}

}  // namespace

// The checker itself, on a window made to be wrong: it names each fault, and nothing else.
TEST_F(PseudoLocale, TheCheckerNamesTheCutTheOverlappingAndTheOutsideTexts)
{
    QWidget Window;
    Window.setFixedSize(200, 120);
    // A widget of the window (which owns it) with its name, text and place.
    const auto Place = [&Window]<typename T>(T* Widget, const char* Name, QRect Where) {
        Widget->setParent(&Window);
        Widget->setObjectName(Name);
        Widget->setGeometry(Where);
        return Widget;
    };
    Place(new QLabel("[Éñtër thë páššwörd ĺöŕëm]"), "Cut", {5, 5, 60, 20});
    Place(new QLabel("[Thë ñëw páššphrášëš dö ñöt mátçh. ĺöŕëm íþšüm ðölöŕ šít åmëţ]"), "Wrapped", {5, 30, 100, 20})
        ->setWordWrap(true);
    Place(new QLabel("<b>[Bóld áñd çüt ĺöŕëm íþšüm]</b>"), "Rich", {5, 60, 60, 20});
    Place(new QCheckBox("&Fírst"), "First", {110, 30, 80, 20});
    Place(new QCheckBox("Šëçöñd"), "Second", {110, 40, 80, 20});
    Place(new QPushButton("ÖK"), "Outside", {150, 90, 75, 25});
    Place(new QPushButton("&Fíts"), "Fits", {5, 90, 75, 25});
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    const QStringList Faults = TChecker("made").Check(Window);
    const QString All = Faults.join('\n');
    SCOPED_TRACE(All.toStdString());
    for (const char* Expected : {"made: QLabel Cut \"[Éñtër thë páššwörd ĺöŕëm]\" is cut: ",
                                 "made: QLabel Wrapped \"[Thë ñëw páššphrášëš dö ñöt mátçh. ĺöŕëm íþšüm ðölöŕ šít åmëţ]\" is cut: ",
                                 "made: QLabel Rich \"<b>[Bóld áñd çüt ĺöŕëm íþšüm]</b>\" is cut: ",
                                 "made: QCheckBox First \"&Fírst\" overlaps QCheckBox Second \"Šëçöñd\"",
                                 "made: QPushButton Outside \"ÖK\" lies outside its window: (150,90 75x25)"})
        EXPECT_TRUE(All.contains(QString::fromUtf8(Expected))) << Expected;
    EXPECT_FALSE(All.contains("Fits"));
    EXPECT_EQ(Faults.size(), 5);
}

TEST_F(PseudoLocale, TheMainWindowAndItsMenus)
{
    Show(Form1, "main-window");
    auto* Bar = Find<QMenuBar>(Form1, "MainMenu1");
    ASSERT_NE(Bar, nullptr);
    for (const char* Name : {"File1", "Command1", "Help1"}) {
        SCOPED_TRACE(Name);
        auto* Menu = Find<QMenu>(Form1, Name);
        ASSERT_NE(Menu, nullptr);
        Bar->setActiveAction(Menu->menuAction());
        Show(Menu, QStringLiteral("main-window-menu-%1").arg(Name));
        Menu->hide();
        Bar->setActiveAction(nullptr);
    }
}

TEST_F(PseudoLocale, ThePasswordDialogAndItsMismatch)
{
    Trigger("EnterPasswordS1");
    Show(Form4, "password-dialog");
    Type(Form4, "Edit1", "ab");
    Type(Form4, "Edit2", "cd");
    TModalWatch Watch({{"password-mismatch-box", {}}});
    Click(Form4, "BitBtn1");
    Watch.Wait();
}

TEST_F(PseudoLocale, TheOptionsDialogAndTheAboutBox)
{
    // Shown with its widest choice, as a person sees it; the checker measures every choice.
    if (auto* Combo = ComboBox1()) {
        int Widest = 0;
        for (int I = 1; I < Combo->count(); ++I)
            if (Combo->fontMetrics().horizontalAdvance(Combo->itemText(I)) >
                Combo->fontMetrics().horizontalAdvance(Combo->itemText(Widest)))
                Widest = I;
        Combo->setCurrentIndex(Widest);
    }
    Trigger("Options1");
    Show(Form2, "options-dialog");
    Trigger("About1");
    Show(Form5, "about-box");
}

TEST_F(PseudoLocale, TheProgressWindowWhileItRunsAndAsItCancels)
{
    auto* Label = Find<QLabel>(Form6, "Label1");
    auto* Cancel = Find<QPushButton>(Form6, "Button1");
    ASSERT_TRUE(Label && Cancel);
    std::atomic<bool> Looked{false};
    int Step = 0;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        if (!Exposed(*Form6) || Label->text().isEmpty())
            return;
        if (Step == 0) {
            Step = 1;
            Look(*Form6, "progress-window");
            QTest::mouseClick(Cancel, Qt::LeftButton);
        } else if (Step == 1 && !Cancel->isEnabled()) {
            Step = 2;
            Look(*Form6, "progress-window-cancelling");
            Looked = true;
        }
    });
    Poll.start(10);
    bool Cancelled = false;
    try {
        Form6->Run([&](TJobControl& Control) {
            Control.File(2, 3, "quarterly-report-of-the-northern-branch.ods");
            Control.Position(40);
            for (int Waited = 0; !Looked && Waited < 10000; Waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Control.CheckCancel();
        });
    } catch (const EJobCancelled&) {
        Cancelled = true;
    }
    EXPECT_EQ(Step, 2) << "the progress window was not seen in both states";
    EXPECT_TRUE(Cancelled);
}

TEST_F(PseudoLocale, TheMessageAndErrorBoxesAndTheEmptyPasswordQuestion)
{
    {
        TModalWatch Watch({{"message-box", {}}});
        Trigger("Encypt1");  // nothing chosen
        Watch.Wait();
    }
    // An age file for keys, refused with what opens it.
    const std::string Header = "age-encryption.org/v1\n-> X25519 " + std::string(43, 'A') + "\n" +
                               std::string(43, 'A') + "\n--- " + std::string(43, 'A') + "\n";
    Write("keys.age", Header);
    Answer({Path("out")});
    Form1->SelectFile(Path("keys.age"));
    ASSERT_TRUE(WaitUntil([this] { return Answers.empty(); }));
    {
        TModalWatch Watch({{"error-box", {}}});
        Trigger("Dencrypt1");
        Watch.Wait();
    }
    Write("plain.txt");
    Answer({Path("plain.txt.vlq")});
    Form1->SelectFile(Path("plain.txt"));
    ASSERT_TRUE(WaitUntil([this] { return Answers.empty(); }));
    {
        TModalWatch Watch({{"empty-password-question", {}}});
        Trigger("Encypt1");
        Watch.Wait();
    }
}

TEST_F(PseudoLocale, TheReplaceQuestionAndTheRunSummaries)
{
    for (const char* Name : {"a.txt", "a.txt.vlq", "b.txt", "b.txt.vlq"})
        Write(Name);
    std::filesystem::create_directory(PathOf("folder"));
    {
        TModalWatch Watch({{"replace-question",
                            [](QDialog& Box) {
                                if (auto* ForAll = static_cast<QMessageBox&>(Box).checkBox())
                                    ForAll->setChecked(true);
                                if (auto* Skip = ButtonSaying(Box, Tr("TForm1", "Skip")))
                                    Skip->click();
                            }},
                           {"run-summary-box", {}}});
        Form1->RunFiles({Path("a.txt"), Path("b.txt"), Path("folder")}, TRunDirection::Encrypt);
        Watch.Wait();
    }
    // More lines than a box shows: the list that scrolls.
    QStringList Many;
    for (int I = 0; I < LongMessageLines + 2; ++I) {
        const std::string Name = "file-" + std::to_string(I);
        Write(Name);
        Write(Name + ".vlq");
        Many << Path(Name);
    }
    {
        TModalWatch Watch({{"replace-question-for-many",
                            [](QDialog& Box) {
                                static_cast<QMessageBox&>(Box).checkBox()->setChecked(true);
                                ButtonSaying(Box, Tr("TForm1", "Skip"))->click();
                            }},
                           {"long-run-summary-box", {}}});
        Form1->RunFiles(Many, TRunDirection::Encrypt);
        Watch.Wait();
    }
}

TEST_F(PseudoLocale, ThePassphraseAndUpgradeDialogs)
{
    // Age files by their first bytes (their headers are damaged, which only their jobs would find).
    for (const char* Name : {"a.age", "b.age"})
        Write(Name, "age-encryption.org/v1\n-> scrypt\n");
    for (const char* Name : {"c.vlq", "d.vlq"})
        Write(Name);
    {
        TModalWatch Watch({{"passphrase-dialog", {}}, {"passphrase-dialog-closed-box", {}}});
        Form1->RunFiles({Path("a.age"), Path("b.age")}, TRunDirection::Decrypt);
        Watch.Wait();
    }
    // The new passphrases typed apart, so that the dialog says so too.
    auto Mismatched = [this](const QString& Name) {
        return [this, Name](QDialog& Dialog) {
            Type(&Dialog, "NewPassphrase", "one");
            Type(&Dialog, "ConfirmPassphrase", "two");
            Look(Dialog, Name);
        };
    };
    {
        TModalWatch Watch({{"upgrade-dialog-one", Mismatched("upgrade-dialog-one-mismatch")}});
        Form1->UpgradeFiles({Path("c.vlq")});
        Watch.Wait();
    }
    {
        TModalWatch Watch({{"upgrade-dialog", Mismatched("upgrade-dialog-mismatch")}});
        Form1->UpgradeFiles({Path("c.vlq"), Path("d.vlq")});
        Watch.Wait();
    }
}
