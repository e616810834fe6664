/*
 * Two modal dialogs that ask for secrets: one passphrase to open a file, or an old password and a
 * new passphrase for an upgrade. The entries are masked, and a dialog's accept button stays
 * disabled until what was typed can be used. A caller takes the secrets out after the dialog is
 * accepted; taking one empties its entry, so a second call returns an empty string. Whatever is
 * left in the entries is wiped when the dialog is destroyed.
 */
#include "app/AgeDialogs.h"

#include "app/Dialogs.h"
#include "app/Secret.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

QLineEdit* MaskedEntry(QWidget* Parent, const char* Name)
{
    auto* Edit = new QLineEdit(Parent);
    Edit->setObjectName(Name);
    Edit->setEchoMode(QLineEdit::Password);
    // A passphrase has no length limit; QLineEdit's default is 32767.
    Edit->setMaxLength(std::numeric_limits<int>::max());
    return Edit;
}

// What Edit holds, in a buffer of its own; the entry's own buffer and its undo history are wiped.
QString Take(QLineEdit* Edit)
{
    // The copy is made from the characters and their count, which gives it memory of its own; a
    // plain QString copy would share the buffer that is wiped next.
    QString Text = Edit->text();  // the edit's own buffer, shared
    QString Copy(Text.constData(), Text.size());
    WipeBuffer(Text);
    // Emits textChanged when there was text, so the dialog's own handler runs and disables the
    // accept button.
    Edit->setText({});
    return Copy;
}

void Wipe(QLineEdit* Edit)
{
    QString Text = Edit->text();
    WipeBuffer(Text);
    Edit->setText({});
}

// The button comes back through AcceptButton, so the constructor must call this before it enables
// or disables it. Dialog is the box's parent and deletes it.
QDialogButtonBox* Buttons(QDialog* Dialog, const QString& Accept, const char* AcceptName, QPushButton*& AcceptButton)
{
    auto* Box = new QDialogButtonBox(Dialog);
    AcceptButton = Box->addButton(Accept, QDialogButtonBox::AcceptRole);
    AcceptButton->setObjectName(AcceptName);
    // Enter in an entry presses this button, and does nothing while it is disabled.
    AcceptButton->setDefault(true);
    // A free function has no tr() of its own, so the translation context is named here.
    QPushButton* Cancel = Box->addButton(QCoreApplication::translate("AgeDialogs", "Cancel"), QDialogButtonBox::RejectRole);
    Cancel->setObjectName("CancelButton");
    QObject::connect(Box, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(Box, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return Box;
}

void SetUp(QDialog* Dialog, const char* Name)
{
    Dialog->setObjectName(Name);
    Dialog->setWindowTitle(ApplicationTitle());
    // Above the main window, which is always on top.
    Dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    Dialog->setModal(true);
}

}  // namespace

TPassphraseDialog::TPassphraseDialog(const QString& Text, QWidget* Parent) : QDialog(Parent)
{
    SetUp(this, "PassphraseDialog");
    Prompt = new QLabel(Text, this);
    Prompt->setObjectName("Prompt");
    Prompt->setTextFormat(Qt::PlainText);  // file names as they are
    Prompt->setWordWrap(true);
    Passphrase = MaskedEntry(this, "Passphrase");
    Prompt->setBuddy(Passphrase);
    Passphrase->setAccessibleName(tr("Passphrase"));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Prompt);
    Layout->addWidget(Passphrase);
    Layout->addWidget(Buttons(this, tr("OK"), "OkButton", OkButton));
    // An age file's passphrase is never empty: age makes one rather than take none.
    OkButton->setEnabled(false);
    connect(Passphrase, &QLineEdit::textChanged, this, [this] { OkButton->setEnabled(!Passphrase->text().isEmpty()); });
    setMinimumWidth(360);
    Passphrase->setFocus();
}

// Runs before the base class deletes the child widgets, so the entry still exists.
TPassphraseDialog::~TPassphraseDialog() { Wipe(Passphrase); }

QString TPassphraseDialog::TakePassphrase() { return Take(Passphrase); }

// Files only chooses between the singular and plural wording.
TUpgradeDialog::TUpgradeDialog(qsizetype Files, QWidget* Parent) : QDialog(Parent)
{
    SetUp(this, "UpgradeDialog");
    auto* Intro = new QLabel(
        Files == 1 ? tr("The .vlq file is decrypted with its password and sealed into an age file beside it "
                        "(NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back and "
                        "checked before it counts as upgraded.")
                   : tr("Each of the %1 .vlq files is decrypted with its password and sealed into an age file "
                        "beside it (NAME.vlq becomes NAME.age) for the new passphrase. Each new file is read back "
                        "and checked before it counts as upgraded.")
                         .arg(Files),
        this);
    Intro->setObjectName("Intro");
    Intro->setWordWrap(true);
    VlqPassword = MaskedEntry(this, "VlqPassword");
    NewPassphrase = MaskedEntry(this, "NewPassphrase");
    ConfirmPassphrase = MaskedEntry(this, "ConfirmPassphrase");
    auto* Form = new QFormLayout;
    // The letters marked with & differ across the rows, the check box and the button (P, N, O, R,
    // U), so that each shortcut reaches one widget.
    Form->addRow(Files == 1 ? tr("&Password of the .vlq file:") : tr("&Password of the .vlq files:"), VlqPassword);
    Form->addRow(tr("&New passphrase:"), NewPassphrase);
    Form->addRow(tr("C&onfirm new passphrase:"), ConfirmPassphrase);
    // The labels' wording without the shortcut mark and the colon, for screen readers.
    VlqPassword->setAccessibleName(Files == 1 ? tr("Password of the .vlq file") : tr("Password of the .vlq files"));
    NewPassphrase->setAccessibleName(tr("New passphrase"));
    ConfirmPassphrase->setAccessibleName(tr("Confirm new passphrase"));
    Mismatch = new QLabel(tr("The new passphrases do not match."), this);
    Mismatch->setObjectName("Mismatch");
    Mismatch->setVisible(false);
    RemoveOriginalsBox = new QCheckBox(tr("&Remove each .vlq once its .age is verified"), this);
    RemoveOriginalsBox->setObjectName("RemoveOriginals");
    RemoveOriginalsBox->setChecked(false);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(Intro);
    Layout->addLayout(Form);
    Layout->addWidget(Mismatch);
    Layout->addWidget(RemoveOriginalsBox);
    Layout->addWidget(Buttons(this, tr("&Upgrade"), "UpgradeButton", UpgradeButton));
    for (QLineEdit* Edit : {NewPassphrase, ConfirmPassphrase})
        connect(Edit, &QLineEdit::textChanged, this, &TUpgradeDialog::Check);
    // No entry has changed yet, so no signal has set the button; this call disables it from the
    // start.
    Check();
    setMinimumWidth(420);
    VlqPassword->setFocus();
}

TUpgradeDialog::~TUpgradeDialog()
{
    // Wiping the new entries sets off Check, which uses the button and the label; both are still
    // there, as the children are deleted later.
    for (QLineEdit* Edit : {VlqPassword, NewPassphrase, ConfirmPassphrase})
        Wipe(Edit);
}

void TUpgradeDialog::Check()
{
    const QString New = NewPassphrase->text(), Confirm = ConfirmPassphrase->text();
    // An age file for the empty passphrase would be open to anyone.
    UpgradeButton->setEnabled(!New.isEmpty() && New == Confirm);
    // No complaint before the confirmation is begun: with "abc" and nothing the button is merely
    // disabled, with "abc" and "ab" the label shows too.
    Mismatch->setVisible(!Confirm.isEmpty() && New != Confirm);
}

QString TUpgradeDialog::TakeVlqPassword() { return Take(VlqPassword); }

QString TUpgradeDialog::TakeNewPassphrase()
{
    // The confirmation goes first: with the new passphrase emptied before it, Check would find the
    // two different and show the mismatch label.
    Wipe(ConfirmPassphrase);
    return Take(NewPassphrase);
}

bool TUpgradeDialog::RemoveOriginals() const { return RemoveOriginalsBox->isChecked(); }
