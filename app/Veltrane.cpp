// Start-up: the application title, the windows in their order, the splash, then the event loop.
#include "app/Artwork.h"
#include "platform/Translate.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/Forms.h"
#include "app/Translations.h"
#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>
#include <new>
#include <sys/prctl.h>
#include <memory>
#include <optional>

namespace {

// Qt's messages while the application is made are held back: when no display can be opened, Qt
// ends the program with a fatal message (and its warnings before it) that say nothing of what to
// do. Then one line of ours says it, with status 1; otherwise what was held is printed as usual.
bool StartingUp = true;
std::vector<std::string> HeldBack;

void OnQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    const std::string Line = qFormatLogMessage(Type, Context, Text).toLocal8Bit().toStdString();
    if (StartingUp && Type == QtFatalMsg) {
        std::fputs("veltrane: no display could be opened; run it on a desktop, over 'ssh -X', or on a virtual "
                   "display (xvfb-run -a veltrane); veltrane-cli needs none\n",
                   stderr);
        std::_Exit(1);
    }
    if (StartingUp) {
        HeldBack.push_back(Line);
        return;
    }
    std::fprintf(stderr, "%s\n", Line.c_str());
    if (Type == QtFatalMsg)
        std::abort();
}

// Answers --help and --version, or says what is wrong; nothing when the window is to run.
std::optional<int> Answered(const TCommandLine& Line, bool ReportUsage)
{
    switch (Line.Action) {
    case TCommandLine::Help:
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::Version:
        std::fputs(VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::Usage:
        if (!ReportUsage)
            return std::nullopt;
        std::fprintf(stderr, "veltrane: %s\n%s\n", Line.Error.toLocal8Bit().constData(),
                     QCoreApplication::translate("CommandLine", "Try 'veltrane --help' for more information.")
                         .toLocal8Bit()
                         .constData());
        return 2;
    case TCommandLine::Run:
        break;
    }
    return std::nullopt;
}

int Run(int argc, char** argv)
{
    // --help and --version answer without a display; Qt's own options are known only to Qt.
    QStringList Raw;
    for (int I = 1; I < argc; ++I)
        Raw << QString::fromLocal8Bit(argv[I]);
    if (const TCommandLine Early = ParseCommandLine(Raw);
        Early.Action == TCommandLine::Help || Early.Action == TCommandLine::Version) {
        // No display needed: a core application is enough to hold the catalogues.
        const QCoreApplication Core(argc, argv);
        const TTranslations Translations;
        return *Answered(Early, false);
    }

    qInstallMessageHandler(OnQtMessage);
    QApplication Application(argc, argv);
    StartingUp = false;
    for (const auto& Line : HeldBack)
        std::fprintf(stderr, "%s\n", Line.c_str());
    HeldBack.clear();
    // Before any window and before the command line's errors are worded; the shared layers'
    // messages come from their own catalogues.
    const TTranslations Translations;
    UseMessageCatalogues(Translations.Language().toStdString());
    const TCommandLine Line = ParseCommandLine(QApplication::arguments().mid(1));
    if (const auto Status = Answered(Line, true))
        return *Status;
    SetApplicationTitle(VeltraneTitle);
    QApplication::setWindowIcon(QIcon(ArtworkPicture("icon", QSize(64, 64))));
    // Desktops match the windows to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(VELTRANE_APP_ID);

    std::unique_ptr<TForms> Forms;
    Guarded([&] { Forms = std::make_unique<TForms>(); });
    if (!Forms)
        return 1;
    ShowSplashThenMainWindow(*Forms, TForm3::DefaultInterval, Line.Files, Line.Direction, Line.Upgrade);
    return Application.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    // A password typed into the window lives in this process: no core file and no debugger of
    // the same user sees it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // A job or a settings save cut short by a signal or exit() leaves no new file behind.
    RemoveUnfinishedFilesOnSignals();
    // The windows' commands show their own errors; what escapes them ends with a message and
    // status 1, never in terminate().
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "veltrane: %s\n", EOutOfMemory().Message().c_str());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "veltrane: %s\n", E.what());
    } catch (...) {
        std::fprintf(stderr, "veltrane: an unknown error occurred\n");
    }
    return 1;
}
