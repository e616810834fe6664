// TForm3, the splash screen: shown modally at start-up until its timer closes it; while it is
// active it loads the stored settings into the options dialog.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class TForm2;

class TForm3 : public QDialog {
    Q_OBJECT

public:
    // How long the splash stays, in milliseconds.
    static constexpr int DefaultInterval = 3000;

    // The timer runs from here; Interval is shorter only in tests.
    explicit TForm3(TForm2& Form2, int Interval = DefaultInterval, QWidget* Parent = nullptr);

    // Shows the window modally and returns once it has closed.
    void ShowModal();

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Loads the settings into the options dialog; runs once, when the window first becomes active.
    void FormActivate();
    // Closes the window.
    void Timer1Timer();
    void Activated();

    QLabel* Image1;
    QTimer* Timer1;

    TForm2& FForm2;
    bool FActivated = false;
};
