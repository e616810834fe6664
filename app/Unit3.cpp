#include "Unit3.h"

#include "Window.h"

TForm3::TForm3(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName("TForm3");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(207, 159);
    setAttribute(Qt::WA_QuitOnClose, false);
    CentreOnDesktop(*this);
}
