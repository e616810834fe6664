// A flat picture button that lies on artwork: it shows its picture, a thin raised edge while the
// mouse is over it and a lowered one while pressed. It takes no keyboard focus, unless it is a
// link (MakeLink).
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class TSpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TSpeedButton(QWidget* Parent);

    void SetPicture(const QPixmap& Picture);
    const QPixmap& Picture() const { return FPicture; }

    // A link: reached by Tab, opened by Enter or Space, its focus drawn, and a link to screen
    // readers rather than a button.
    void MakeLink();
    bool IsLink() const { return FLink; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QPixmap FPicture;
    bool FLink = false;
};
