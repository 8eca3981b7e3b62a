/*
 * Turns clipboard or drop data into a document in the form an entry stores. The read function
 * takes the richest kind on offer, in the order RTF, HTML, picture files, a single picture, plain
 * text, and builds a document from that one kind alone. Images inside HTML are swapped for
 * pictures that carry their own bytes. Each path ends in normalise, which writes the document as
 * RTF and reads it back, so that what the RTF does not hold is gone before the result is handed
 * over.
 */
#include "platform/pastedcontent.h"

#include "platform/picturefile.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textpicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace PastedContent {
namespace {

// Searched in this order; the first type the data offers is the one read.
const QString RtfMimeTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                QStringLiteral("text/richtext")};
const QString PictureMimeTypes[] = {QStringLiteral("image/png"), QStringLiteral("image/jpeg")};

// A document that loads nothing the pasted HTML names (style sheets, pictures): what it needs
// is taken by this code alone, from inline data and files on this computer.
class PastedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QString rtfMimeType(const QMimeData &source)
{
    for (const QString &type : RtfMimeTypes)
        if (source.hasFormat(type))
            return type;
    return QString();
}

// All or nothing: one web address or one file without a picture name makes the list empty, so a
// mixed drop is not treated as pictures.
QList<QString> pictureFiles(const QMimeData &source)
{
    QList<QString> files;
    if (!source.hasUrls())
        return files;
    for (const QUrl &url : source.urls()) {
        if (!url.isLocalFile() || !PictureFile::hasPictureName(url.toLocalFile()))
            return {};
        files.append(url.toLocalFile());
    }
    return files;
}

// The picture an HTML image names: inline data, or a file on this computer. Pictures on the
// web are not fetched.
QByteArray htmlPicture(const QString &source)
{
    const QUrl url(source);
    QByteArray data;
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        // The path stays percent-encoded here so that it is decoded once, below, straight into
        // bytes. Decoding it as text first could damage raw picture data.
        const QString path = url.path(QUrl::FullyEncoded);
        const qsizetype comma = path.indexOf(QLatin1Char(','));
        if (comma < 0)
            return {};
        const QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1).toLatin1());
        // For "data:image/png;base64,AAAA" the part before the comma ends in ";base64", so "AAAA"
        // is decoded as Base64. Without that ending the percent-decoded bytes are the picture data
        // themselves.
        data = path.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                   ? QByteArray::fromBase64(payload)
                   : payload;
    } else if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        // Only a file of its own: a device or a pipe named there would never end.
        QFile file(url.toLocalFile());
        // Reading stops one byte past the limit: memory use stays bounded, and an oversized file
        // still shows as longer than MaxBytes.
        if (file.open(QIODevice::ReadOnly))
            data = file.read(TextPicture::MaxBytes + 1);
    }
    return TextPicture::storable(data);
}

// Replaces the images of imported HTML by pictures that carry their own bytes, or removes
// them when their bytes are not at hand.
void takeHtmlPictures(QTextDocument &document)
{
    // The images are gathered first and replaced afterwards, because editing the document during
    // the walk would upset the block and fragment iterators.
    QList<QPair<int, QTextImageFormat>> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat() ||
                TextPicture::isPicture(fragment.charFormat()))
                continue;
            // Neighbouring images of equal format share one fragment, with one character for each
            // image. A fragment of length 3 at position 10 gives the positions 10, 11 and 12.
            for (int offset = 0; offset < fragment.length(); ++offset)
                images.append({fragment.position() + offset, fragment.charFormat().toImageFormat()});
        }
    }
    // From the end, so that the positions before stay as they are.
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + 1, QTextCursor::KeepAnchor);
        const QTextImageFormat &image = it->second;
        QSizeF size;
        // A size is passed on when both measures are given; otherwise it stays invalid, and an
        // image with just a width is handled below.
        if (image.hasProperty(QTextFormat::ImageWidth) && image.hasProperty(QTextFormat::ImageHeight))
            size = QSizeF(image.width(), image.height());
        const QByteArray bytes = htmlPicture(image.name());
        QTextImageFormat picture = bytes.isEmpty() ? QTextImageFormat()
                                                   : TextPicture::pictureFormat(bytes, size);
        if (!picture.name().isEmpty() && image.hasProperty(QTextFormat::ImageWidth) &&
            !image.hasProperty(QTextFormat::ImageHeight)) {
            // Only a width given: the height follows in proportion.
            const QSize natural = TextPicture::naturalSize(bytes);
            picture.setWidth(image.width());
            // A picture of 400 x 300 pixels with a given width of 200 gets the height 300 * 200 /
            // 400 = 150. The lower bound of 1 prevents a division by zero.
            picture.setHeight(natural.height() * image.width() / std::max(1, natural.width()));
        }
        if (picture.name().isEmpty())
            cursor.removeSelectedText();
        else
            cursor.setCharFormat(picture);
    }
}

void insertPicture(QTextDocument &document, const QByteArray &bytes)
{
    const QTextImageFormat picture = TextPicture::pictureFormat(bytes);
    // An empty name marks bytes that gave no picture; the document then stays as it is.
    if (picture.name().isEmpty())
        return;
    QTextCursor cursor(&document);
    // Adding at the end keeps several dropped files in their order.
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(picture);
}

bool hasPicture(const QMimeData &source)
{
    if (source.hasImage())
        return true;
    for (const QString &type : PictureMimeTypes)
        if (source.hasFormat(type))
            return true;
    return false;
}

} // namespace

bool hasRichContent(const QMimeData &source)
{
    if (!rtfMimeType(source).isEmpty() || source.hasHtml() || hasPicture(source))
        return true;
    return !pictureFiles(source).isEmpty();
}

void normalise(QTextDocument &document)
{
    // The whole document is written to bytes before the reader fills the same document again, so
    // nothing is read from a document that is being changed.
    const QByteArray stored = RtfWriter::write(document);
    RtfReader::read(stored, document);
}

std::unique_ptr<QTextDocument> read(const QMimeData &source, const QFont &font, QString *errorText)
{
    std::unique_ptr<QTextDocument> document = std::make_unique<PastedDocument>();
    document->setDefaultFont(font);
    // The document is built in several edits, none of which needs an undo step.
    document->setUndoRedoEnabled(false);
    const QString rtf = rtfMimeType(source);
    const QList<QString> files = pictureFiles(source);
    if (!rtf.isEmpty()) {
        RtfReader::read(source.data(rtf), *document);
    } else if (source.hasHtml()) {
        document->setHtml(source.html());
        takeHtmlPictures(*document);
    } else if (!files.isEmpty()) {
        for (const QString &file : files) {
            QString error;
            const QByteArray bytes = PictureFile::read(file, &error);
            // The first failure is the one reported, and just when the caller's text is empty on
            // entry; a null errorText is allowed. Later files are still tried.
            if (bytes.isEmpty() && errorText && errorText->isEmpty())
                *errorText = error;
            insertPicture(*document, bytes);
        }
    } else if (hasPicture(source)) {
        QByteArray bytes;
        for (const QString &type : PictureMimeTypes)
            if (source.hasFormat(type))
                bytes = TextPicture::storable(source.data(type));
        // The PNG or JPEG data offered directly is preferred, as it needs no new encoding. When it
        // yields nothing, the decoded image on offer is encoded as PNG.
        if (bytes.isEmpty()) {
            const QImage image =
                source.hasImage() ? qvariant_cast<QImage>(source.imageData()) : QImage();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "PNG"))
                bytes.clear();
        }
        // The check comes after the encoding because a PNG made here can be much larger than the
        // data the image came from.
        if (bytes.size() > TextPicture::MaxBytes) {
            if (errorText)
                *errorText = QStringLiteral("The picture is larger than 20 MB and cannot be "
                                            "inserted.");
            bytes.clear();
        }
        insertPicture(*document, bytes);
    } else {
        document->setPlainText(source.text());
    }
    normalise(*document);
    // Set again after the reader has refilled the document, so the result has the box's font
    // whatever the reading did to it.
    document->setDefaultFont(font);
    return document;
}

} // namespace PastedContent
