// TForm1, the main window: picks the file pair for each direction, holds the password and runs
// the two file jobs.
#pragma once

#include "app/CommandLine.h"
#include "app/FileRun.h"

#include <QMainWindow>
#include <QString>

#include <vector>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class TForm2;
class TForm4;
class TForm5;
class TForm6;
class TSpeedButton;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // The windows its commands open; start-up hands them over once they exist.
    void SetForms(TForm2* Form2, TForm4* Form4, TForm5* Form5, TForm6* Form6);

    // A file given on the command line or dropped on the window, selected as the first dialog of
    // a direction would select it: a ".vlq" file to decrypt, any other to encrypt. The save
    // dialog of that direction then asks for the target, once the event loop is back.
    void SelectFile(const QString& Path);

    // Files from the desktop (several selected in a file manager, or one with a direction):
    // once the event loop is back, asks what to do with existing targets, asks for the password
    // unless one was entered, then writes each beside its source and says what became of each.
    void RunFiles(const QStringList& Files, TRunDirection Direction);

    // .vlq files from the desktop to upgrade: once the event loop is back, asks what to do with
    // existing age files, then the .vlq password and the new passphrase, and makes NAME.age beside
    // each NAME.vlq, each read back and checked before it counts as upgraded.
    void UpgradeFiles(const QStringList& Files);

public slots:
    // The password dialog's entry; the jobs take it as their key from now on. The one copy kept,
    // in a buffer of its own, wiped when it is replaced and when the window goes.
    void SetPassword(const QString& NewPassword);
    // The password dialog kept the password in effect (Enter on its untouched entries).
    void PasswordKept();
    // The password dialog went away; a run waiting for its password is then dropped.
    void PasswordDialogClosed();

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private slots:
    // The picture buttons, each running the command of the menu item it stands for.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();

    void Open1Click();
    void SelectDencryptionFile1Click();
    void Exit1Click();
    void EnterPasswordS1Click();
    void Encypt1Click();
    void Dencrypt1Click();
    void Options1Click();
    void About1Click();

    // The jobs.
    void Button3Click();
    void Button5Click();

private:
    void FormCreate();
    void SelectFileNow(const QString& Path);
    void SelectEncryption(const QString& Source);
    void SelectDecryption(const QString& Source);
    // The Encrypt and Decrypt buttons say what they would do, or what is still missing.
    void ShowSelection();
    // Before a job with the empty password that no one chose: whether to go on.
    bool EmptyPasswordAccepted(bool Encrypt);
    void PlanFiles(const QStringList& Files, TRunDirection Direction);
    void PlanUpgrade(const QStringList& Files);
    // Asks about each existing target of Plan: replace it or skip it.
    void AskReplacements(TRunPlan& Plan);
    void StartRun();
    // The selected age file, decrypted with the passphrase asked for it; one for age keys is refused.
    void DecryptAgeFile(bool ForKeys);

    // Runs a command of the menu or a picture button, unless a job is under way.
    void Command(void (TForm1::*Handler)());
    TSpeedButton* AddSpeedButton(const char* Name, QRect Geometry, const char* Picture, const QString& Says,
                                 void (TForm1::*Handler)());
    QAction* AddItem(QMenu* Menu, const char* Name, const QString& Caption, void (TForm1::*Handler)());

    // The file pair of each direction, kept for the whole run; the marks only ever become true.
    QString EncSourceFile;
    QString EncTargetFile;
    QString DecSourceFile;
    QString DecTargetFile;
    bool EncFilesChosen = false;
    bool DecFilesChosen = false;
    // Set by the password dialog; empty at start. Kept between jobs, so it is typed only once.
    QString Password;
    // Whether the password dialog has given a password (possibly empty) since the start.
    bool PasswordGiven = false;
    // A run of files waiting for its password.
    TRunPlan PendingRun;
    bool RunWaiting = false;
    // Age files among its sources: their passphrase is asked before it starts.
    int PendingAgeFiles = 0;
    QString PendingAgeName;  // the one age file's name, when there is one
    // A job is under way: nothing else starts.
    bool Busy = false;

    TForm2* FForm2 = nullptr;
    TForm4* FForm4 = nullptr;
    TForm5* FForm5 = nullptr;
    TForm6* FForm6 = nullptr;

    QMenuBar* MainMenu1;
    QAction* Open1;
    QAction* SelectDencryptionFile1;
    QAction* Exit1;
    QAction* EnterPasswordS1;
    QAction* Encypt1;
    QAction* Dencrypt1;
    QAction* Options1;
    QAction* About1;

    QLabel* Image1;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton6;
    TSpeedButton* SpeedButton7;
    TSpeedButton* SpeedButton8;
    QPushButton* Button3;
    QPushButton* Button5;

    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1;
    QFileDialog* OpenDialog2;
    QFileDialog* SaveDialog2;
};

// Turns a filter written as "Description|pattern|..." into Qt's name filters. "*.*" becomes "*":
// on Linux, "*.*" would hide every file name without a dot.
QStringList NameFilters(const QString& Filter);
