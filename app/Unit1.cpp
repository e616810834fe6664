#include "app/Unit1.h"

#include "app/AgeDialogs.h"
#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/Secret.h"
#include "app/SpeedButton.h"
#include "app/Unit2.h"
#include "app/Unit4.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "app/Window.h"
#include "app/FileRun.h"
#include "jobs/FileJobs.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStringEncoder>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr const char* MustSelectFirst = QT_TRANSLATE_NOOP("TForm1", "You must select file first !!");
constexpr const char* AllFiles = QT_TRANSLATE_NOOP("TForm1", "All Files ( *.* )|*.*");
constexpr const char* EncryptedFiles = QT_TRANSLATE_NOOP("TForm1", "Encrypted File ( *.vlq )|*.vlq");
constexpr const char* EncryptedOrAgeFiles =
    QT_TRANSLATE_NOOP("TForm1", "Encrypted File ( *.vlq )|*.vlq|Age File ( *.age )|*.age");
// The jobs' own words (jobs/FileJobs.h), as the window shows them.
[[maybe_unused]] constexpr const char* FinishedTexts[] = {QT_TRANSLATE_NOOP("TForm1", "Encryption Finished"),
                                                          QT_TRANSLATE_NOOP("TForm1", "Decryption Finished")};

// A file dialog's model watches the folder it shows, and on each change there the window thread
// looks into the folder's files; a dialog kept for later must not do so while it is hidden.
class TWatchWhileShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* Dialog = qobject_cast<QFileDialog*>(Watched);
        auto* Model = Dialog ? Dialog->findChild<QFileSystemModel*>() : nullptr;
        if (!Model)
            return false;
        if (Event->type() == QEvent::Hide) {
            Model->setOption(QFileSystemModel::DontWatchForChanges, true);
        } else if (Event->type() == QEvent::Show) {
            Model->setOption(QFileSystemModel::DontWatchForChanges, false);
            const QString Folder = Dialog->directory().absolutePath();
            Model->setRootPath(QString());
            Dialog->setDirectory(Folder);
        }
        return false;
    }
};

QFileDialog* MakeFileDialog(QWidget* Parent, const char* Name, QFileDialog::AcceptMode Mode,
                            const QString& DefaultExt, const QString& Filter)
{
    auto* Dialog = new QFileDialog(Parent);
    Dialog->installEventFilter(new TWatchWhileShown(Dialog));
    if (auto* Model = Dialog->findChild<QFileSystemModel*>())
        Model->setOption(QFileSystemModel::DontWatchForChanges, true);
    Dialog->setObjectName(Name);
    Dialog->setAcceptMode(Mode);
    // An open dialog takes the name of a file that does not exist too; the job then says so.
    Dialog->setFileMode(QFileDialog::AnyFile);
    Dialog->setOption(QFileDialog::DontConfirmOverwrite, Mode == QFileDialog::AcceptSave);
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setDefaultSuffix(DefaultExt);
    Dialog->setNameFilters(NameFilters(Filter));
    return Dialog;
}

// The local files among dropped data.
QStringList LocalFiles(const QMimeData* Data)
{
    QStringList Files;
    if (Data)
        for (const QUrl& Url : Data->urls())
            if (Url.isLocalFile())
                Files << Url.toLocalFile();
    return Files;
}

QString NameOf(const QString& Path)
{
    const QString Name = QFileInfo(Path).fileName();
    return Name.isEmpty() ? Path : Name;
}

// A tooltip shows text that looks like markup as markup; a file name is shown as it is.
QString PlainToolTip(const QString& Text)
{
    return Qt::mightBeRichText(Text) ? "<p style='white-space:pre'>" + Text.toHtmlEscaped() + "</p>" : Text;
}

// Marks a job under way for its whole length, also when it raises.
class TBusy {
public:
    explicit TBusy(bool& Busy) : FBusy(Busy) { FBusy = true; }
    ~TBusy() { FBusy = false; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& FBusy;
};

// The password in UTF-8, as a job takes it: encoded straight into its one buffer, which is wiped
// when the job is over, on every path.
class TJobKey {
public:
    explicit TJobKey(const QString& Password)
    {
        QStringEncoder Encoder(QStringEncoder::Utf8);
        FText.resize(static_cast<size_t>(Encoder.requiredSpace(Password.size())));
        const char* End = Encoder.appendToBuffer(FText.data(), Password);
        FText.resize(static_cast<size_t>(End - FText.data()));
    }
    ~TJobKey() { SecureClear(FText); }
    void Wipe() { SecureClear(FText); }
    TJobKey(const TJobKey&) = delete;
    TJobKey& operator=(const TJobKey&) = delete;

    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// What the file at Path is, by its first bytes; raises, naming it, for an age file that cannot be
// opened (a damaged header, or one for other keys).
TEncryptedKind KindOf(const QString& Path)
{
    try {
        return EncryptedKindOf(LocalPath(Path));
    } catch (const Exception& E) {
        throw Exception(NameOf(Path).toStdString() + ": " + E.Message());
    }
}

// Whether the file at Path is an age file, by its first bytes; one whose header is damaged is
// one too, and its job says what is wrong.
bool IsAgeFile(const QString& Path)
{
    try {
        return KindOf(Path) != TEncryptedKind::Vlq;
    } catch (const Exception&) {
        return true;
    }
}

// Asks for the passphrase of age files; nothing when the dialog was cancelled.
std::unique_ptr<TJobKey> AskPassphrase(QWidget* Parent, const QString& Prompt)
{
    TPassphraseDialog Dialog(Prompt, Parent);
    if (ExecuteDialog(Dialog) != QDialog::Accepted)
        return nullptr;
    QString Text = Dialog.TakePassphrase();
    auto Key = std::make_unique<TJobKey>(Text);
    WipeBuffer(Text);
    return Key;
}

void ShowForm(QWidget* Form)
{
    Form->show();
    Form->raise();
    Form->activateWindow();
}

}  // namespace

QStringList NameFilters(const QString& Filter)
{
    const QStringList Parts = Filter.split('|');
    QStringList Result;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QStringList Patterns = Parts[I + 1].split(';', Qt::SkipEmptyParts);
        for (QString& Pattern : Patterns) {
            Pattern = Pattern.trimmed();
            if (Pattern == "*.*")
                Pattern = "*";
        }
        Result << QStringLiteral("%1 (%2)").arg(Parts[I], Patterns.join(' '));
    }
    return Result;
}

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName("TForm1");
    setWindowTitle("Veltrane ver 1.0");
    // A single fixed border with the system menu and the minimise box only; always on top.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QFont Font;
    Font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Sans Serif"});
    Font.setPixelSize(11);
    setFont(Font);

    auto* Client = new QWidget(this);
    Client->setObjectName("ClientArea");
    Client->setFixedSize(507, 203);
    setCentralWidget(Client);

    Image1 = new QLabel(Client);
    Image1->setObjectName("Image1");
    Image1->setGeometry(3, 0, 500, 200);
    Image1->setPixmap(ArtworkPicture("background", QSize(500, 200)));

    SpeedButton1 = AddSpeedButton("SpeedButton1", QRect(16, 8, 122, 50), "select-encrypt",
                                  tr("Select the file to encrypt and the encrypted file to write"),
                                  &TForm1::SpeedButton1Click);
    SpeedButton4 = AddSpeedButton("SpeedButton4", QRect(368, 8, 122, 50), "select-decrypt",
                                  tr("Select the encrypted file to decrypt and the file to write"),
                                  &TForm1::SpeedButton4Click);
    // Their tooltips and descriptions name the selection (ShowSelection).
    SpeedButton2 = AddSpeedButton("SpeedButton2", QRect(72, 72, 122, 50), "encrypt", tr("Encrypt"),
                                  &TForm1::SpeedButton2Click);
    SpeedButton3 = AddSpeedButton("SpeedButton3", QRect(312, 72, 122, 50), "decrypt", tr("Decrypt"),
                                  &TForm1::SpeedButton3Click);
    SpeedButton6 = AddSpeedButton("SpeedButton6", QRect(128, 136, 122, 50), "password", tr("Enter the password"),
                                  &TForm1::SpeedButton6Click);
    SpeedButton5 = AddSpeedButton("SpeedButton5", QRect(272, 136, 122, 50), "options", tr("Options"),
                                  &TForm1::SpeedButton5Click);
    SpeedButton8 = AddSpeedButton("SpeedButton8", QRect(16, 160, 35, 35), "exit", tr("Exit"), &TForm1::SpeedButton8Click);
    SpeedButton7 = AddSpeedButton("SpeedButton7", QRect(456, 155, 35, 38), "about", tr("About Veltrane"),
                                  &TForm1::SpeedButton7Click);

    // The jobs' own buttons: never visible, below the client area.
    Button3 = new QPushButton("Enc", Client);
    Button3->setObjectName("Button3");
    Button3->setGeometry(56, 216, 75, 25);
    Button3->hide();
    connect(Button3, &QPushButton::clicked, this, [this] { Command(&TForm1::Button3Click); });
    Button5 = new QPushButton("Dec", Client);
    Button5->setObjectName("Button5");
    Button5->setGeometry(144, 216, 75, 25);
    Button5->hide();
    connect(Button5, &QPushButton::clicked, this, [this] { Command(&TForm1::Button5Click); });

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    setMenuBar(MainMenu1);
    QMenu* File1 = MainMenu1->addMenu(tr("&File"));
    File1->setObjectName("File1");
    Open1 = AddItem(File1, "Open1", tr("S&elect  Encryption File..."), &TForm1::Open1Click);
    SelectDencryptionFile1 = AddItem(File1, "SelectDencryptionFile1", tr("S&elect  Decryption File..."),
                                     &TForm1::SelectDencryptionFile1Click);
    File1->addSeparator()->setObjectName("N1");
    Exit1 = AddItem(File1, "Exit1", tr("E&xit"), &TForm1::Exit1Click);
    QMenu* Command1 = MainMenu1->addMenu(tr("&Command"));
    Command1->setObjectName("Command1");
    EnterPasswordS1 = AddItem(Command1, "EnterPasswordS1", tr("&Enter Password..."), &TForm1::EnterPasswordS1Click);
    Command1->addSeparator()->setObjectName("N2");
    Encypt1 = AddItem(Command1, "Encypt1", tr("E&ncrypt"), &TForm1::Encypt1Click);
    Command1->addSeparator()->setObjectName("N3");
    Dencrypt1 = AddItem(Command1, "Dencrypt1", tr("De&crypt"), &TForm1::Dencrypt1Click);
    Command1->addSeparator()->setObjectName("N4");
    Options1 = AddItem(Command1, "Options1", tr("&Options..."), &TForm1::Options1Click);
    QMenu* Help1 = MainMenu1->addMenu(tr("&Help"));
    Help1->setObjectName("Help1");
    About1 = AddItem(Help1, "About1", tr("&About..."), &TForm1::About1Click);

    OpenDialog1 = MakeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen, "", tr(AllFiles));
    SaveDialog1 = MakeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave, "vlq", tr(EncryptedFiles));
    OpenDialog2 = MakeFileDialog(this, "OpenDialog2", QFileDialog::AcceptOpen, "vlq", tr(EncryptedOrAgeFiles));
    SaveDialog2 = MakeFileDialog(this, "SaveDialog2", QFileDialog::AcceptSave, "", tr(AllFiles));

    // Not resizable: the window is exactly the menu bar and the client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnDesktop(*this);

    setAcceptDrops(true);

    FormCreate();
}

TSpeedButton* TForm1::AddSpeedButton(const char* Name, QRect Geometry, const char* Picture, const QString& Says,
                                     void (TForm1::*Handler)())
{
    auto* Button = new TSpeedButton(centralWidget());
    Button->setObjectName(Name);
    Button->setGeometry(Geometry);
    Button->SetPicture(ArtworkPicture(Picture, Geometry.size()));
    Button->setToolTip(Says);
    Button->setAccessibleName(Says);
    connect(Button, &TSpeedButton::clicked, this, [this, Handler] { Command(Handler); });
    return Button;
}

QAction* TForm1::AddItem(QMenu* Menu, const char* Name, const QString& Caption, void (TForm1::*Handler)())
{
    QAction* Item = Menu->addAction(Caption);
    Item->setObjectName(Name);
    connect(Item, &QAction::triggered, this, [this, Handler] { Command(Handler); });
    return Item;
}

void TForm1::Command(void (TForm1::*Handler)())
{
    // The progress window is modal while a job runs; this holds also for what reaches the
    // window some other way (a shortcut, an event sent to it).
    if (Busy)
        return;
    Guarded([this, Handler] { (this->*Handler)(); });
}

void TForm1::SetForms(TForm2* Form2, TForm4* Form4, TForm5* Form5, TForm6* Form6)
{
    FForm2 = Form2;
    FForm4 = Form4;
    FForm5 = Form5;
    FForm6 = Form6;
}

TForm1::~TForm1() { WipeBuffer(Password); }

void TForm1::SetPassword(const QString& NewPassword)
{
    WipeBuffer(Password);
    // A buffer of its own, which no one else can keep alive past the wipe.
    Password = QString(NewPassword.constData(), NewPassword.size());
    PasswordGiven = true;
    if (RunWaiting) {
        RunWaiting = false;
        // Once the dialog has gone.
        QTimer::singleShot(0, this, [this] { Guarded([this] { StartRun(); }); });
    }
}

void TForm1::PasswordKept()
{
    if (RunWaiting) {
        RunWaiting = false;
        QTimer::singleShot(0, this, [this] { Guarded([this] { StartRun(); }); });
    }
}

void TForm1::PasswordDialogClosed()
{
    if (!RunWaiting)
        return;
    RunWaiting = false;
    PendingRun.clear();
    ShowMessage(tr("No file was written: the password dialog was closed without a password."));
}

void TForm1::FormCreate()
{
    EncFilesChosen = false;
    DecFilesChosen = false;
    ShowSelection();
}

void TForm1::SelectFile(const QString& Path)
{
    // Once the event loop is back: the save dialog must hold up neither a drop nor start-up.
    QTimer::singleShot(0, this, [this, Path] {
        if (!Busy)
            Guarded([this, &Path] { SelectFileNow(Path); });
    });
}

void TForm1::RunFiles(const QStringList& Files, TRunDirection Direction)
{
    QTimer::singleShot(0, this, [this, Files, Direction] {
        Guarded([this, &Files, Direction] { PlanFiles(Files, Direction); });
    });
}

void TForm1::UpgradeFiles(const QStringList& Files)
{
    QTimer::singleShot(0, this, [this, Files] { Guarded([this, &Files] { PlanUpgrade(Files); }); });
}

void TForm1::AskReplacements(TRunPlan& Plan)
{
    // Existing targets are asked about now, so the run itself asks nothing.
    int ForAll = -1;
    for (size_t I = 0; I < Plan.size(); ++I) {
        const TRunItem Item = Plan[I];
        if (Item.Kind != TRunItem::TKind::File || !Item.TargetExists)
            continue;
        int Answer = ForAll;
        if (Answer < 0) {
            const TReply Reply = Ask({tr("%1 exists already. Replace it with the file made from %2?")
                                          .arg(ShownPath(Item.Target), NameOf(ShownPath(Item.Source))),
                                      {tr("Replace"), tr("Skip")},
                                      tr("Do the same for the other files that exist")});
            Answer = Reply.Button == 0 ? 0 : 1;
            if (Reply.ForAll && Reply.Button >= 0)
                ForAll = Answer;
        }
        if (Answer == 0)
            Plan.Replace(I);
        else
            Plan.Skip(I);
    }
}

namespace {

// How many files Plan writes.
qsizetype FilesToWrite(const TRunPlan& Plan)
{
    qsizetype Count = 0;
    for (size_t I = 0; I < Plan.size(); ++I)
        Count += Plan.KindOf(I) == TRunItem::TKind::File;
    return Count;
}

}  // namespace

void TForm1::PlanFiles(const QStringList& Files, TRunDirection Direction)
{
    if (Busy || RunWaiting)
        return;
    PendingRun = PlanWindowRun(Files, Direction);
    AskReplacements(PendingRun);
    if (FilesToWrite(PendingRun) == 0) {
        const TRunPlan Items = std::move(PendingRun);
        PendingRun.clear();
        ShowMessage(RunSummary(Items, {}, false));
        return;
    }
    // Age files take their passphrase, asked as the run starts; the others the password.
    PendingAgeFiles = 0;
    PendingAgeName.clear();
    bool NeedsPassword = false;
    for (size_t I = 0; I < PendingRun.size(); ++I) {
        if (PendingRun.KindOf(I) != TRunItem::TKind::File)
            continue;
        const TRunItem Item = PendingRun[I];
        if (!Item.Encrypt && IsAgeFile(ShownPath(Item.Source))) {
            ++PendingAgeFiles;
            PendingAgeName = NameOf(ShownPath(Item.Source));
        } else {
            NeedsPassword = true;
        }
    }
    if (PasswordGiven || !NeedsPassword) {
        StartRun();
        return;
    }
    // One password for the whole run, typed twice in the password dialog.
    RunWaiting = true;
    ShowForm(FForm4);
}

void TForm1::SelectFileNow(const QString& Path)
{
    // As the file types match: .vlq by its name, an age file by its name or its first bytes.
    if (Path.endsWith(".vlq", Qt::CaseInsensitive) || Path.endsWith(".age", Qt::CaseInsensitive) || IsAgeFile(Path))
        SelectDecryption(Path);
    else
        SelectEncryption(Path);
}

void TForm1::Open1Click()
{
    if (const auto Source = ExecuteFileDialog(*OpenDialog1))
        SelectEncryption(*Source);
}

void TForm1::SelectDencryptionFile1Click()
{
    if (const auto Source = ExecuteFileDialog(*OpenDialog2))
        SelectDecryption(*Source);
}

// A cancelled save dialog keeps the new source and the mark as it was: an earlier target stays
// paired with it.
void TForm1::SelectEncryption(const QString& Source)
{
    EncSourceFile = Source;
    if (const auto Target = ExecuteFileDialog(*SaveDialog1)) {
        EncTargetFile = *Target;
        EncFilesChosen = true;
    }
    ShowSelection();
}

void TForm1::SelectDecryption(const QString& Source)
{
    DecSourceFile = Source;
    if (const auto Target = ExecuteFileDialog(*SaveDialog2)) {
        DecTargetFile = *Target;
        DecFilesChosen = true;
    }
    ShowSelection();
}

void TForm1::ShowSelection()
{
    // Whole sentences, one for each state, so that each language can order its words.
    auto Says = [](const QString& Source, const QString& Target, bool Chosen, const QString& Into,
                   const QString& NoSource, const QString& NoTarget) {
        if (Chosen)
            return Into.arg(NameOf(Source), NameOf(Target));
        if (Source.isEmpty())
            return NoSource;
        return NoTarget.arg(NameOf(Source));
    };
    const QString Encrypt = Says(EncSourceFile, EncTargetFile, EncFilesChosen, tr("Encrypt %1 into %2"),
                                 tr("Encrypt: select the file to encrypt first"),
                                 tr("Encrypt %1: select the encrypted file to write first"));
    const QString Decrypt = Says(DecSourceFile, DecTargetFile, DecFilesChosen, tr("Decrypt %1 into %2"),
                                 tr("Decrypt: select the encrypted file to decrypt first"),
                                 tr("Decrypt %1: select the file to write first"));
    SpeedButton2->setToolTip(PlainToolTip(Encrypt));
    SpeedButton2->setAccessibleDescription(Encrypt);
    SpeedButton3->setToolTip(PlainToolTip(Decrypt));
    SpeedButton3->setAccessibleDescription(Decrypt);
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!Busy && !LocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    const QStringList Files = LocalFiles(Event->mimeData());
    if (Busy || Files.isEmpty())
        return;
    Event->acceptProposedAction();
    // One file is selected; several are written beside their sources, as from the command line.
    if (Files.size() == 1)
        SelectFile(Files.front());
    else
        RunFiles(Files, TRunDirection::ByName);
}

void TForm1::SpeedButton1Click() { Open1Click(); }

void TForm1::SpeedButton2Click() { Encypt1Click(); }

void TForm1::SpeedButton3Click() { Dencrypt1Click(); }

void TForm1::SpeedButton4Click() { SelectDencryptionFile1Click(); }

void TForm1::SpeedButton5Click() { Options1Click(); }

void TForm1::SpeedButton6Click() { EnterPasswordS1Click(); }

void TForm1::SpeedButton7Click() { About1Click(); }

void TForm1::SpeedButton8Click() { Exit1Click(); }

void TForm1::Exit1Click() { close(); }

void TForm1::EnterPasswordS1Click() { ShowForm(FForm4); }

void TForm1::Encypt1Click()
{
    if (!EncFilesChosen)
        ShowMessage(tr(MustSelectFirst));
    else if (EmptyPasswordAccepted(true))
        Button3Click();
}

void TForm1::Dencrypt1Click()
{
    if (!DecFilesChosen)
        ShowMessage(tr(MustSelectFirst));
    else if (const auto Kind = KindOf(DecSourceFile); Kind != TEncryptedKind::Vlq)
        DecryptAgeFile(Kind == TEncryptedKind::AgeForKeys);
    else if (EmptyPasswordAccepted(false))
        Button5Click();
}

bool TForm1::EmptyPasswordAccepted(bool Encrypt)
{
    // A password set to empty in the dialog was chosen; only the one never entered is asked about.
    if (PasswordGiven)
        return true;
    const QString Text = Encrypt ? tr("No password has been entered. Encrypt with the empty password? Anyone can "
                                      "decrypt the result.")
                                 : tr("No password has been entered. Decrypt with the empty password? The result is "
                                      "right only if the file was encrypted with the empty password.");
    return Ask({Text, {tr("Yes"), tr("No")}, {}}).Button == 0;
}

void TForm1::Options1Click() { ShowForm(FForm2); }

void TForm1::About1Click() { ShowForm(FForm5); }

namespace {

// Hands the progress window's control on, and wipes the key as soon as the last job of the run
// has made its own (at its point 40).
class TKeyedControl : public TJobControl {
public:
    TKeyedControl(TJobControl& Inner, TJobKey& Key, int Last) : FInner(Inner), FKey(Key), FLast(Last) {}
    void File(int Index, int Count, const std::string& Name) override
    {
        FIndex = Index;
        FInner.File(Index, Count, Name);
    }
    void Position(int Percent) override
    {
        if (Percent == 40 && FIndex == FLast)
            FKey.Wipe();
        FInner.Position(Percent);
    }
    void CheckCancel() const override { FInner.CheckCancel(); }

private:
    TJobControl& FInner;
    TJobKey& FKey;
    int FLast;
    int FIndex = 0;  // a job alone is its run's last
};

// Runs a job with the progress window on screen, on a worker thread. A cancelled job says
// nothing: its target is gone and an existing one is as it was. AgeKey: an age file's
// passphrase, taken instead of the password.
void RunWithProgress(TForm6& Progress, bool Encrypt, const QString& Source, const QString& Target,
                     const QString& Password, const char* Finished, const TJobKey* AgeKey = nullptr)
{
    TJobKey Key(Password);
    TRunItem Item;
    Item.Source = LocalPath(Source);
    Item.Target = LocalPath(Target);
    Item.Encrypt = Encrypt;
    Item.Replace = true;
    TRunOptions Options;
    Options.FilesOnly = true;
    if (AgeKey)
        Options.AgePassphrase = AgeKey->Text();
    TRunOutcome Out;
    Progress.Run([&](TJobControl& Control) {
        TKeyedControl Keyed(Control, Key, 0);
        Out = RunOne(Item, Key.Text(), Options, &Keyed);
    });
    if (Out.Result == TRunOutcome::TResult::Cancelled)
        return;
    if (Out.Result != TRunOutcome::TResult::Written)  // an age file's messages do not name it
        throw Exception(AgeKey && !Out.NamesFile ? NameOf(Source).toStdString() + ": " + Out.Message : Out.Message,
                        Out.Error);
    ShowMessage(QCoreApplication::translate("TForm1", Finished));
}

// Runs Items with the progress window on screen and shows what became of each. Key is wiped as
// soon as the last job has made its own from it, unless KeepKey.
void RunItemsWithProgress(TForm6& Progress, const TRunPlan& Items, TJobKey& Key, bool KeepKey, TRunOptions Options,
                          TRunWords Words)
{
    int Last = -1;  // never, when the key is kept
    for (size_t I = 0; I < Items.size() && !KeepKey; ++I)
        if (Items.KindOf(I) == TRunItem::TKind::File)
            Last = static_cast<int>(I) + 1;
    TRunSummary Summary;
    std::vector<TRunOutcome> Outcomes;  // the window's runs are of the files chosen: a few
    Progress.Run([&](TJobControl& Control) {
        TKeyedControl Keyed(Control, Key, Last);
        Options.FilesOnly = true;
        Options.Control = &Keyed;
        TRunReport Report;
        Report.OnItem = [&Outcomes](const TRunItem&, const TRunOutcome& Out) { Outcomes.push_back(Out); };
        Summary = RunPlan(Items, Key.Text(), Options, Report);
    });
    Key.Wipe();
    const bool AllWell = std::all_of(Outcomes.begin(), Outcomes.end(), [](const TRunOutcome& Out) {
        return Out.Result == TRunOutcome::TResult::Written || Out.Result == TRunOutcome::TResult::Skipped;
    });
    const QString Text = RunSummary(Items, Outcomes, Summary.Cancelled, Summary.Unsynced, Words);
    if ((AllWell || Summary.Cancelled) && !Summary.Unsynced)
        ShowMessage(Text);
    else
        ShowErrorBox(Text);
}

}  // namespace

void TForm1::Button3Click()
{
    const TBusy Marked(Busy);
    RunWithProgress(*FForm6, true, EncSourceFile, EncTargetFile, Password, EncryptionFinished);
}

void TForm1::Button5Click()
{
    const TBusy Marked(Busy);
    RunWithProgress(*FForm6, false, DecSourceFile, DecTargetFile, Password, DecryptionFinished);
}

void TForm1::DecryptAgeFile(bool ForKeys)
{
    if (ForKeys)
        throw Exception(tr("%1 is an age file for age keys; the window opens age files for passphrases. "
                           "veltrane-cli decrypt -i IDENTITY-FILE opens it")
                            .arg(NameOf(DecSourceFile))
                            .toStdString());
    const std::unique_ptr<TJobKey> AgeKey =
        AskPassphrase(this, tr("Enter the passphrase of %1:").arg(NameOf(DecSourceFile)));
    if (!AgeKey)
        return;
    const TBusy Marked(Busy);
    RunWithProgress(*FForm6, false, DecSourceFile, DecTargetFile, {}, DecryptionFinished, AgeKey.get());
}

void TForm1::StartRun()
{
    const TRunPlan Items = std::move(PendingRun);
    PendingRun.clear();
    std::unique_ptr<TJobKey> AgeKey;
    if (PendingAgeFiles > 0) {
        AgeKey = AskPassphrase(this, PendingAgeFiles == 1
                                         ? tr("Enter the passphrase of %1:").arg(PendingAgeName)
                                         : tr("Enter the passphrase of the %1 age files:").arg(PendingAgeFiles));
        if (!AgeKey) {
            ShowMessage(tr("No file was written: the passphrase dialog was closed without a passphrase."));
            return;
        }
    }
    TJobKey Key(Password);
    TRunOptions Options;
    if (AgeKey)
        Options.AgePassphrase = AgeKey->Text();
    const TBusy Marked(Busy);
    RunItemsWithProgress(*FForm6, Items, Key, false, Options, TRunWords::Written);
}

void TForm1::PlanUpgrade(const QStringList& Files)
{
    if (Busy || RunWaiting)
        return;
    TRunPlan Items = PlanWindowRun(Files, TRunDirection::Decrypt, true);
    AskReplacements(Items);
    const qsizetype Count = FilesToWrite(Items);
    if (Count == 0) {
        ShowMessage(RunSummary(Items, {}, false, std::nullopt, TRunWords::Upgraded));
        return;
    }
    TUpgradeDialog Dialog(Count, this);
    if (ExecuteDialog(Dialog) != QDialog::Accepted)
        return;
    QString Old = Dialog.TakeVlqPassword(), New = Dialog.TakeNewPassphrase();
    TJobKey Key(Old), NewKey(New);
    WipeBuffer(Old);
    WipeBuffer(New);
    TUpgrade Upgrade;
    Upgrade.Age.Passphrase = NewKey.Text();
    Upgrade.RemoveOriginal = Dialog.RemoveOriginals();
    TRunOptions Options;
    Options.Upgrade = &Upgrade;
    const TBusy Marked(Busy);
    // An upgrade makes its cipher after the point where other jobs have made theirs: the key
    // stays until the run is over.
    RunItemsWithProgress(*FForm6, Items, Key, true, Options,
                         Upgrade.RemoveOriginal ? TRunWords::UpgradedAndRemoved : TRunWords::Upgraded);
}
