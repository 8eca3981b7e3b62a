#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

/** A picture of one colour, encoded in the given format ("PNG", "JPEG", "BMP"), for tests of
 *  pictures in entries; different colours give different bytes. */
QByteArray pictureBytes(const char *format, QSize size, QColor colour);
