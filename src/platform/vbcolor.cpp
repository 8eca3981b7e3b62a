/*
 * Takes the colour apart low byte first and ignores the top byte: 0x00FF8000 gives red 0, green
 * 128, blue 255.
 */
#include "platform/vbcolor.h"

QColor vbColor(quint32 bgr)
{
    return QColor(static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                  static_cast<int>((bgr >> 16) & 0xff));
}
