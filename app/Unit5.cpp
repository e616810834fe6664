/*
 * Shows the about box: one picture with a link strip laid over it that opens a local documentation
 * page. MakerPageUrl finds that page for both the constructor, which shows the address in the
 * tooltip, and the click handler, which looks again before launching. The lookup throws when it
 * finds no page; the constructor catches that so the box can still be built.
 */
#include "app/Unit5.h"

#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/SpeedButton.h"
#include "app/Window.h"
#include "app/korUrl.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUrl>

QString MakerPageUrl(const QString& ProgramFolder)
{
    // cleanPath folds ".." by text alone, without touching the disk: "/b/bin" gives
    // "/b/share/doc/veltrane/README.html" for the second candidate.
    const QString Installed = QDir::cleanPath(ProgramFolder + "/" VELTRANE_PAGE_FROM_PROGRAM);
    const QString BuildTree = QDir::cleanPath(ProgramFolder + "/../share/doc/veltrane/README.html");
    // The installed page wins when both exist; a directory of that name does not count. Encoding
    // turns a space in the path into %20.
    for (const QString& Page : {Installed, BuildTree})
        if (QFileInfo(Page).isFile())
            return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(Page).absoluteFilePath()).toEncoded());
    throw Exception(QCoreApplication::translate("TForm5", "The page about Veltrane was not found (%1)")
                        .arg(Installed)
                        .toStdString());
}

TForm5::TForm5(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName("TForm5");
    setWindowTitle(tr("About Box"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(211, 161);
    setAttribute(Qt::WA_QuitOnClose, false);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(5, 5, 200, 150);
    Image1->setPixmap(ArtworkPicture("about-box", QSize(200, 150)));

    // No caption and no picture of its own: the strip it lies on is drawn in the artwork.
    SpeedButton1 = new TSpeedButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    // Inside the picture's area and created after it, so it stacks above the label and gets the
    // clicks.
    SpeedButton1->setGeometry(8, 91, 193, 22);
    SpeedButton1->MakeLink();
    // Where the link goes; a page that is not there is said here and, as an error, at a click.
    QString Url;
    QString Where;
    try {
        Url = MakerPageUrl(QCoreApplication::applicationDirPath());
        Where = Url;
    } catch (const Exception& E) {
        Where = QString::fromStdString(E.Message());
    }
    const QString Says = tr("Open the maker's page (%1)").arg(Where);
    SpeedButton1->setToolTip(Says);
    SpeedButton1->setAccessibleName(Says);
    connect(SpeedButton1, &TSpeedButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });

    korUrl1 = new TkorUrl(this);
    korUrl1->setObjectName("korUrl1");
    // Empty if the lookup failed; a click sets it afresh.
    korUrl1->Url = Url.toStdString();

    CentreOnDesktop(*this);
}

void TForm5::SpeedButton1Click()
{
    // A throw here skips the launch and leaves Url as it was.
    korUrl1->Url = MakerPageUrl(QCoreApplication::applicationDirPath()).toStdString();
    korUrl1->LaunchUrl();
}
