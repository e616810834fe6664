// Start-up: the application title, the windows in their order, the splash, then the event loop.
#include "Artwork.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication Application(argc, argv);
    SetApplicationTitle(VeltraneTitle);
    QApplication::setWindowIcon(QIcon(ArtworkPicture("icon", QSize(64, 64))));

    std::unique_ptr<TForms> Forms;
    Guarded([&] { Forms = std::make_unique<TForms>(); });
    if (!Forms)
        return 1;
    ShowSplashThenMainWindow(*Forms);
    return Application.exec();
}
