#include "app/Unit1.h"

#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/Secret.h"
#include "app/SpeedButton.h"
#include "app/Unit2.h"
#include "app/Unit4.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "app/Window.h"
#include "jobs/FileJobs.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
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

namespace {

constexpr const char* MustSelectFirst = "You must select file first !!";
constexpr const char* AllFiles = "All Files ( *.* )|*.*";
constexpr const char* EncryptedFiles = "Encrypted File ( *.vlq )|*.vlq";

QFileDialog* MakeFileDialog(QWidget* Parent, const char* Name, QFileDialog::AcceptMode Mode,
                            const QString& DefaultExt, const QString& Filter)
{
    auto* Dialog = new QFileDialog(Parent);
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

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

// The first local file among dropped data; empty when there is none.
QString FirstLocalFile(const QMimeData* Data)
{
    if (Data)
        for (const QUrl& Url : Data->urls())
            if (Url.isLocalFile())
                return Url.toLocalFile();
    return {};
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
                                  "Select the file to encrypt and the encrypted file to write",
                                  &TForm1::SpeedButton1Click);
    SpeedButton4 = AddSpeedButton("SpeedButton4", QRect(368, 8, 122, 50), "select-decrypt",
                                  "Select the encrypted file to decrypt and the file to write",
                                  &TForm1::SpeedButton4Click);
    // Their tooltips and descriptions name the selection (ShowSelection).
    SpeedButton2 = AddSpeedButton("SpeedButton2", QRect(72, 72, 122, 50), "encrypt", "Encrypt",
                                  &TForm1::SpeedButton2Click);
    SpeedButton3 = AddSpeedButton("SpeedButton3", QRect(312, 72, 122, 50), "decrypt", "Decrypt",
                                  &TForm1::SpeedButton3Click);
    SpeedButton6 = AddSpeedButton("SpeedButton6", QRect(128, 136, 122, 50), "password", "Enter the password",
                                  &TForm1::SpeedButton6Click);
    SpeedButton5 = AddSpeedButton("SpeedButton5", QRect(272, 136, 122, 50), "options", "Options",
                                  &TForm1::SpeedButton5Click);
    SpeedButton8 = AddSpeedButton("SpeedButton8", QRect(16, 160, 35, 35), "exit", "Exit", &TForm1::SpeedButton8Click);
    SpeedButton7 = AddSpeedButton("SpeedButton7", QRect(456, 155, 35, 38), "about", "About Veltrane",
                                  &TForm1::SpeedButton7Click);

    // The jobs' own buttons: never visible, below the client area.
    Button3 = new QPushButton("Enc", Client);
    Button3->setObjectName("Button3");
    Button3->setGeometry(56, 216, 75, 25);
    Button3->hide();
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
    Button5 = new QPushButton("Dec", Client);
    Button5->setObjectName("Button5");
    Button5->setGeometry(144, 216, 75, 25);
    Button5->hide();
    connect(Button5, &QPushButton::clicked, this, [this] { Guarded([this] { Button5Click(); }); });

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    setMenuBar(MainMenu1);
    QMenu* File1 = MainMenu1->addMenu("&File");
    File1->setObjectName("File1");
    Open1 = AddItem(File1, "Open1", "S&elect  Encryption File...", &TForm1::Open1Click);
    SelectDencryptionFile1 = AddItem(File1, "SelectDencryptionFile1", "S&elect  Decryption File...",
                                     &TForm1::SelectDencryptionFile1Click);
    File1->addSeparator()->setObjectName("N1");
    Exit1 = AddItem(File1, "Exit1", "E&xit", &TForm1::Exit1Click);
    QMenu* Command1 = MainMenu1->addMenu("&Command");
    Command1->setObjectName("Command1");
    EnterPasswordS1 = AddItem(Command1, "EnterPasswordS1", "&Enter Password...", &TForm1::EnterPasswordS1Click);
    Command1->addSeparator()->setObjectName("N2");
    Encypt1 = AddItem(Command1, "Encypt1", "E&ncrypt", &TForm1::Encypt1Click);
    Command1->addSeparator()->setObjectName("N3");
    Dencrypt1 = AddItem(Command1, "Dencrypt1", "De&crypt", &TForm1::Dencrypt1Click);
    Command1->addSeparator()->setObjectName("N4");
    Options1 = AddItem(Command1, "Options1", "&Options...", &TForm1::Options1Click);
    QMenu* Help1 = MainMenu1->addMenu("&Help");
    Help1->setObjectName("Help1");
    About1 = AddItem(Help1, "About1", "&About...", &TForm1::About1Click);

    OpenDialog1 = MakeFileDialog(this, "OpenDialog1", QFileDialog::AcceptOpen, "", AllFiles);
    SaveDialog1 = MakeFileDialog(this, "SaveDialog1", QFileDialog::AcceptSave, "vlq", EncryptedFiles);
    OpenDialog2 = MakeFileDialog(this, "OpenDialog2", QFileDialog::AcceptOpen, "vlq", EncryptedFiles);
    SaveDialog2 = MakeFileDialog(this, "SaveDialog2", QFileDialog::AcceptSave, "", AllFiles);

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
    connect(Button, &TSpeedButton::clicked, this, [this, Handler] { Guarded([this, Handler] { (this->*Handler)(); }); });
    return Button;
}

QAction* TForm1::AddItem(QMenu* Menu, const char* Name, const QString& Caption, void (TForm1::*Handler)())
{
    QAction* Item = Menu->addAction(Caption);
    Item->setObjectName(Name);
    connect(Item, &QAction::triggered, this, [this, Handler] { Guarded([this, Handler] { (this->*Handler)(); }); });
    return Item;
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
    QTimer::singleShot(0, this, [this, Path] { Guarded([this, &Path] { SelectFileNow(Path); }); });
}

void TForm1::SelectFileNow(const QString& Path)
{
    if (Path.endsWith(".vlq", Qt::CaseInsensitive))  // as the file type's glob matches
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
    auto Says = [](const QString& Verb, const QString& Source, const QString& Target, bool Chosen,
                   const QString& SourceKind, const QString& TargetKind) {
        if (Chosen)
            return QStringLiteral("%1 %2 into %3").arg(Verb, NameOf(Source), NameOf(Target));
        if (Source.isEmpty())
            return QStringLiteral("%1: select the %2 first").arg(Verb, SourceKind);
        return QStringLiteral("%1 %2: select the %3 first").arg(Verb, NameOf(Source), TargetKind);
    };
    const QString Encrypt = Says("Encrypt", EncSourceFile, EncTargetFile, EncFilesChosen, "file to encrypt",
                                 "encrypted file to write");
    const QString Decrypt = Says("Decrypt", DecSourceFile, DecTargetFile, DecFilesChosen,
                                 "encrypted file to decrypt", "file to write");
    SpeedButton2->setToolTip(PlainToolTip(Encrypt));
    SpeedButton2->setAccessibleDescription(Encrypt);
    SpeedButton3->setToolTip(PlainToolTip(Decrypt));
    SpeedButton3->setAccessibleDescription(Decrypt);
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!FirstLocalFile(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    const QString Path = FirstLocalFile(Event->mimeData());
    if (Path.isEmpty())
        return;
    Event->acceptProposedAction();
    SelectFile(Path);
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
    if (EncFilesChosen)
        Button3Click();
    else
        ShowMessage(MustSelectFirst);
}

void TForm1::Dencrypt1Click()
{
    if (DecFilesChosen)
        Button5Click();
    else
        ShowMessage(MustSelectFirst);
}

void TForm1::Options1Click() { ShowForm(FForm2); }

void TForm1::About1Click() { ShowForm(FForm5); }

namespace {

using TFileJob = void (*)(const std::string&, const std::string&, const std::string&, const TJobProgress&,
                          const TJobOptions&);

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
    TJobKey(const TJobKey&) = delete;
    TJobKey& operator=(const TJobKey&) = delete;

    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// Runs a job with the progress window on screen. The window goes away again whether the job
// succeeds or fails: it has no close box and stays on top, so left behind it would trap the user.
void RunWithProgress(TForm6& Progress, TFileJob Job, const QString& Source, const QString& Target,
                     const QString& Password, const char* Finished)
{
    Progress.Start();
    try {
        const TJobKey Key(Password);
        Job(LocalPath(Source), LocalPath(Target), Key.Text(),
            [&Progress](int Percent) { Progress.SetPosition(Percent); }, TJobOptions{});
    } catch (...) {
        Progress.hide();
        throw;
    }
    Progress.hide();
    ShowMessage(Finished);
}

}  // namespace

void TForm1::Button3Click()
{
    RunWithProgress(*FForm6, EncryptFile, EncSourceFile, EncTargetFile, Password, EncryptionFinished);
}

void TForm1::Button5Click()
{
    RunWithProgress(*FForm6, DecryptFile, DecSourceFile, DecTargetFile, Password, DecryptionFinished);
}
