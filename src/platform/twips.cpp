/*
 * Converts between twips and logical pixels and places widgets by them.
 */
#include "platform/twips.h"

#include <QWidget>

#include <cmath>

namespace Twips {

int toPixels(double twips)
{
    // Halves round away from zero: 22.5 twips give 2 pixels, -22.5 give -2.
    return static_cast<int>(std::lround(twips / PerPixel));
}

double fromPixels(double pixels)
{
    return pixels * PerPixel;
}

QRect rect(double left, double top, double width, double height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

void place(QWidget &widget, double left, double top, double width, double height)
{
    widget.setGeometry(rect(left, top, width, height));
}

} // namespace Twips
