// TForm2, the options dialog: a cipher name and two switches, saved as defaults in the registry
// and loaded back at start-up. Nothing else reads them; the jobs always use RC5.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT

public:
    explicit TForm2(QWidget* Parent = nullptr);

    // Puts the stored settings into the controls (the splash screen runs it).
    void Load();

private:
    // "Save As Default": stores the three settings, then hides the dialog.
    void Button1Click();
    // Runs on every change of CheckBox2, by the user or by Load.
    void CheckBox2Click();

    QComboBox* ComboBox1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QPushButton* Button1;
};

// Where the settings live: HKEY_CURRENT_USER\<SettingsKey>\<SettingsSection>.
inline constexpr const char* SettingsKey = "Software\\Veltrane";
inline constexpr const char* SettingsSection = "Options";
