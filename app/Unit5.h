// TForm5, the about box: the program's picture, with a strip that opens the maker's page.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class TSpeedButton;
class TkorUrl;

// The maker's page, where the about box's link goes: the README as HTML, installed with the
// program (share/doc/veltrane beside its bin folder), or in the build tree the copy made there
// (share/doc/veltrane of the build folder, one folder above the program's). Its file:// address;
// raises "The page about Veltrane was not found (PATH)", naming where it should be installed.
QString MakerPageUrl(const QString& ProgramFolder);

class TForm5 : public QWidget {
    Q_OBJECT

public:
    explicit TForm5(QWidget* Parent = nullptr);

private:
    // The link strip: opens the maker's page in the default browser, looked for at each click.
    void SpeedButton1Click();

    QLabel* Image1;
    TSpeedButton* SpeedButton1;
    TkorUrl* korUrl1;
};
