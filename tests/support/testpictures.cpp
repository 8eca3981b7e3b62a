/*
 * Fills an image with the colour and encodes it through a buffer that writes into the returned
 * array.
 */
#include "support/testpictures.h"

#include <QBuffer>
#include <QImage>

QByteArray pictureBytes(const char *format, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
