// TForm4, the password dialog: the password typed twice becomes the main window's Password.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TForm1;

class TForm4 : public QWidget {
    Q_OBJECT

public:
    TForm4(TForm1& Form1, QWidget* Parent = nullptr);

    void BitBtn1Click();
    void SpeedButton1Click();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QToolButton* SpeedButton1;

private:
    TForm1& FForm1;
};
