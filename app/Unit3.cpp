#include "app/Unit3.h"

#include "app/Artwork.h"
#include "app/Dialogs.h"
#include "app/Unit2.h"
#include "app/Window.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

TForm3::TForm3(TForm2& Form2, int Interval, QWidget* Parent)
    : QDialog(Parent, Qt::Window | Qt::FramelessWindowHint), FForm2(Form2)
{
    setObjectName("TForm3");
    setFixedSize(207, 159);
    setAttribute(Qt::WA_QuitOnClose, false);
    // The margin around the picture in the picture's darkest blue, so it reads as one card.
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, QColor(0x0b, 0x1a, 0x30));
    setPalette(Palette);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(4, 4, 200, 150);
    Image1->setPixmap(ArtworkPicture("splash", QSize(200, 150)));

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(Interval);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    CentreOnDesktop(*this);
}

void TForm3::ShowModal()
{
    // The modal showing makes it the program's active form. A window manager may report that
    // late, or never when there is none, and the settings must be loaded all the same. Done as
    // the first thing in the dialog's own loop, not before it: an error box from the load may
    // outlast the timer, and the close must then end a loop that already runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            raise();
            activateWindow();
            Activated();
        },
        Qt::QueuedConnection);
    exec();
}

bool TForm3::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate)
        Activated();
    return QDialog::event(Event);
}

// Only the timer ends the splash: Esc does not close it as it closes other dialogs.
void TForm3::keyPressEvent(QKeyEvent* Event) { QWidget::keyPressEvent(Event); }

void TForm3::Activated()
{
    // Coming back from another program activates it again; the settings are loaded only once.
    if (FActivated)
        return;
    FActivated = true;
    Guarded([this] { FormActivate(); });
}

void TForm3::FormActivate() { FForm2.Load(); }

void TForm3::Timer1Timer() { close(); }
