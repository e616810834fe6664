#include "app/Unit6.h"

#include "app/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

namespace {

void ProcessPaintingOnly() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Ends a loop once the watched window's first expose has been handled (painted).
class TExposeWatch : public QObject {
public:
    explicit TExposeWatch(QEventLoop& Loop) : FLoop(Loop) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Expose && static_cast<QWindow*>(Watched)->isExposed())
            // Queued, so the window paints this expose before the loop ends.
            QMetaObject::invokeMethod(&FLoop, &QEventLoop::quit, Qt::QueuedConnection);
        return QObject::eventFilter(Watched, Event);
    }

private:
    QEventLoop& FLoop;
};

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
    QWindow* Window = windowHandle();
    if (Window == nullptr || Window->isExposed()) {
        ProcessPaintingOnly();
        return;
    }
    // Waits for the window manager to map it, but not for ever: a job must not hang on it.
    QEventLoop Loop;
    TExposeWatch Watch(Loop);
    Window->installEventFilter(&Watch);
    QTimer::singleShot(500, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Window->removeEventFilter(&Watch);
}

void TForm6::SetPosition(int Percent)
{
    ProgressBar1->setValue(Percent);
    ProgressBar1->repaint();
    ProcessPaintingOnly();
}
