// Runs one encryption in the window program as a person would, offscreen, for the memory scan to
// look at what it leaves: the password typed key by key into both entries of the password dialog
// and entered, the files answered in the file dialogs, Encrypt clicked, the window closed. The
// password is the first line of a file, read into a buffer that is wiped once it is typed.
//   window_job PASSWORD-FILE SOURCE TARGET [--exit-in-use | --age]
// --exit-in-use ends the process after the job with the windows still there, so the window's own
// copy of the password is still in use. --age decrypts SOURCE, an age file, instead, the
// passphrase typed into its dialog. It exits 0 when the job said it finished, printing the boxes
// shown otherwise.
#include "app/Dialogs.h"
#include "app/Forms.h"
#include "platform/Wipe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void Click(QWidget& In, const char* Button)
{
    auto* Found = In.findChild<QAbstractButton*>(Button);
    if (!Found) {
        std::fprintf(stderr, "window_job: no button %s\n", Button);
        std::exit(1);
    }
    Found->click();
}

// Each character of the UTF-8 Text as a key press and release on Edit.
void TypeKeys(QLineEdit& Edit, const char* Text, size_t Length)
{
    for (size_t At = 0; At < Length;) {
        const auto Lead = static_cast<unsigned char>(Text[At]);
        const size_t Bytes = Lead < 0xc0 ? 1 : Lead < 0xe0 ? 2 : Lead < 0xf0 ? 3 : 4;
        const QString Key = QString::fromUtf8(Text + At, static_cast<qsizetype>(std::min(Bytes, Length - At)));
        At += Bytes;
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Key);
        QApplication::sendEvent(&Edit, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Key);
        QApplication::sendEvent(&Edit, &Release);
    }
}

// 0 when the job said it finished.
int Finished(const QStringList& Boxes, bool Age)
{
    if (Boxes == QStringList{Age ? "Decryption Finished" : "Encryption Finished"})
        return 0;
    std::fprintf(stderr, "window_job: boxes shown: %s\n", qPrintable(Boxes.join(" | ")));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool ExitInUse = argc == 5 && std::strcmp(argv[4], "--exit-in-use") == 0;
    const bool Age = argc == 5 && std::strcmp(argv[4], "--age") == 0;
    if (argc != 4 && !ExitInUse && !Age) {
        std::fputs("usage: window_job PASSWORD-FILE SOURCE TARGET [--exit-in-use | --age]\n", stderr);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication Application(argc, argv);
    SetApplicationTitle(VeltraneTitle);
    const QString Source = QString::fromLocal8Bit(argv[2]);
    const QString Target = QString::fromLocal8Bit(argv[3]);
    char Typed[256];
    size_t Length = 0;
    const int Fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    // Byte by byte into this buffer: no library buffer gets a copy.
    for (char C = 0; Fd >= 0 && Length < sizeof Typed && ::read(Fd, &C, 1) == 1 && C != '\n';)
        Typed[Length++] = C;
    if (Fd >= 0)
        ::close(Fd);
    QStringList Boxes;
    SetModalHandler({[&](TMessageKind, const QString&, const QString& Text) { Boxes << Text; },
                     [&](QFileDialog& Dialog) -> std::optional<QString> {
                         return Dialog.objectName().startsWith("OpenDialog") ? Source : Target;
                     },
                     // A question (there should be none: the password is entered) counts as a box.
                     [&](const QString&, const TQuestion& Question) {
                         Boxes << Question.Text;
                         return TReply{};
                     },
                     // The passphrase dialog takes the passphrase; any other dialog counts as a box.
                     [&](QDialog& Dialog) {
                         auto* Edit = Dialog.findChild<QLineEdit*>("Passphrase");
                         if (!Age || !Edit) {
                             Boxes << Dialog.objectName();
                             return int(QDialog::Rejected);
                         }
                         TypeKeys(*Edit, Typed, Length);
                         SecureZero(Typed, sizeof Typed);
                         Click(Dialog, "OkButton");
                         return Dialog.result();
                     }});
    {
        TForms Forms;
        Forms.Form1->show();
        if (Age) {
            Click(*Forms.Form1, "SpeedButton4");
            Click(*Forms.Form1, "SpeedButton3");
        } else {
            Click(*Forms.Form1, "SpeedButton6");
            for (const char* Name : {"Edit1", "Edit2"})
                if (auto* Edit = Forms.Form4->findChild<QLineEdit*>(Name))
                    TypeKeys(*Edit, Typed, Length);
            SecureZero(Typed, sizeof Typed);
            Click(*Forms.Form4, "BitBtn1");
            Click(*Forms.Form1, "SpeedButton1");
            Click(*Forms.Form1, "SpeedButton2");
        }
        if (ExitInUse)
            std::exit(Finished(Boxes, Age));
        Click(*Forms.Form1, "SpeedButton8");
    }
    SecureZero(Typed, sizeof Typed);
    return Finished(Boxes, Age);
}
