#include "app/SpeedButton.h"

#include <QEvent>
#include <QPainter>

TSpeedButton::TSpeedButton(QWidget* Parent) : QAbstractButton(Parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void TSpeedButton::SetPicture(const QPixmap& Picture)
{
    FPicture = Picture;
    update();
}

QSize TSpeedButton::sizeHint() const
{
    return FPicture.isNull() ? QSize(23, 22) : FPicture.deviceIndependentSize().toSize();
}

bool TSpeedButton::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(Event);
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const bool Down = isDown();
    const bool Hover = underMouse() && isEnabled();
    const QPoint Offset = Down ? QPoint(1, 1) : QPoint(0, 0);

    if (!FPicture.isNull()) {
        const QSize Size = FPicture.deviceIndependentSize().toSize();
        const QPoint At((width() - Size.width()) / 2, (height() - Size.height()) / 2);
        if (!isEnabled())
            Painter.setOpacity(0.4);
        Painter.drawPixmap(At + Offset, FPicture);
        Painter.setOpacity(1.0);
    }
    if (Down || Hover) {
        const QRect Edge = rect().adjusted(0, 0, -1, -1);
        const QColor Light(255, 255, 255, 200), Dark(0, 0, 0, 140);
        Painter.setPen(Down ? Dark : Light);
        Painter.drawLine(Edge.topLeft(), Edge.topRight());
        Painter.drawLine(Edge.topLeft(), Edge.bottomLeft());
        Painter.setPen(Down ? Light : Dark);
        Painter.drawLine(Edge.bottomLeft(), Edge.bottomRight());
        Painter.drawLine(Edge.topRight(), Edge.bottomRight());
    }
}
