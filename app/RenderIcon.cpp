// Build tool: draws the program's SVG icon as a square PNG of each size asked for, with Qt's own
// SVG renderer, for the icon theme. Usage: veltrane-render-icon ICON.svg SIZE OUT.png [SIZE OUT.png]...
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication Application(argc, argv);
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() < 4 || Arguments.size() % 2 != 0) {
        std::fprintf(stderr, "Usage: veltrane-render-icon ICON.svg SIZE OUT.png [SIZE OUT.png]...\n");
        return 2;
    }
    QSvgRenderer Renderer(Arguments[1]);
    if (!Renderer.isValid()) {
        std::fprintf(stderr, "veltrane-render-icon: cannot read %s\n", qPrintable(Arguments[1]));
        return 1;
    }
    for (qsizetype I = 2; I + 1 < Arguments.size(); I += 2) {
        bool Number = false;
        const int Size = Arguments[I].toInt(&Number);
        if (!Number || Size <= 0) {
            std::fprintf(stderr, "veltrane-render-icon: not a size: %s\n", qPrintable(Arguments[I]));
            return 2;
        }
        QImage Icon(Size, Size, QImage::Format_ARGB32_Premultiplied);
        Icon.fill(Qt::transparent);
        {
            QPainter Painter(&Icon);
            Painter.setRenderHint(QPainter::Antialiasing);
            Renderer.render(&Painter, QRectF(0, 0, Size, Size));
        }
        if (!Icon.save(Arguments[I + 1], "PNG")) {
            std::fprintf(stderr, "veltrane-render-icon: cannot write %s\n", qPrintable(Arguments[I + 1]));
            return 1;
        }
    }
    return 0;
}
