/*
 * Builds fonts from family lists tried in order, so a system without the first family takes the
 * next, and the style hint guides the choice when none is installed.
 */
#include "platform/designfonts.h"

#include <QStringList>

namespace DesignFonts {

QFont msSansSerif(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QFont timesNewRoman(double pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(pointSize);
    return font;
}

QFont windowDefault()
{
    // At 96 dpi, 8.25 points are 8.25 * 96 / 72 = 11 pixels.
    return msSansSerif(8.25);
}

} // namespace DesignFonts
