#include "app/Unit4.h"

#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/Translations.h"
#include "app/Secret.h"
#include "app/Window.h"

#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int MaxPasswordLength = 4;

QFont SansSerif(int PixelHeight, bool Bold)
{
    QFont Font;
    Font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Sans Serif"});
    Font.setPixelSize(PixelHeight);
    Font.setBold(Bold);
    return Font;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text, QRect Geometry)
{
    auto* Label = new QLabel(Text, Parent);
    Label->setObjectName(Name);
    Label->setGeometry(Geometry);
    Label->setFont(SansSerif(13, true));
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));  // silver
    Label->setPalette(Palette);
    // Sized to its text, as the label sizes itself: this font may be wider than the one the
    // sizes were made with, and a cut "Enter :" would hide its colon.
    const QSize Fits = Label->sizeHint();
    Label->resize(std::max(Geometry.width(), Fits.width()), std::max(Geometry.height(), Fits.height()));
    return Label;
}

QLineEdit* MakeEdit(QWidget* Parent, const char* Name, QRect Geometry)
{
    auto* Edit = new QLineEdit(Parent);
    Edit->setObjectName(Name);
    Edit->setGeometry(Geometry);
    Edit->setMaxLength(MaxPasswordLength);
    Edit->setEchoMode(QLineEdit::Password);
    Edit->setStyleSheet("lineedit-password-character: 42");  // each character shows as "*"
    return Edit;
}

}  // namespace

TForm4::TForm4(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName("TForm4");
    setWindowTitle(tr("Key :"));
    // A dialog border: fixed size, a close box and nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(182, 126);
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));  // gray
    setPalette(Palette);
    setAutoFillBackground(true);

    Label1 = MakeLabel(this, "Label1", tr("Enter :"), QRect(16, 8, 45, 16));
    Edit1 = MakeEdit(this, "Edit1", QRect(15, 24, 150, 21));
    Label2 = MakeLabel(this, "Label2", tr("Confirm :"), QRect(16, 48, 61, 16));
    Edit2 = MakeEdit(this, "Edit2", QRect(15, 64, 150, 21));
    // What a screen reader says of the entries: the labels are too short to tell them apart.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Edit1->setAccessibleName(tr("Password"));
    Edit2->setAccessibleName(tr("Confirm password"));

    BitBtn1 = new QPushButton(tr("Enter"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(40, 96, 65, 25);
    BitBtn1->setIcon(QIcon(ArtworkPicture("enter", QSize(16, 16))));
    BitBtn1->setIconSize(QSize(16, 16));
    // Neither default nor cancel: the Enter and Esc keys do not act on this dialog.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(120, 96, 25, 25);
    SpeedButton1->setText("C");
    SpeedButton1->setFont(SansSerif(13, true));
    SpeedButton1->setAutoRaise(false);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setToolTip(tr("Clear both entries"));
    SpeedButton1->setAccessibleName(tr("Clear both entries"));

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    for (QLineEdit* Edit : {Edit1, Edit2})
        connect(Edit, &QLineEdit::textEdited, this, [this] { FUntouched = false; });

    FitTranslatedTexts(*this);
    CentreOnDesktop(*this);
}

void TForm4::BitBtn1Click()
{
    // The entries are wiped after a password is taken, where they used to keep it: Enter on them
    // untouched keeps the password in effect instead of setting the empty one.
    if (FUntouched) {
        emit PasswordKept();
        close();
        return;
    }
    if (Edit1->text() != Edit2->text()) {
        ShowMessage(tr("Passwod mismatch"));
        return;
    }
    if (Edit1->text().size() > MaxPasswordLength) {
        ShowMessage("");
    } else {
        // A copy of its own: the entries are wiped below, and a receiver may keep it.
        QString Entered(Edit1->text().constData(), Edit1->text().size());
        emit PasswordEntered(Entered);
        // Wiped unless a receiver shares it: that one is then the copy kept.
        if (Entered.isDetached())
            WipeBuffer(Entered);
        WipeEntries();
        FUntouched = true;
        close();
        return;
    }
    WipeEntries();
    close();
}

void TForm4::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // Only a close is a close: the desktop hides the dialog when it or the main window is
    // minimised, and it comes back as it was.
    if (!Event->spontaneous() && !isMinimized())
        emit Closed();
}

void TForm4::SpeedButton1Click()
{
    FUntouched = false;  // C, then Enter, sets the empty password
    WipeEntries();
}

void TForm4::WipeEntries()
{
    for (QLineEdit* Edit : {Edit1, Edit2}) {
        QString Text = Edit->text();  // the edit's own buffer, shared
        WipeBuffer(Text);
        // Also forgets the undo history, which holds what was typed.
        Edit->setText({});
    }
}
