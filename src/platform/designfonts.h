#pragma once

#include <QFont>

/** The fonts the windows were designed with, matched to what the system has: "MS Sans Serif"
 *  falls back to a sans serif and "Times New Roman" to its metric twin Liberation Serif. */
namespace DesignFonts {

QFont msSansSerif(double pointSize, bool bold = false);
QFont timesNewRoman(double pointSize);

/** The font of every control whose window sets none: the system font the windows were laid
 *  out with, MS Sans Serif 8 pt, whose texts fit the controls' designed sizes. */
QFont windowDefault();

} // namespace DesignFonts
