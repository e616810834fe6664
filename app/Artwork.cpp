/*
 * Renders a named SVG resource onto a transparent pixmap sized in device pixels, so it stays sharp
 * on dense screens.
 */
#include "app/Artwork.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>

QPixmap ArtworkPicture(const QString& Name, QSize Size)
{
    const qreal Ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QSvgRenderer Renderer(QStringLiteral(":/veltrane/%1.svg").arg(Name));
    // A Size of 100x50 at ratio 2 allocates 200x100 pixels, while the painter below still works in
    // 100x50 units.
    QPixmap Picture(Size * Ratio);
    Picture.setDevicePixelRatio(Ratio);
    Picture.fill(Qt::transparent);
    if (!Renderer.isValid()) {
        qWarning("veltrane: the picture %s is missing from the artwork", qPrintable(Name));
        return Picture;
    }
    QPainter Painter(&Picture);
    Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Size)));
    return Picture;
}
