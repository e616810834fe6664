// TForm5, the about box: the program's picture, with a strip that opens the maker's web page.
#pragma once

#include <QWidget>

class QLabel;
class TSpeedButton;
class TkorUrl;

// The maker's web page, where the about box's link goes.
inline constexpr const char* MakerPageUrl = "https://veltrane.example/";

class TForm5 : public QWidget {
    Q_OBJECT

public:
    explicit TForm5(QWidget* Parent = nullptr);

private:
    // The link strip: opens the maker's page in the default browser.
    void SpeedButton1Click();

    QLabel* Image1;
    TSpeedButton* SpeedButton1;
    TkorUrl* korUrl1;
};
