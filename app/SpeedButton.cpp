/*
 * Draws a picture button and, once it is marked as a link, gives it keyboard focus, Enter and its
 * own accessible interface. Mouse, key and screen reader all end in the button's clicked signal.
 * The link flag is the shared state: the key handler, the painting and the accessibility factory
 * each read it. Qt caches an accessible interface once made, so MakeLink belongs before anything
 * asks for one.
 */
#include "app/SpeedButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// What a screen reader is told of a link strip: a link, which its one action opens.
class TLinkAccessible : public QAccessibleWidget {
public:
    explicit TLinkAccessible(TSpeedButton* Link) : QAccessibleWidget(Link, QAccessible::Link) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& Name) override
    {
        // The same click() as for a key press, so a disabled link does nothing here either.
        if (Name == pressAction())
            static_cast<TSpeedButton*>(widget())->click();
    }
    QString text(QAccessible::Text Kind) const override
    {
        return Kind == QAccessible::Name ? widget()->accessibleName() : QAccessibleWidget::text(Kind);
    }
};

QAccessibleInterface* LinkInterface(const QString& ClassName, QObject* Object)
{
    // Qt offers a factory objects of other classes too; null leaves those, and plain buttons, to
    // Qt's own interfaces.
    auto* Button = ClassName == QLatin1String("TSpeedButton") ? qobject_cast<TSpeedButton*>(Object) : nullptr;
    // Qt's accessibility cache owns what a factory makes.
    return Button && Button->IsLink() ? new TLinkAccessible(Button) : nullptr;
}

}  // namespace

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

void TSpeedButton::MakeLink()
{
    // A static initialiser runs once, so many links still register one factory; the comma gives
    // the void call a value.
    static const bool Installed = (QAccessible::installFactory(LinkInterface), true);
    (void)Installed;
    FLink = true;
    setFocusPolicy(Qt::StrongFocus);
}

void TSpeedButton::keyPressEvent(QKeyEvent* Event)
{
    // Space is every button's; Enter opens a link too.
    if (FLink && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(Event);
}

QSize TSpeedButton::sizeHint() const
{
    // Device-independent size: a 244 pixel wide picture of ratio 2 asks for 122.
    return FPicture.isNull() ? QSize(23, 22) : FPicture.deviceIndependentSize().toSize();
}

bool TSpeedButton::event(QEvent* Event)
{
    switch (Event->type()) {
    // WA_Hover, set in the constructor, brings these events; the repaint reads underMouse()
    // afresh.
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
        // Centred: a picture 100 wide on a button 122 wide starts at 11.
        const QPoint At((width() - Size.width()) / 2, (height() - Size.height()) / 2);
        if (!isEnabled())
            Painter.setOpacity(0.4);
        Painter.drawPixmap(At + Offset, FPicture);
        // Restored so that a disabled button's fading doesn't reach what is drawn next.
        Painter.setOpacity(1.0);
    }
    if (FLink && hasFocus()) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(this);
        Focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &Painter, this);
    }
    if (Down || Hover) {
        const QRect Edge = rect().adjusted(0, 0, -1, -1);
        const QColor Light(255, 255, 255, 200), Dark(0, 0, 0, 140);
        // Light from the top left looks raised; swapping the two pens looks pressed in.
        Painter.setPen(Down ? Dark : Light);
        Painter.drawLine(Edge.topLeft(), Edge.topRight());
        Painter.drawLine(Edge.topLeft(), Edge.bottomLeft());
        Painter.setPen(Down ? Light : Dark);
        Painter.drawLine(Edge.bottomLeft(), Edge.bottomRight());
        Painter.drawLine(Edge.topRight(), Edge.bottomRight());
    }
}
