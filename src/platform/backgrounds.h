#pragma once

#include <QImage>
#include <QPixmap>

/** The background pictures of the windows, drawn in code at their designed pixel sizes. */
namespace Backgrounds {

/** The main window: 556 x 414 parchment with the title at the top left and slanted rows of
 *  weekday-and-date text. */
QPixmap parchment();

/** The splash window: 408 x 271, dark, with the title at the top left. */
QPixmap splash();

/** The login window: 399 x 233 with the title and the captions "Login Name" and "Password"
 *  to the left of the two boxes. */
QPixmap login();

/** The About window: 408 x 271, dark, with the title. */
QPixmap about();

/** The Options window: a 556 x 80 banner strip. */
QPixmap optionsBanner();

/** The program's icon, a diary page with a quill, drawn at the given size (the same drawing as
 *  resources/icons/quillo96.svg). Needs no window system. */
QImage icon(int size);

} // namespace Backgrounds
