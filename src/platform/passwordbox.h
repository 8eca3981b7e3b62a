#pragma once

class QLineEdit;

/** Makes a text box a pass-phrase box that shows "*" for each character typed, whatever the
 *  style's own mask character, and shows no character in the clear even for a moment. */
void makePasswordBox(QLineEdit &box);
