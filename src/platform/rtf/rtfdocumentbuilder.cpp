/*
 * Turns the reader's stream of text runs, pictures and paragraph ends into blocks of a
 * QTextDocument, and offers the entry point that reads RTF or plain text. A paragraph's format
 * arrives with its end, so it is applied to the block the cursor is still in. The next block is
 * opened only when more content comes. Lists are remembered by number and level, so that items
 * apart from each other can join the same one. documentEnd() closes the edit block that the
 * constructor opened.
 */
#include "platform/rtf/rtfdocumentbuilder.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/textpicture.h"
#include "text/windows1252.h"

#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>

namespace {

// Document lengths are logical pixels: 15 twips each.
constexpr double TwipsPerPixel = 15.0;
// The colour links are shown in when their text has none of its own.
const QColor LinkColour(0, 0, 0xff);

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

QTextListFormat::Style listStyleOf(RtfListKind kind)
{
    switch (kind) {
    case RtfListKind::Circle:
        return QTextListFormat::ListCircle;
    case RtfListKind::Square:
        return QTextListFormat::ListSquare;
    case RtfListKind::Decimal:
        return QTextListFormat::ListDecimal;
    case RtfListKind::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case RtfListKind::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case RtfListKind::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case RtfListKind::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    case RtfListKind::Bullet:
    case RtfListKind::None:
        break;
    }
    return QTextListFormat::ListDisc;
}

} // namespace

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument &document) : m_cursor(&document)
{
    document.clear();
    m_cursor = QTextCursor(&document);
    m_cursor.beginEditBlock();
}

RtfDocumentBuilder::~RtfDocumentBuilder()
{
    // If parsing stops before documentEnd(), the edit block still has to be closed; m_finished
    // keeps it from being closed twice.
    if (!m_finished)
        m_cursor.endEditBlock();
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
    // RTF counts font sizes in half points: 19 becomes 9.5 points. Zero or less leaves the size
    // unset, so the document's default font applies.
    if (format.halfPoints > 0)
        result.setFontPointSize(format.halfPoints / 2.0);
    if (format.foreground.isValid())
        result.setForeground(format.foreground);
    if (format.background.isValid())
        result.setBackground(format.background);
    if (!format.link.isEmpty()) {
        // Links look like links: underlined unless their text says not, and blue unless their
        // text has a colour.
        result.setAnchor(true);
        result.setAnchorHref(format.link);
        if (!format.underlineNone)
            result.setFontUnderline(true);
        if (!format.foreground.isValid())
            result.setForeground(LinkColour);
    }
    return result;
}

QTextBlockFormat RtfDocumentBuilder::blockFormat(const RtfParagraphFormat &format)
{
    QTextBlockFormat result;
    result.setAlignment(alignmentOf(format.alignment));
    // A list item's indent is its level's: the list sets it.
    if (format.listKind == RtfListKind::None) {
        // A left indent of 720 twips becomes 48 pixels, and a first line indent of -360 becomes
        // -24, a hanging indent.
        result.setLeftMargin(format.leftIndent / TwipsPerPixel);
        result.setTextIndent(format.firstLineIndent / TwipsPerPixel);
    }
    result.setRightMargin(format.rightIndent / TwipsPerPixel);
    result.setTopMargin(format.spaceBefore / TwipsPerPixel);
    result.setBottomMargin(format.spaceAfter / TwipsPerPixel);
    return result;
}

void RtfDocumentBuilder::beginContent()
{
    // The break is put off until something follows it; otherwise a text closed by a paragraph end
    // would gain an empty last paragraph. The new block starts with default formats, so it does
    // not inherit those of the block before.
    if (!m_paragraphEnded)
        return;
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_paragraphEnded = false;
}

void RtfDocumentBuilder::text(QStringView run, const RtfCharFormat &format)
{
    beginContent();
    m_cursor.insertText(run.toString(), charFormat(format));
}

void RtfDocumentBuilder::picture(const RtfPicture &picture, const RtfCharFormat &format)
{
    const QSizeF size(picture.widthTwips / TwipsPerPixel, picture.heightTwips / TwipsPerPixel);
    QTextImageFormat image = picture.kind == RtfPicture::Kind::Other
                                 ? TextPicture::placeholderFormat(picture.data, size)
                                 : TextPicture::pictureFormat(picture.data, size);
    // A picture without a name is dropped before beginContent(), so it does not open a paragraph
    // either.
    if (image.name().isEmpty())
        return;
    if (!format.link.isEmpty()) {
        image.setAnchor(true);
        image.setAnchorHref(format.link);
    }
    beginContent();
    m_cursor.insertImage(image);
}

void RtfDocumentBuilder::applyParagraph(const RtfParagraphFormat &format)
{
    // This replaces the whole block format, list membership included, so it has to come before the
    // block joins its list.
    m_cursor.setBlockFormat(blockFormat(format));
    if (format.listKind == RtfListKind::None)
        return;
    const int level = std::clamp(format.listLevel, 0, 8);
    // An item ends the lists nested below its level: the next item there begins a new one.
    for (int deeper = level + 1; deeper <= 8; ++deeper)
        m_lists.remove(qMakePair(format.list, deeper));
    // The reference points into the hash: a new key holds null, and assigning to it below stores
    // the created list for later items. createList() also adds the current block, hence the early
    // return.
    QTextList *&list = m_lists[qMakePair(format.list, level)];
    if (!list) {
        QTextListFormat listFormat;
        listFormat.setStyle(listStyleOf(format.listKind));
        listFormat.setIndent(level + 1);
        list = m_cursor.createList(listFormat);
        return;
    }
    list->add(m_cursor.block());
}

void RtfDocumentBuilder::paragraphEnd(const RtfParagraphFormat &format)
{
    // With two ends in a row, the second opens a block here and closes it empty, which keeps blank
    // lines between paragraphs.
    beginContent();
    applyParagraph(format);
    m_paragraphEnded = true;
}

void RtfDocumentBuilder::documentEnd(const RtfParagraphFormat &format)
{
    // A paragraph end with nothing after it closed the last paragraph.
    if (!m_paragraphEnded)
        applyParagraph(format);
    m_paragraphEnded = false;
    m_finished = true;
    m_cursor.endEditBlock();
}

namespace RtfReader {

void read(QByteArrayView data, QTextDocument &document)
{
    const bool undo = document.isUndoRedoEnabled();
    // Loading is not a step the user can undo, and Qt drops the earlier history when undo is
    // switched off.
    document.setUndoRedoEnabled(false);
    if (isRtf(data)) {
        // The inner scope destroys the builder, and so ends its edit block, before undo is
        // restored and the modified flag is cleared.
        RtfDocumentBuilder builder(document);
        parse(data, builder);
    } else {
        document.setPlainText(decodeText(data));
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

} // namespace RtfReader
