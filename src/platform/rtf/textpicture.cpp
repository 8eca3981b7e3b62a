/*
 * Turns encoded picture bytes into image formats that carry those bytes, and such formats back
 * into images a document can draw. New data goes through storable(), then pictureFormat() or
 * placeholderFormat() wraps bytes under a name made from their hash. Later addResource() decodes
 * what the format holds and registers the result under that same name. The width and height in the
 * format are the shown size, which also limits how much is decoded.
 */
#include "platform/rtf/textpicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace TextPicture {
namespace {

constexpr QSizeF PlaceholderSize(64, 64);

// The size, made smaller in proportion when it is larger than a picture is shown.
QSizeF withinShownSize(QSizeF size)
{
    const double largest = std::max(size.width(), size.height());
    if (largest <= MaxShownPixels)
        return size;
    // One factor for both sides keeps the proportions: 16896 x 1000 is multiplied by 0.5 and
    // becomes 8448 x 500.
    return size * (MaxShownPixels / largest);
}

// The name depends on the bytes alone, so equal pictures get equal names.
QString resourceName(QByteArrayView bytes)
{
    return QStringLiteral("quillo-picture:") +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

QImage placeholderImage(QSizeF size)
{
    // Each side is held between 8 and 2000 on its own, which bounds the memory used; 8448 x 100
    // becomes 2000 x 100.
    const QSize pixels = size.toSize().expandedTo(QSize(8, 8)).boundedTo(QSize(2000, 2000));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The outline reaches one pixel beyond the width and height given, so one less keeps its right
    // and bottom edges inside the image.
    painter.drawRect(0, 0, pixels.width() - 1, pixels.height() - 1);
    painter.drawLine(0, 0, pixels.width() - 1, pixels.height() - 1);
    painter.drawLine(0, pixels.height() - 1, pixels.width() - 1, 0);
    return image;
}

Encoding encodingOf(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n")))
        return Encoding::Png;
    if (bytes.startsWith(QByteArrayView("\xff\xd8\xff")))
        return Encoding::Jpeg;
    return Encoding::None;
}

bool isPicture(const QTextFormat &format)
{
    return format.isImageFormat() &&
           (format.hasProperty(EncodedProperty) || format.hasProperty(RtfGroupProperty));
}

QSize naturalSize(const QByteArray &encoded)
{
    QByteArray data = encoded;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    // This bit is also set in the 270 degree and the mirrored quarter turns, so every sideways
    // picture has its sides swapped: 4000 x 3000 is reported as 3000 x 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

QImage decode(const QByteArray &encoded, QSize size)
{
    QByteArray data = encoded;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // The reader scales before it turns the picture.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // Scales down only when both sides are larger than asked for; 4000 x 3000 for 800 x 800 is
    // read as 800 x 600. The default size is invalid, so it gives the whole picture.
    if (size.isValid() && natural.isValid() && natural.width() > size.width() &&
        natural.height() > size.height())
        reader.setScaledSize(natural.scaled(size, Qt::KeepAspectRatio));
    return reader.read();
}

QTextImageFormat pictureFormat(const QByteArray &encoded, QSizeF size)
{
    if (encodingOf(encoded) == Encoding::None)
        return {};
    if (size.isEmpty()) {
        const QSize natural = naturalSize(encoded);
        // The signature matched but the header gives no usable size, so the result is the same
        // nameless format as for other bytes.
        if (natural.isEmpty())
            return {};
        size = natural;
    }
    size = withinShownSize(size);
    QTextImageFormat format;
    format.setName(resourceName(encoded));
    format.setWidth(size.width());
    format.setHeight(size.height());
    format.setProperty(EncodedProperty, encoded);
    return format;
}

QTextImageFormat placeholderFormat(const QByteArray &rtfGroup, QSizeF size)
{
    if (size.isEmpty())
        size = PlaceholderSize;
    size = withinShownSize(size);
    QTextImageFormat format;
    format.setName(resourceName(rtfGroup));
    format.setWidth(size.width());
    format.setHeight(size.height());
    format.setProperty(RtfGroupProperty, rtfGroup);
    return format;
}

QByteArray storable(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > MaxBytes)
        return {};
    // PNG and JPEG have only their header read here; damage further on shows up in decode().
    if (encodingOf(data) != Encoding::None)
        return naturalSize(data).isEmpty() ? QByteArray() : data;
    QImage image;
    if (!image.loadFromData(data) || image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

void addResource(QTextDocument &document, const QTextFormat &format)
{
    if (!isPicture(format))
        return;
    const QTextImageFormat image = format.toImageFormat();
    const QUrl name(image.name());
    QImage decoded;
    if (format.hasProperty(EncodedProperty))
        decoded = decode(format.property(EncodedProperty).toByteArray(),
                         QSizeF(image.width(), image.height()).toSize());
    // Reached both for a kept RTF group, which is never decoded, and for encoded bytes that fail
    // to decode.
    if (decoded.isNull())
        decoded = placeholderImage(QSizeF(image.width(), image.height()));
    document.addResource(QTextDocument::ImageResource, name, decoded);
}

void addResources(QTextDocument &document)
{
    const QList<QTextFormat> formats = document.allFormats();
    for (const QTextFormat &format : formats)
        addResource(document, format);
}

} // namespace TextPicture
