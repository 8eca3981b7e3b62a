#pragma once

#include <QByteArray>
#include <QString>

/** Reads a picture file a person chose or dropped into an entry. */
namespace PictureFile {

/** Whether the file's name is that of a picture file the entry box takes. */
bool hasPictureName(const QString &path);

/** The file's picture in its stored form (PNG or JPEG as it is, other images as PNG); empty,
 *  with the reason in errorText, when the file cannot be read, is larger than 20 MB, or is no
 *  picture. */
QByteArray read(const QString &path, QString *errorText);

} // namespace PictureFile
