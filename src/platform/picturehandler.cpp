/*
 * Takes over the layout and drawing of inline images in a text document. The layout asks
 * intrinsicSize for the room a picture needs, and drawObject later fills that rectangle with an
 * image from the cache or a fresh decode.
 */
#include "platform/picturehandler.h"

#include "platform/rtf/textpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace {

// Decoded pictures kept, in kilobytes.
constexpr int CacheKilobytes = 128 * 1024;

} // namespace

PictureHandler::PictureHandler(QObject *parent) : QObject(parent), m_images(CacheKilobytes) {}

void PictureHandler::install(QTextDocument &document)
{
    // Handlers belong to the layout, so a document that is given another layout needs this call
    // again.
    document.documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

QSizeF PictureHandler::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QTextImageFormat picture = format.toImageFormat();
    QSizeF size(picture.width(), picture.height());
    if (size.isEmpty())
        size = QSizeF(16, 16);
    // Wider than the text: shown at the text's width, in proportion.
    const qreal available = document->textWidth() - 2 * document->documentMargin() - 1;
    // With a text width of 409 and a margin of 4, 400 remain, so an 800 x 600 picture becomes 400
    // x 300. Without a set text width the value is negative and nothing is scaled.
    if (available > 16 && size.width() > available)
        size = QSizeF(available, size.height() * available / size.width());
    return size;
}

QImage PictureHandler::image(const QTextFormat &format, QSize size)
{
    // The size is part of the key, so one picture shown at two sizes has two entries.
    const QString key =
        format.toImageFormat().name() + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    if (const QImage *cached = m_images.object(key))
        return *cached;
    QImage decoded;
    // A large picture is decoded at the size it is shown, not whole.
    if (format.hasProperty(TextPicture::EncodedProperty))
        decoded = TextPicture::decode(format.property(TextPicture::EncodedProperty).toByteArray(), size);
    if (decoded.isNull())
        decoded = TextPicture::placeholderImage(size);
    // Even a tiny image costs 1, so it counts towards the limit. The cache may delete an image at
    // once if it exceeds the whole limit, which is why the local copy is returned.
    const int kilobytes = static_cast<int>(std::max<qsizetype>(1, decoded.sizeInBytes() / 1024));
    m_images.insert(key, new QImage(decoded), kilobytes);
    return decoded;
}

void PictureHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                const QTextFormat &format)
{
    // On a screen with a pixel ratio of 2, a 200 x 100 rectangle needs 400 x 200 pixels to look
    // sharp.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * scale).toSize().expandedTo(QSize(1, 1));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, image(format, pixels));
    painter->restore();
}
