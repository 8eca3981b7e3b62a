/*
 * Recognises picture files by name and reads them into bytes an entry can store. A matching name
 * is just a first filter: read judges the content through TextPicture::storable. Each failure
 * gives empty bytes and a reason in errorText, which must not be null.
 */
#include "platform/picturefile.h"

#include "platform/rtf/textpicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace PictureFile {

bool hasPictureName(const QString &path)
{
    // Qt lists its formats in lower case, so "Photo.JPG" is looked up as "jpg". A name without a
    // suffix is refused.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

QByteArray read(const QString &path, QString *errorText)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = QStringLiteral("The picture \"%1\" could not be read: %2")
                         .arg(name, file.errorString());
        return {};
    }
    if (file.size() > TextPicture::MaxBytes) {
        *errorText = QStringLiteral("The picture \"%1\" is larger than 20 MB and cannot be "
                                    "inserted.").arg(name);
        return {};
    }
    // The read has its own bound, since a file can grow after its size was checked.
    const QByteArray data = file.read(TextPicture::MaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *errorText = QStringLiteral("The picture \"%1\" could not be read: %2")
                         .arg(name, file.errorString());
        return {};
    }
    const QByteArray stored = TextPicture::storable(data);
    if (stored.isEmpty()) {
        *errorText = QStringLiteral("\"%1\" is not a picture that can be inserted. Choose a PNG "
                                    "or JPEG picture.").arg(name);
        return {};
    }
    // Checked a second time because an image converted to PNG can be larger than its file.
    if (stored.size() > TextPicture::MaxBytes) {
        *errorText = QStringLiteral("The picture \"%1\" is larger than 20 MB and cannot be "
                                    "inserted.").arg(name);
        return {};
    }
    return stored;
}

} // namespace PictureFile
