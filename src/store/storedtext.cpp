/*
 * Decodes as UTF-8 and falls back to Windows-1252 on an error.
 */
#include "store/storedtext.h"

#include "text/windows1252.h"

#include <QStringDecoder>

namespace StoredText {

QString decode(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Windows1252::decode(bytes.toByteArray());
}

} // namespace StoredText
