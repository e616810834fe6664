// TForm6, the progress window every file job shows while it runs.
#pragma once

#include <QWidget>

class QProgressBar;

class TForm6 : public QWidget {
    Q_OBJECT

public:
    explicit TForm6(QWidget* Parent = nullptr);

    // Shows the window and waits (briefly) until it is on screen, so that the first position
    // is seen.
    void Start();
    // Sets the bar and paints it at once: the job runs on this thread and gives the event loop
    // no other chance. Input waits until the job is over, so no command can start meanwhile.
    void SetPosition(int Percent);

private:
    QProgressBar* ProgressBar1;
};
