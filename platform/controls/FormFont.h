#pragma once

#include <QFont>

// The face that stands in for the classic 11-pixel dialog font of forms.
// Liberation Sans has that font's proportions; narrowed by 4 % it keeps
// every caption inside the places laid out for the classic face.
inline QFont FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStretch(96);
    return font;
}
