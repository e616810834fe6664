// A flat picture button that lies on artwork: it shows its picture, a thin raised edge while the
// mouse is over it and a lowered one while pressed. It takes no keyboard focus.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class TSpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TSpeedButton(QWidget* Parent);

    void SetPicture(const QPixmap& Picture);
    const QPixmap& Picture() const { return FPicture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    QPixmap FPicture;
};
