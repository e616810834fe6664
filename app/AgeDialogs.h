// The dialogs of age files: the passphrase that opens one, and what an upgrade from .vlq needs.
// Both are modal, run through ExecuteDialog; what was typed is wiped when they go.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One masked entry, of any length: the passphrase of the age files named in the prompt.
class TPassphraseDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPassphraseDialog(const QString& Prompt, QWidget* Parent = nullptr);
    ~TPassphraseDialog() override;

    // The passphrase in a buffer of its own, for the caller to wipe; the entry is wiped.
    QString TakePassphrase();

private:
    QLabel* Prompt;
    QLineEdit* Passphrase;
    QPushButton* OkButton;
};

// An upgrade's settings: the password of the .vlq files, the new passphrase typed twice, and
// whether each .vlq goes once its age file was checked (off unless ticked).
class TUpgradeDialog : public QDialog {
    Q_OBJECT

public:
    // Files: how many .vlq files are to be upgraded.
    explicit TUpgradeDialog(qsizetype Files, QWidget* Parent = nullptr);
    ~TUpgradeDialog() override;

    // Each in a buffer of its own, for the caller to wipe; the entry is wiped.
    QString TakeVlqPassword();
    QString TakeNewPassphrase();
    bool RemoveOriginals() const;

private:
    void Check();

    QLineEdit* VlqPassword;
    QLineEdit* NewPassphrase;
    QLineEdit* ConfirmPassphrase;
    QLabel* Mismatch;
    QCheckBox* RemoveOriginalsBox;
    QPushButton* UpgradeButton;
};
