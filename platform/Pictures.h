#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, named by their resource path without an
// extension (":/pictures/stay"). They are drawn as SVG; a build without Qt's
// SVG module (Windows) carries PNGs rendered from the same SVGs at build
// time instead: NAME.png at the picture's own size and NAME@2x.png at twice
// that, for screens of a higher pixel ratio.
namespace Pictures {

bool Exists(const QString &name);
// The picture at a size in device-independent pixels, for a screen of the
// given pixel ratio; null when there is no such picture.
QPixmap Render(const QString &name, QSize size, qreal ratio);
QIcon Icon(const QString &name);

} // namespace Pictures
