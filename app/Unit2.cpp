#include "app/Unit2.h"

#include "app/Dialogs.h"
#include "app/Translations.h"
#include "app/Window.h"
#include "desktop/RegIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

QCheckBox* MakeCheckBox(QWidget* Parent, const char* Name, const QString& Caption, QRect Geometry)
{
    auto* Box = new QCheckBox(Caption, Parent);
    Box->setObjectName(Name);
    Box->setGeometry(Geometry);
    return Box;
}

}  // namespace

TForm2::TForm2(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName("TForm2");
    setWindowTitle(tr("Options"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(157, 142);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The form font's family, a pixel smaller than the main window's: DejaVu Sans is wide, and
    // "Compress/Decompress" must fit its 137 pixels.
    QFont Font;
    Font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Sans Serif"});
    Font.setPixelSize(10);
    setFont(Font);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({tr("IDEA Encryption"), tr("Blowfish Encryption"), tr("RC5 Encryption"), tr("RC6 Encryption")});
    ComboBox1->setCurrentIndex(-1);  // nothing chosen until the settings are loaded
    ComboBox1->setGeometry(15, 24, 130, 21);

    CheckBox1 = MakeCheckBox(this, "CheckBox1", tr("Compress/Decompress"), QRect(15, 56, 137, 17));
    CheckBox2 = MakeCheckBox(this, "CheckBox2", tr("EXTRA Encryption"), QRect(15, 80, 129, 17));

    Button1 = new QPushButton(tr("Save As Default"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(32, 112, 97, 20);

    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, Button1);
    setTabOrder(Button1, ComboBox1);
    CheckBox1->setFocus();  // the first in the tab order has the focus when the dialog shows

    // toggled, not clicked: Load's changes count too.
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { Guarded([this] { CheckBox2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });

    FitTranslatedTexts(*this);
    CentreOnDesktop(*this);
}

void TForm2::Load()
{
    // A view for this one load: a view that has written (it creates the key) holds the store's
    // lock until it goes.
    const TRegIniFile Settings(SettingsKey);
    try {
        Settings.CheckRead();
    } catch (...) {
        // A store that cannot be read shows the defaults; the error still reaches the user.
        ComboBox1->setCurrentIndex(0);
        CheckBox2->setChecked(false);  // first: unchecking it checks the other
        CheckBox1->setChecked(false);
        throw;
    }
    ComboBox1->setCurrentIndex(Settings.ReadInteger(SettingsSection, "Encryption", 0));  // out of range: none
    CheckBox1->setChecked(Settings.ReadBool(SettingsSection, "Compress", false));
    CheckBox2->setChecked(Settings.ReadBool(SettingsSection, "All", false));
}

void TForm2::Button1Click()
{
    // One view for the whole save, so another copy's save never lands between its values.
    TRegIniFile Settings(SettingsKey);
    Settings.WriteInteger(SettingsSection, "Encryption", ComboBox1->currentIndex());
    Settings.WriteBool(SettingsSection, "Compress", CheckBox1->isChecked());
    Settings.WriteBool(SettingsSection, "All", CheckBox2->isChecked());
    hide();
    // Saved over a file that could not be read: the user learns where it was kept.
    if (!Settings.AsideNotice().empty())
        ShowErrorBox(QString::fromStdString(Settings.AsideNotice()));
}

void TForm2::CheckBox2Click()
{
    if (!CheckBox1->isChecked())
        CheckBox1->setChecked(true);
}
