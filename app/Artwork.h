// The program's own artwork, kept as SVG resources and drawn at the size a window needs.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The named picture (resources/Name.svg) drawn at Size for the screen's pixel density.
QPixmap ArtworkPicture(const QString& Name, QSize Size);
