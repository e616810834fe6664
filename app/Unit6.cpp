#include "app/Unit6.h"

#include "app/Translations.h"
#include "app/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <stdexcept>
#include <thread>

namespace {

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

// Hands the worker's reports to the window thread, each as an event of its own, so the bar is
// painted at every point in order.
class TForm6::TControl : public TJobControl {
public:
    explicit TControl(TForm6& Form) : FForm(Form) {}
    void Position(int Percent) override
    {
        QMetaObject::invokeMethod(&FForm, [Form = &FForm, Percent] { Form->ShowPosition(Percent); },
                                  Qt::QueuedConnection);
    }
    void File(int Index, int Count, const std::string& Name) override
    {
        CheckCancel();
        QMetaObject::invokeMethod(
            &FForm, [Form = &FForm, Index, Count, Name = QFile::decodeName(QByteArray::fromStdString(Name))] {
                Form->ShowFile(Index, Count, Name);
            },
            Qt::QueuedConnection);
    }
    void CheckCancel() const override
    {
        if (FForm.FCancel.load())
            throw EJobCancelled();
    }

private:
    TForm6& FForm;
};

TForm6::TForm6(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setObjectName("TForm6");
    setWindowTitle(tr("Processing ..."));
    // A fixed border without border icons; Cancel (or Esc) stops the job.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // While a job runs nothing else in the program takes input: no second job, no new selection.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(279, 82);
    setAttribute(Qt::WA_QuitOnClose, false);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(5, 2, 265, 16);
    Label1->setTextFormat(Qt::PlainText);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(5, 20, 265, 10);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(tr("Progress"));

    Button1 = new QPushButton(tr("Cancel"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(102, 46, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Cancel);

    FitTranslatedTexts(*this);
    CentreOnDesktop(*this);
}

TForm6::~TForm6() = default;

void TForm6::Start()
{
    ProgressBar1->setValue(0);  // not the last job's end
    Label1->clear();
    Button1->setEnabled(true);
    show();
    raise();
    activateWindow();
    QWindow* Window = windowHandle();
    if (Window == nullptr || Window->isExposed())
        return;
    // Waits for the window manager to map it, so the first point is seen, but not for ever.
    QEventLoop Loop;
    TExposeWatch Watch(Loop);
    Window->installEventFilter(&Watch);
    QTimer::singleShot(500, &Loop, &QEventLoop::quit);
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Window->removeEventFilter(&Watch);
}

void TForm6::Run(const std::function<void(TJobControl&)>& Work)
{
    if (FRunning)
        throw std::logic_error("a job is running already");
    FCancel = false;
    Start();
    TControl Control(*this);
    std::exception_ptr Failure;
    std::atomic<bool> Done{false};
    QEventLoop Loop;
    FRunning = true;
    // The window goes whatever happens: it stays on top, and left behind it would trap the user.
    struct THide {
        TForm6& Form;
        ~THide()
        {
            Form.FRunning = false;
            Form.hide();
        }
    } Hide{*this};
    std::thread Worker([&] {
        try {
            Work(Control);
        } catch (...) {
            Failure = std::current_exception();
        }
        Done = true;
        // Dropped by Qt if the loop is gone already.
        QMetaObject::invokeMethod(&Loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    Loop.exec();
    if (!Done) {
        // The loop was ended from outside (the application quits): the work stops first.
        Cancel();
    }
    Worker.join();
    // The reports still queued are dropped with the window hidden; the bar is set afresh by Start.
    if (Failure)
        std::rethrow_exception(Failure);
}

void TForm6::Cancel()
{
    if (!FRunning)
        return;
    FCancel = true;
    Button1->setEnabled(false);
    Label1->setText(tr("Cancelling ..."));
}

void TForm6::ShowPosition(int Percent)
{
    if (!FRunning)
        return;
    ProgressBar1->setValue(Percent);
    // Painted now, so each point shows even when the next follows at once.
    ProgressBar1->repaint();
}

void TForm6::ShowFile(int Index, int Count, const QString& Name)
{
    if (!FRunning || FCancel)
        return;
    const QString Text = tr("File %1 of %2: %3").arg(Index).arg(Count).arg(Name);
    Label1->setText(Label1->fontMetrics().elidedText(Text, Qt::ElideMiddle, Label1->width()));
    Label1->setToolTip(Text);
}

void TForm6::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TForm6::closeEvent(QCloseEvent* Event)
{
    if (FRunning) {
        Cancel();
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}
