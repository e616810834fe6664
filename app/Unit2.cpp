#include "Unit2.h"

#include "Window.h"

TForm2::TForm2(QWidget* Parent) : QWidget(Parent, Qt::Dialog)
{
    setObjectName("TForm2");
    setWindowTitle("Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(157, 142);
    setAttribute(Qt::WA_QuitOnClose, false);
    CentreOnDesktop(*this);
}
