/*
 * Finds and draws pictures by resource name, with two sets of the same functions chosen at build
 * time: one renders an SVG at the pixel size needed, the other picks a PNG and scales it if its
 * pixels differ. In both, Render marks the pixmap with the screen's ratio, so that it is laid out
 * at the size asked for.
 */
#include "platform/Pictures.h"

#include <QFile>
#include <QPainter>

#ifdef LUMO_SVG_PICTURES
#include <QSvgRenderer>
#endif

namespace Pictures {

#ifdef LUMO_SVG_PICTURES

bool Exists(const QString &name)
{
    return QFile::exists(name + QStringLiteral(".svg"));
}

QPixmap Render(const QString &name, QSize size, qreal ratio)
{
    const QString file = name + QStringLiteral(".svg");
    if (!QFile::exists(file))
        return {};
    QSvgRenderer renderer(file);
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    renderer.render(&p);
    p.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon Icon(const QString &name)
{
    return QIcon(name + QStringLiteral(".svg"));
}

#else

bool Exists(const QString &name)
{
    return QFile::exists(name + QStringLiteral(".png"));
}

QPixmap Render(const QString &name, QSize size, qreal ratio)
{
    const QString twice = name + QStringLiteral("@2x.png");
    QPixmap source(ratio > 1 && QFile::exists(twice) ? twice : name + QStringLiteral(".png"));
    if (source.isNull())
        return {};
    // A 16 by 16 picture at ratio 1.25 needs 20 by 20 pixels, scaled down from the 32 by 32 of its
    // @2x file.
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (source.size() != pixels)
        source = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    source.setDevicePixelRatio(ratio);
    return source;
}

QIcon Icon(const QString &name)
{
    QIcon icon;
    // Only files that exist are added, so an unknown name gives a null icon.
    for (const QString &file : {name + QStringLiteral(".png"), name + QStringLiteral("@2x.png")})
        if (QFile::exists(file))
            icon.addFile(file);
    return icon;
}

#endif

} // namespace Pictures
