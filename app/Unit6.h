// TForm6, the progress window every file job shows while it runs.
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The job stopped because the user asked it to; what it was writing is gone.
class EJobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The job was cancelled"; }
};

// What work on the worker thread sees of the window: where to report, and whether to stop.
class TJobControl {
public:
    virtual ~TJobControl() = default;
    // The bar's point; shown by the window thread as soon as it can.
    virtual void Position(int Percent) = 0;
    // "File Index of Count: Name" above the bar, for a run of many files.
    virtual void File(int Index, int Count, const QString& Name) = 0;
    // Raises EJobCancelled once Cancel was asked for.
    virtual void CheckCancel() const = 0;
    virtual bool Cancelled() const = 0;
};

class TForm6 : public QWidget {
    Q_OBJECT

public:
    explicit TForm6(QWidget* Parent = nullptr);
    ~TForm6() override;

    // Shows the window, modal, and runs Work on a worker thread; this thread goes on serving
    // events (painting, the window manager, Cancel) until Work has returned. Returns then, with
    // the window hidden; Work's exception, if any, is raised here. After a Cancel, Work's
    // EJobCancelled comes back as it is.
    void Run(const std::function<void(TJobControl&)>& Work);

    // Asks the running work to stop, as the Cancel button and Esc do.
    void Cancel();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    // Alt+F4 and the window manager's close cancel the work; the window goes when it has stopped.
    void closeEvent(QCloseEvent* Event) override;

private:
    class TControl;
    void Start();
    void ShowPosition(int Percent);
    void ShowFile(int Index, int Count, const QString& Name);

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;

    std::atomic<bool> FCancel{false};
    bool FRunning = false;
};
