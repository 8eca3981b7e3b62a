#pragma once

#include <QRect>

class QWidget;

/** Positions and sizes of the windows are designed in twips (1/1440 inch). Qt works in logical
 *  pixels at 96 dpi, so one logical pixel is 15 twips. */
namespace Twips {

inline constexpr double PerPixel = 15.0;

/** Twips to logical pixels, rounded to the nearest pixel. */
int toPixels(double twips);

/** Logical pixels to twips. */
double fromPixels(double pixels);

/** A rectangle given as left, top, width, height in twips, in logical pixels. */
QRect rect(double left, double top, double width, double height);

/** Places a widget at a designed position and size in twips, relative to its parent. */
void place(QWidget &widget, double left, double top, double width, double height);

} // namespace Twips
