#pragma once

#include <QByteArrayView>
#include <QString>

/** The text of a field as another tool may have stored it: UTF-8 when the bytes are valid
 *  UTF-8, as this program writes them; otherwise read as Windows-1252, the code page such
 *  older tools wrote, so that every byte shows as the character it stood for. */
namespace StoredText {

QString decode(QByteArrayView bytes);

} // namespace StoredText
