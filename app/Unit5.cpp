#include "Unit5.h"

#include "Window.h"

TForm5::TForm5(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName("TForm5");
    setWindowTitle("About Box");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(211, 161);
    setAttribute(Qt::WA_QuitOnClose, false);
    CentreOnDesktop(*this);
}
