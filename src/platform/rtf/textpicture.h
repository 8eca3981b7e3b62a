#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QTextFormat>

class QTextDocument;

/** Pictures in a text document. A picture is an image character whose format carries the
 *  picture's own encoded bytes, so that it travels with the text through copies, fragments and
 *  clones and is written back exactly as it was read. PNG and JPEG pictures are shown; pictures
 *  of other kinds keep their RTF group as it was read and are shown as a placeholder. */
namespace TextPicture {

/** The largest picture file or pasted picture taken into an entry. */
constexpr qsizetype MaxBytes = 20 * 1024 * 1024;
/** The largest width or height a picture is shown at, in pixels (four pages of 22 inches);
 *  a larger picture is shown smaller, in proportion. */
constexpr double MaxShownPixels = 8448;

enum Property {
    /** The encoded PNG or JPEG picture. */
    EncodedProperty = QTextFormat::UserProperty + 0x5100,
    /** The RTF group of a picture that is not shown, kept to be written back. */
    RtfGroupProperty,
};

enum class Encoding { None, Png, Jpeg };

/** What the bytes are, by their signature. */
Encoding encodingOf(QByteArrayView bytes);

/** Whether the format is one of our pictures. */
bool isPicture(const QTextFormat &format);

/** The format of a PNG or JPEG picture shown at the given size in pixels; an empty size shows
 *  it at its natural size. The format has no name when the bytes are no picture. */
QTextImageFormat pictureFormat(const QByteArray &encoded, QSizeF size = {});

/** The format of a picture of another kind, kept as its RTF group. */
QTextImageFormat placeholderFormat(const QByteArray &rtfGroup, QSizeF size);

/** The picture's natural size in pixels as it is shown (turned as a photo's orientation says),
 *  read from its header; invalid when it is none. */
QSize naturalSize(const QByteArray &encoded);

/** What stands for a picture that is not shown: a grey box with a cross, about the size given. */
QImage placeholderImage(QSizeF size);

/** Decodes the picture upright (as a photo's orientation says); a picture larger than the
 *  given size is decoded at that size, not whole. Null when it is no picture. */
QImage decode(const QByteArray &encoded, QSize size = {});

/** Brings any image data (PNG, JPEG, or another format Qt reads) to the stored form: PNG and
 *  JPEG stay as they are, other images become PNG. Empty when the data is no image. */
QByteArray storable(const QByteArray &data);

/** Makes the pictures of the document's formats known to it as image resources, decoded, so
 *  that a printout or any view without the entry box's own drawing of pictures shows them. */
void addResources(QTextDocument &document);

/** The same for one picture format. */
void addResource(QTextDocument &document, const QTextFormat &format);

} // namespace TextPicture
