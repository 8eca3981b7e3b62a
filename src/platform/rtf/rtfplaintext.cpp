#include "platform/rtf/rtfreader.h"

#include "text/windows1252.h"

#include <QStringDecoder>

namespace RtfReader {
namespace {

// Keeps the text of the runs and the ends of paragraphs; formatting and pictures go.
class PlainTextSink : public RtfSink
{
public:
    QString words;

    void text(QStringView run, const RtfCharFormat &) override
    {
        const qsizetype from = words.size();
        words += run;
        for (qsizetype i = from; i < words.size(); ++i) {
            if (words[i] == QChar::LineSeparator)
                words[i] = QLatin1Char('\n');
        }
    }
    void picture(const RtfPicture &, const RtfCharFormat &) override {}
    void paragraphEnd(const RtfParagraphFormat &) override { words += QLatin1Char('\n'); }
    void documentEnd(const RtfParagraphFormat &) override {}
};

QString decoded(QByteArrayView data, QStringConverter::Flags flags)
{
    // Text stored by another tool: UTF-8 when it is, otherwise the ANSI code page.
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = Windows1252::decode(data.toByteArray());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    removeNonText(text);
    return text;
}

} // namespace

QString decodeText(QByteArrayView data)
{
    return decoded(data, QStringConverter::Flag::Stateless);
}

QString decodeTextPiece(QByteArrayView data)
{
    return decoded(data, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

QString plainText(QByteArrayView data)
{
    if (!isRtf(data))
        return decodeText(data);
    PlainTextSink sink;
    parse(data, sink);
    removeNonText(sink.words);
    return sink.words;
}

} // namespace RtfReader
