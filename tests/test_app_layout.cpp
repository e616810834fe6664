// Every window's caption, client size, border, stacking and position, and every control's place.
#include "tests/AppTest.h"

#include "app/Unit3.h"
#include "app/korUrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>

namespace {

// One window's expected look. Client leaves out the main window's menu bar, and CloseBox stands
// for two flags at once, the close button and the system menu. A maximise button has no column
// because the test refuses it on each window.
struct TWindowRow {
    const char* Name;
    const char* Caption;
    QSize Client;
    bool OnTop;
    bool CloseBox;
    bool Minimise;
    bool Frameless;
};

// Name is matched against the widget's objectName, so the order of rows is free. A window put into
// Layout::All without a row here gets its visibility checked but not its size, flags or position.
const TWindowRow Windows[] = {
    {"TForm1", "Veltrane ver 1.0", {507, 203}, true, true, true, false},
    {"TForm2", "Options", {157, 142}, false, true, false, false},
    {"TForm3", "", {207, 159}, false, false, false, true},
    {"TForm4", "Key :", {182, 126}, false, true, false, false},
    {"TForm5", "About Box", {211, 161}, true, true, false, false},
    // Taller than the bar alone: the Cancel button below it.
    {"TForm6", "Processing ...", {279, 82}, true, false, false, false},
};

// Geometry is relative to the control's parent widget. Text has two special values: nullptr leaves
// the text unchecked, while "" demands that it be empty. For a label, a non-null Text also relaxes
// the size check to a minimum.
struct TControlRow {
    const char* Window;
    const char* Name;
    QRect Geometry;
    const char* Text;
};

// Button3 and Button5 of TForm1 start at y 216, below the client height of 203, so they lie
// outside the visible area as well as being hidden.
const TControlRow Controls[] = {
    {"TForm1", "Image1", {3, 0, 500, 200}, nullptr},
    {"TForm1", "SpeedButton1", {16, 8, 122, 50}, nullptr},
    {"TForm1", "SpeedButton4", {368, 8, 122, 50}, nullptr},
    {"TForm1", "SpeedButton2", {72, 72, 122, 50}, nullptr},
    {"TForm1", "SpeedButton3", {312, 72, 122, 50}, nullptr},
    {"TForm1", "SpeedButton6", {128, 136, 122, 50}, nullptr},
    {"TForm1", "SpeedButton5", {272, 136, 122, 50}, nullptr},
    {"TForm1", "SpeedButton8", {16, 160, 35, 35}, nullptr},
    {"TForm1", "SpeedButton7", {456, 155, 35, 38}, nullptr},
    {"TForm1", "Button3", {56, 216, 75, 25}, "Enc"},
    {"TForm1", "Button5", {144, 216, 75, 25}, "Dec"},
    {"TForm4", "Label1", {16, 8, 45, 16}, "Enter :"},
    {"TForm4", "Edit1", {15, 24, 150, 21}, ""},
    {"TForm4", "Label2", {16, 48, 61, 16}, "Confirm :"},
    {"TForm4", "Edit2", {15, 64, 150, 21}, ""},
    {"TForm4", "BitBtn1", {40, 96, 65, 25}, "Enter"},
    {"TForm4", "SpeedButton1", {120, 96, 25, 25}, "C"},
    {"TForm6", "ProgressBar1", {5, 20, 265, 10}, nullptr},
    {"TForm6", "Label1", {5, 2, 265, 16}, ""},
    {"TForm6", "Button1", {102, 46, 75, 25}, "Cancel"},
    {"TForm2", "ComboBox1", {15, 24, 130, 21}, nullptr},
    {"TForm2", "CheckBox1", {15, 56, 137, 17}, "Compress/Decompress"},
    {"TForm2", "CheckBox2", {15, 80, 129, 17}, "EXTRA Encryption"},
    {"TForm2", "Button1", {32, 112, 97, 20}, "Save As Default"},
    {"TForm3", "Image1", {4, 4, 200, 150}, nullptr},
    {"TForm5", "Image1", {5, 5, 200, 150}, nullptr},
    {"TForm5", "SpeedButton1", {8, 91, 193, 22}, ""},
};

// Check boxes, push buttons and tool buttons are covered by the QAbstractButton cast. Another kind
// of widget gives a null QString, which compares equal to "", so a row for such a control should
// carry nullptr to avoid a comparison that proves nothing.
QString TextOf(QWidget* Control)
{
    if (auto* Label = qobject_cast<QLabel*>(Control))
        return Label->text();
    if (auto* Edit = qobject_cast<QLineEdit*>(Control))
        return Edit->text();
    if (auto* Button = qobject_cast<QAbstractButton*>(Control))
        return Button->text();
    return {};
}

}  // namespace

// Adds a splash window to the application's forms and gathers the six windows in one list, so that
// tests can look them up by object name or loop over them.
class Layout : public AppTest {
protected:
    // The base runs first because the lines after it use Forms, Form1, Form4 and Form6. The splash
    // takes the options window by reference, so that window has to exist before it.
    void SetUp() override
    {
        AppTest::SetUp();
        Splash = std::make_unique<TForm3>(*Forms->Form2);
        All = {Form1, Forms->Form2.get(), Splash.get(), Form4, Forms->Form5.get(), Form6};
    }
    // Looks a window up by object name. An unknown name records a non-fatal failure and gives
    // nullptr, so a caller that goes on to use the pointer has to check it first.
    QWidget* Window(const char* Name)
    {
        for (QWidget* W : All)
            if (W->objectName() == Name)
                return W;
        ADD_FAILURE() << "no window " << Name;
        return nullptr;
    }
    // Owned by the fixture, unlike the windows reached through Forms; All holds plain pointers and
    // owns none of them.
    std::unique_ptr<TForm3> Splash;
    std::vector<QWidget*> All;
};

TEST_F(Layout, WindowsHaveTheirCaptionsSizesBordersAndPlaces)
{
    // The whole screen is taken, not availableGeometry(), so a desktop panel does not shift the
    // expected centre.
    const QRect Desktop = QGuiApplication::primaryScreen()->geometry();
    for (const TWindowRow& Row : Windows) {
        SCOPED_TRACE(Row.Name);
        QWidget* W = Window(Row.Name);
        ASSERT_NE(W, nullptr);
        EXPECT_EQ(W->windowTitle(), Row.Caption);
        // The client area: below the menu bar for the main window.
        QWidget* Client = W == Form1 ? Form1->centralWidget() : W;
        EXPECT_EQ(Client->size(), Row.Client);
        if (W == Form1) {
            // QRect::bottom() is top + height - 1, hence the + 1: a menu bar 22 high at the top
            // ends at 21, and the client area has to start at 22. The full window is then 203 + 22
            // = 225 high.
            EXPECT_EQ(Client->geometry().top(), Form1->menuBar()->geometry().bottom() + 1);
            EXPECT_EQ(W->size(), QSize(507, 203 + Form1->menuBar()->height()));
        }
        // A fixed border: the size cannot change.
        EXPECT_EQ(W->minimumSize(), W->size());
        EXPECT_EQ(W->maximumSize(), W->size());

        const Qt::WindowFlags Flags = W->windowFlags();
        EXPECT_EQ(Flags.testFlag(Qt::WindowStaysOnTopHint), Row.OnTop);
        EXPECT_EQ(Flags.testFlag(Qt::FramelessWindowHint), Row.Frameless);
        EXPECT_EQ(Flags.testFlag(Qt::WindowCloseButtonHint), Row.CloseBox);
        EXPECT_EQ(Flags.testFlag(Qt::WindowSystemMenuHint), Row.CloseBox);
        EXPECT_EQ(Flags.testFlag(Qt::WindowMinimizeButtonHint), Row.Minimise);
        EXPECT_FALSE(Flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Without CustomizeWindowHint Qt may add its default title bar buttons, and the flags
        // checked above would not settle what is drawn. A frameless window has no title bar, so it
        // is exempt.
        if (!Row.Frameless) {
            EXPECT_TRUE(Flags.testFlag(Qt::CustomizeWindowHint)) << "the border icons are chosen, not defaulted";
        }

        // Centred on the desktop, up to the frame drawn around a shown window.
        const QMargins Frame(W->geometry().left() - W->frameGeometry().left(),
                             W->geometry().top() - W->frameGeometry().top(),
                             W->frameGeometry().right() - W->geometry().right(),
                             W->frameGeometry().bottom() - W->geometry().bottom());
        // One pixel allows for integer rounding of the centre; the larger frame side allows for
        // centring either the framed or the bare window. With a frame of 4 at the left and right,
        // 24 at the top and 4 at the bottom, the tolerance is 5 across and 25 down. Where no frame
        // is reported it is 1.
        EXPECT_NEAR(W->geometry().center().x(), Desktop.center().x(), 1 + std::max(Frame.left(), Frame.right()));
        EXPECT_NEAR(W->geometry().center().y(), Desktop.center().y(), 1 + std::max(Frame.top(), Frame.bottom()));
    }
}

TEST_F(Layout, OnlyTheMainWindowIsShownAfterStartUpAndItsFontIsTheFormFont)
{
    for (QWidget* W : All)
        EXPECT_EQ(W->isVisible(), W == Form1) << W->objectName().toStdString();
    // families() returns what was asked for, not the font the system substitutes, so this holds on
    // a machine without that font. value(0) gives an empty string for an empty list instead of
    // reading out of range.
    EXPECT_EQ(Form1->font().families().value(0), "MS Sans Serif");
    EXPECT_EQ(Form1->font().pixelSize(), 11);
}

TEST_F(Layout, ControlsSitWhereTheyBelong)
{
    for (const TControlRow& Row : Controls) {
        SCOPED_TRACE(Row.Name);
        QWidget* Control = Find(Window(Row.Window), Row.Name);
        ASSERT_NE(Control, nullptr);
        // Both conditions matter: Image1 is a QLabel too, but it shows a picture and has a null
        // Text, so its geometry has to match exactly.
        if (qobject_cast<QLabel*>(Control) && Row.Text) {
            // A label sizes itself to its text, at least as large as listed.
            EXPECT_EQ(Control->pos(), Row.Geometry.topLeft());
            EXPECT_GE(Control->width(), Row.Geometry.width());
            EXPECT_GE(Control->height(), Row.Geometry.height());
            // The listed width alone is not enough when the font is wider. Label1 of TForm4 is
            // listed as 45 wide; if its text needs 52, a width of 45 passes the check against the
            // row but fails here.
            EXPECT_GE(Control->width(), Control->sizeHint().width()) << "the whole text shows";
        } else {
            EXPECT_EQ(Control->geometry(), Row.Geometry);
        }
        if (Row.Text) {
            EXPECT_EQ(TextOf(Control), Row.Text);
        }
    }
    // isHidden() asks whether the control itself is hidden, whatever the state of its parent, so
    // the result does not depend on the main window being shown.
    EXPECT_TRUE(Find(Form1, "Button3")->isHidden());
    EXPECT_TRUE(Find(Form1, "Button5")->isHidden());
}

TEST_F(Layout, PictureButtonsShowArtworkAndSayWhatTheyDo)
{
    // toImage() keeps the device pixel ratio, and the size is compared after dividing by it: at
    // ratio 2 an image of 1000 x 400 counts as 500 x 200.
    const QImage Background = Find<QLabel>(Form1, "Image1")->pixmap().toImage();
    EXPECT_EQ(Background.deviceIndependentSize().toSize(), QSize(500, 200));
    EXPECT_EQ(Background.pixelColor(250, 190).alpha(), 255) << "the background covers the image";

    for (const char* Name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5",
                             "SpeedButton6", "SpeedButton7", "SpeedButton8"}) {
        SCOPED_TRACE(Name);
        auto* Button = Find<TSpeedButton>(Form1, Name);
        ASSERT_NE(Button, nullptr);
        // With no caption, the tool tip and the accessible name are what tells a user, or a screen
        // reader, what the button does.
        EXPECT_TRUE(Button->text().isEmpty()) << "no caption";
        EXPECT_FALSE(Button->toolTip().isEmpty());
        // Encrypt and Decrypt describe the selection; the others say all in their name.
        const QString Named = Name;
        if (Named == "SpeedButton2" || Named == "SpeedButton3") {
            EXPECT_EQ(Button->accessibleName(), Named == "SpeedButton2" ? "Encrypt" : "Decrypt");
            EXPECT_EQ(Button->accessibleDescription(), Button->toolTip());
        } else {
            EXPECT_EQ(Button->accessibleName(), Button->toolTip());
        }
        EXPECT_EQ(Button->focusPolicy(), Qt::NoFocus);
        const QImage Picture = Button->Picture().toImage();
        // Fatal, because the pixel read below needs a real image; a null picture would have size
        // zero and no middle pixel.
        ASSERT_EQ(Picture.deviceIndependentSize().toSize(), Button->size());
        // pixelColor() takes the image's own pixels, so the middle comes from the image and not
        // from the button: a 122 x 50 button at ratio 2 has a 244 x 100 picture with its middle at
        // (122, 50).
        const QPoint Middle(Picture.width() / 2, Picture.height() / 2);
        EXPECT_GT(Picture.pixelColor(Middle).alpha(), 0) << "the picture was drawn";
    }
    // The picture of "Enter".
    EXPECT_FALSE(Find<QPushButton>(Form4, "BitBtn1")->icon().isNull());
}

TEST_F(Layout, MenuHoldsItsItemsInOrder)
{
    // The menu is flattened into one list: a top title, then its items as "text = object name",
    // with "-" for a separator. Comparing whole lists catches a missing, extra or moved item in
    // one check. Each top-level action must own a menu, since its actions are read without a test
    // for null.
    auto* Menu = Find<QMenuBar>(Form1, "MainMenu1");
    ASSERT_NE(Menu, nullptr);
    QStringList Seen;
    for (QAction* Top : Menu->actions()) {
        Seen << Top->text();
        for (QAction* Item : Top->menu()->actions())
            Seen << (Item->isSeparator() ? QString("-") : Item->text() + " = " + Item->objectName());
    }
    // Texts and object names are compared letter for letter, with their & shortcuts, double spaces
    // and spellings such as Encypt1, so renaming an action means changing this list too.
    const QStringList Expected = {
        "&File",
        "S&elect  Encryption File... = Open1",
        "S&elect  Decryption File... = SelectDencryptionFile1",
        "-",
        "E&xit = Exit1",
        "&Command",
        "&Enter Password... = EnterPasswordS1",
        "-",
        "E&ncrypt = Encypt1",
        "-",
        "De&crypt = Dencrypt1",
        "-",
        "&Options... = Options1",
        "&Help",
        "&About... = About1",
    };
    EXPECT_EQ(Seen, Expected);
}

TEST_F(Layout, PasswordDialogLooksAsItShould)
{
    EXPECT_EQ(Form4->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(Form4->autoFillBackground());
    for (const char* Name : {"Label1", "Label2"}) {
        auto* Label = Find<QLabel>(Form4, Name);
        ASSERT_NE(Label, nullptr);
        EXPECT_EQ(Label->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0)) << Name;
        EXPECT_TRUE(Label->font().bold()) << Name;
        EXPECT_EQ(Label->font().pixelSize(), 13) << Name;
    }
    for (const char* Name : {"Edit1", "Edit2"}) {
        auto* Edit = Find<QLineEdit>(Form4, Name);
        ASSERT_NE(Edit, nullptr);
        // The limit of 4 counts characters; the two-letter sample below stays under it, so the
        // number of stars shows the masking and not the cut-off.
        EXPECT_EQ(Edit->maxLength(), 4) << Name;
        Edit->setText("ab");
        // displayText() is what the field draws, whereas text() would still give "ab". It also
        // pins the mask character to a star, where Qt's password mode would use the style's own.
        EXPECT_EQ(Edit->displayText(), "**") << Name;
    }
    auto* Clear = Find<QToolButton>(Form4, "SpeedButton1");
    ASSERT_NE(Clear, nullptr);
    EXPECT_FALSE(Clear->autoRaise()) << "raised, not flat";
    EXPECT_EQ(Clear->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(Clear->font().bold());
    EXPECT_EQ(Clear->font().pixelSize(), 13);
    auto* Enter = Find<QPushButton>(Form4, "BitBtn1");
    // Both flags count: in a Qt dialog an auto-default button can be pressed by the Enter key
    // while another control has the focus.
    EXPECT_FALSE(Enter->isDefault());
    EXPECT_FALSE(Enter->autoDefault());
}

TEST_F(Layout, OptionsDialogOffersFourCiphersAndTwoSwitchesNoneChosen)
{
    auto* List = Find<QComboBox>(Forms->Form2.get(), "ComboBox1");
    ASSERT_NE(List, nullptr);
    QStringList Items;
    for (int I = 0; I < List->count(); ++I)
        Items << List->itemText(I);
    EXPECT_EQ(Items, (QStringList{"IDEA Encryption", "Blowfish Encryption", "RC5 Encryption", "RC6 Encryption"}));
    EXPECT_FALSE(List->isEditable()) << "a choice from the list only";
    // Qt makes the first item current when items are added to an empty combo box, so the index has
    // to be put back to -1 after filling the list.
    EXPECT_EQ(List->currentIndex(), -1);
    for (const char* Name : {"CheckBox1", "CheckBox2"}) {
        auto* Box = Find<QCheckBox>(Forms->Form2.get(), Name);
        ASSERT_NE(Box, nullptr);
        EXPECT_FALSE(Box->isChecked()) << Name;
        // The style is asked how much room is left for the caption beside the tick box, since the
        // control's full width would overstate it. If the box and its gap take 20 of CheckBox1's
        // 137 pixels, the caption must fit in 117.
        QStyleOptionButton Option;
        Option.initFrom(Box);
        Option.text = Box->text();
        const QRect Caption = Box->style()->subElementRect(QStyle::SE_CheckBoxContents, &Option, Box);
        EXPECT_GE(Caption.width(), Box->fontMetrics().horizontalAdvance(Box->text())) << Name << ": the whole caption shows";
    }
    auto* Save = Find<QPushButton>(Forms->Form2.get(), "Button1");
    EXPECT_GE(Save->width(), Save->sizeHint().width()) << "the whole caption shows";
    EXPECT_FALSE(Save->isDefault());
}

TEST_F(Layout, SplashAndAboutBoxShowTheirArtworkAndTheLinkSaysWhereItGoes)
{
    // The casts give both pointers one type, which the braced list needs in order to be deduced.
    for (QWidget* W : {static_cast<QWidget*>(Splash.get()), static_cast<QWidget*>(Forms->Form5.get())}) {
        SCOPED_TRACE(W->objectName().toStdString());
        const QImage Picture = Find<QLabel>(W, "Image1")->pixmap().toImage();
        ASSERT_EQ(Picture.deviceIndependentSize().toSize(), QSize(200, 150));
        // Two near opposite corners and the centre. The points are in logical units and are scaled
        // to image pixels: at ratio 2, (198, 148) becomes (396, 296), still inside 400 x 300.
        for (QPoint At : {QPoint(1, 1), QPoint(198, 148), QPoint(100, 75)})
            EXPECT_EQ(Picture.pixelColor(At * Picture.devicePixelRatio()).alpha(), 255) << "covered at " << At.x();
    }
    auto* Timer = Splash->findChild<QTimer*>("Timer1");
    ASSERT_NE(Timer, nullptr);
    EXPECT_EQ(Timer->interval(), 3000);
    // The splash is not shown in this test, so the timer has to be started by its constructor and
    // not by a show event.
    EXPECT_TRUE(Timer->isActive()) << "running from creation";

    auto* Link = Find<TSpeedButton>(Forms->Form5.get(), "SpeedButton1");
    ASSERT_NE(Link, nullptr);
    EXPECT_TRUE(Link->text().isEmpty());
    // The link button lies over the About picture and draws no image of its own, so the tool tip
    // and cursor checked below are what marks it as a link.
    EXPECT_TRUE(Link->Picture().isNull()) << "the strip is in the artwork";
    const QString Page = MakerPageUrl(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(Link->toolTip().contains(Page)) << Link->toolTip().toStdString();
    EXPECT_EQ(Link->accessibleName(), Link->toolTip());
    EXPECT_EQ(Link->cursor().shape(), Qt::PointingHandCursor);
    auto* Url = Forms->Form5->findChild<TkorUrl*>("korUrl1");
    ASSERT_NE(Url, nullptr);
    EXPECT_EQ(Url->Url, Page.toStdString());
    EXPECT_EQ(Url->UrlShowCommand, ssShowDefault);
}

// The jobs' tests compare this bar's value with points such as 45 and 80, which are percentages
// only while the range is 0 to 100.
TEST_F(Layout, ProgressBarRunsSmoothlyFromZeroToHundred)
{
    auto* Bar = Find<QProgressBar>(Form6, "ProgressBar1");
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Bar->minimum(), 0);
    EXPECT_EQ(Bar->maximum(), 100);
    EXPECT_FALSE(Bar->isTextVisible());
}

TEST_F(Layout, FileDialogsAreSetUpForTheirFiles)
{
    struct TRow {
        const char* Name;
        QFileDialog::AcceptMode Mode;
        const char* DefaultExt;
        const char* Shown;    // the first filter as the dialog shows it, the one in effect
        const char* Pattern;  // what it lets through
        const char* Also;     // a second filter to choose, or none
    };
    const TRow Rows[] = {
        {"OpenDialog1", QFileDialog::AcceptOpen, "", "All Files ( *.* )", "*", nullptr},
        {"SaveDialog1", QFileDialog::AcceptSave, "vlq", "Encrypted File ( *.vlq )", "*.vlq", nullptr},
        // Age files are decrypted too.
        {"OpenDialog2", QFileDialog::AcceptOpen, "vlq", "Encrypted File ( *.vlq )", "*.vlq", "Age File ( *.age )"},
        {"SaveDialog2", QFileDialog::AcceptSave, "", "All Files ( *.* )", "*", nullptr},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        auto* Dialog = Find<QFileDialog>(Form1, Row.Name);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->acceptMode(), Row.Mode);
        EXPECT_EQ(Dialog->fileMode(), QFileDialog::AnyFile) << "a name that does not exist is taken too";
        EXPECT_EQ(Dialog->defaultSuffix(), Row.DefaultExt);
        // The option has to be set on the two save dialogs and clear on the two open ones, so Qt's
        // own overwrite question does not appear when saving.
        EXPECT_EQ(Dialog->testOption(QFileDialog::DontConfirmOverwrite), Row.Mode == QFileDialog::AcceptSave);
        const int Filters = Row.Also ? 2 : 1;
        // Fatal, because the filters and combo box entries are indexed below.
        ASSERT_EQ(Dialog->nameFilters().size(), Filters);
        // A description may hold brackets of its own, with spaces inside them, so the match is
        // made at the end: "Encrypted File ( *.vlq ) (*.vlq)" ends with "(*.vlq)", the part Qt
        // filters by.
        EXPECT_TRUE(Dialog->nameFilters()[0].endsWith(QStringLiteral("(%1)").arg(Row.Pattern)))
            << Dialog->nameFilters()[0].toStdString();
        // fileTypeCombo is the object name Qt gives the filter box in its own widget-based dialog;
        // a native system dialog has no such child, and the lookup would give nullptr.
        auto* Shown = Dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(Shown, nullptr);
        ASSERT_EQ(Shown->count(), Filters);
        EXPECT_EQ(Shown->itemText(0), Row.Shown);
        EXPECT_EQ(Shown->currentIndex(), 0);
        if (Row.Also) {
            EXPECT_EQ(Shown->itemText(1), Row.Also);
        }
    }
}

// The input alternates description and pattern, split by |, with ; between patterns. Qt wants one
// string per filter with the patterns in brackets and spaces between them, so "Text|*.txt;*.log"
// becomes "Text (*.txt *.log)". The pattern *.* becomes *, because as a plain wildcard it would
// miss names without a dot, such as README.
TEST(NameFilters, TurnDescriptionPatternPairsIntoQtFilters)
{
    EXPECT_EQ(NameFilters("All Files ( *.* )|*.*"), QStringList{"All Files ( *.* ) (*)"});
    EXPECT_EQ(NameFilters("Encrypted File ( *.vlq )|*.vlq"), QStringList{"Encrypted File ( *.vlq ) (*.vlq)"});
    // The extra parentheses round the list keep the preprocessor from splitting the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(NameFilters("Text|*.txt;*.log|Any|*.*"), (QStringList{"Text (*.txt *.log)", "Any (*)"}));
}
