#include "app/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnDesktop(QWidget& Window)
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return;
    const QRect Desktop = Screen->geometry();
    Window.move(Desktop.x() + (Desktop.width() - Window.width()) / 2,
                Desktop.y() + (Desktop.height() - Window.height()) / 2);
}
