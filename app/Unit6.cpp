#include "app/Unit6.h"

#include "app/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QThread>
#include <QWindow>

namespace {

void ProcessPaintingOnly() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

TForm6::TForm6(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName("TForm6");
    setWindowTitle("Processing ...");
    // A fixed border without border icons: no system menu, so no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(279, 53);
    setAttribute(Qt::WA_QuitOnClose, false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(5, 20, 265, 10);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    CentreOnDesktop(*this);
}

void TForm6::Start()
{
    ProgressBar1->setValue(0);  // not the last job's end
    show();
    raise();
    QElapsedTimer Waited;
    Waited.start();
    while (!(windowHandle() && windowHandle()->isExposed()) && Waited.elapsed() < 500) {
        ProcessPaintingOnly();
        QThread::msleep(2);
    }
}

void TForm6::SetPosition(int Percent)
{
    ProgressBar1->setValue(Percent);
    ProgressBar1->repaint();
    ProcessPaintingOnly();
}
