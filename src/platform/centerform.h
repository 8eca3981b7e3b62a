#pragma once

#include <QPointF>
#include <QSizeF>

class QWidget;

/** The top-left corner, in twips, that puts a window of the given outer size in the middle of a
 *  screen of the given size. Computed in single precision; a window larger than the screen gets
 *  a negative coordinate, which is kept. */
QPointF centeredOrigin(QSizeF screenTwips, QSizeF windowTwips);

/** Moves the window to the middle of its screen without changing its size: its outer size,
 *  frame and menu bar included, is centred. A window not shown yet is centred again with its
 *  frame once a window manager has framed it. */
void CenterForm(QWidget &window);
