// TForm6, the progress window every file job shows while it runs.
#pragma once

#include "jobs/Run.h"

#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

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
