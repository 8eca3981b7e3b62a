#include "platform/rtf/rtfdocumentbuilder.h"

#include "platform/rtf/rtfreader.h"
#include "text/windows1252.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Document lengths are logical pixels: 15 twips each.
constexpr double TwipsPerPixel = 15.0;

Qt::Alignment alignmentOf(RtfParagraphFormat::Alignment alignment)
{
    switch (alignment) {
    case RtfParagraphFormat::Alignment::Centre:
        return Qt::AlignHCenter;
    case RtfParagraphFormat::Alignment::Right:
        return Qt::AlignRight;
    case RtfParagraphFormat::Alignment::Justify:
        return Qt::AlignJustify;
    case RtfParagraphFormat::Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document) : m_cursor(&document)
{
    document.clear();
    m_cursor = QTextCursor(&document);
}

QTextCharFormat RtfDocumentBuilder::charFormat(const RtfCharFormat &format)
{
    QTextCharFormat result;
    if (format.bold)
        result.setFontWeight(QFont::Bold);
    if (format.italic)
        result.setFontItalic(true);
    if (format.underline)
        result.setFontUnderline(true);
    if (format.strike)
        result.setFontStrikeOut(true);
    if (!format.fontFamily.isEmpty())
        result.setFontFamilies(QStringList{format.fontFamily});
    if (format.halfPoints > 0)
        result.setFontPointSize(format.halfPoints / 2.0);
    if (format.foreground.isValid())
        result.setForeground(format.foreground);
    if (format.background.isValid())
        result.setBackground(format.background);
    return result;
}

QTextBlockFormat RtfDocumentBuilder::blockFormat(const RtfParagraphFormat &format)
{
    QTextBlockFormat result;
    result.setAlignment(alignmentOf(format.alignment));
    result.setLeftMargin(format.leftIndent / TwipsPerPixel);
    result.setRightMargin(format.rightIndent / TwipsPerPixel);
    result.setTextIndent(format.firstLineIndent / TwipsPerPixel);
    result.setTopMargin(format.spaceBefore / TwipsPerPixel);
    result.setBottomMargin(format.spaceAfter / TwipsPerPixel);
    return result;
}

void RtfDocumentBuilder::text(QStringView run, const RtfCharFormat &format)
{
    m_cursor.insertText(run.toString(), charFormat(format));
}

void RtfDocumentBuilder::paragraphEnd(const RtfParagraphFormat &format)
{
    m_cursor.setBlockFormat(blockFormat(format));
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

void RtfDocumentBuilder::documentEnd(const RtfParagraphFormat &format)
{
    m_cursor.setBlockFormat(blockFormat(format));
}

namespace RtfReader {

void read(QByteArrayView data, QTextDocument &document)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    if (isRtf(data)) {
        RtfDocumentBuilder builder(document);
        parse(data, builder);
    } else {
        // Text stored by another tool: UTF-8 when it is, otherwise the ANSI code page.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = utf8.decode(data);
        if (utf8.hasError())
            text = Windows1252::decode(data.toByteArray());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        removeNonText(text);
        document.setPlainText(text);
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

} // namespace RtfReader
