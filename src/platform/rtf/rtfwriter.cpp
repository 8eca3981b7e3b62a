/*
 * Turns a QTextDocument into RTF bytes in two stages. The body comes first: frames are walked in
 * document order, tables are flattened to tabbed lines, and each block becomes a paragraph made of
 * runs, pictures and link fields. On the way, fonts, colours and lists are registered and their
 * numbers go straight into the body. Only then can the header be written, since its font, colour
 * and list tables must hold every number the body used. Text goes through one escaping function,
 * so the output stays plain ASCII wherever the characters come from the document's text.
 */
#include "platform/rtf/rtfwriter.h"

#include "platform/rtf/rtffield.h"
#include "platform/rtf/textpicture.h"
#include "text/windows1252.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>
#include <utility>

namespace RtfWriter {
namespace {

constexpr double TwipsPerPixel = 15.0;

// Rounds to the nearest whole twip, halves away from zero: 20 pixels give 300, and 1.5 pixels
// (22.5) give 23.
int twips(double pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerPixel));
}

// Collects the fonts and colours a document uses, in the order they first appear.
class Tables
{
public:
    // The default family is registered before any other, so it gets index 0. The header's \deff0
    // and the \f0 of list markers rely on that.
    explicit Tables(const QString &defaultFamily) { fontIndex(defaultFamily); }

    int fontIndex(const QString &family)
    {
        const auto found = m_fontIndex.constFind(family);
        if (found != m_fontIndex.constEnd())
            return *found;
        // The index is the position the family is about to take in m_fonts. Entries are never
        // removed or reordered, so an index already written into the body stays right.
        const int index = static_cast<int>(m_fonts.size());
        m_fonts.append(family);
        m_fontIndex.insert(family, index);
        return index;
    }

    // Colour 0 is "auto"; the first real colour is 1.
    int colourIndex(const QColor &colour)
    {
        // rgb() drops the alpha, so colours that differ only in transparency share one entry.
        const QRgb rgb = colour.rgb();
        const auto found = m_colourIndex.constFind(rgb);
        if (found != m_colourIndex.constEnd())
            return *found;
        m_colours.append(rgb);
        // Taken after the append, so the first colour gets 1 and leaves 0 for "auto".
        const int index = static_cast<int>(m_colours.size());
        m_colourIndex.insert(rgb, index);
        return index;
    }

    // Writes the font and colour tables. Call it after the body is built: a font or colour
    // registered later would have a number in the body but no entry here.
    void write(QByteArray &out) const;

private:
    QList<QString> m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndex;
};

enum class TextIn { Body, FontName };
void appendText(QByteArray &out, QStringView text, TextIn in = TextIn::Body);

void Tables::write(QByteArray &out) const
{
    out += "{\\fonttbl";
    for (int index = 0; index < m_fonts.size(); ++index) {
        out += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset0 ";
        appendText(out, m_fonts[index], TextIn::FontName);
        out += ";}";
    }
    // The lone semicolon is the empty entry 0, the "auto" colour. Without it every colour number
    // in the body would point one entry too far.
    out += "}\r\n{\\colortbl ;";
    for (const QRgb rgb : m_colours) {
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) +
               "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    }
    out += "}\r\n";
}

// Appends text escaped for RTF, one UTF-16 unit at a time. Each `continue` inside the switch moves
// on to the next character, so only characters without a case of their own reach the range checks
// below.
void appendText(QByteArray &out, QStringView text, TextIn in)
{
    static const char Hex[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // A semicolon ends a font's name, so one inside a name is written by its code.
        if (c == u';' && in == TextIn::FontName) {
            out += "\\'3b";
            continue;
        }
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            // The blank ends the control word and is not shown. Without it a following letter
            // would be read as part of the word, as in "\tabx".
            out += "\\tab ";
            continue;
        // Qt keeps a line break within a paragraph as U+2028, so it is written the same way as a
        // newline.
        case 0x2028:
        case u'\n':
            out += "\\line ";
            continue;
        case 0xFFFC: // an embedded object; only its text is kept
        case u'\r':
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // The other control codes have no place in the text and are dropped.
        if (c < 0x20)
            continue;
        if (const auto code = Windows1252::fromUnicode(c); code && *code >= 0xA0) {
            out += "\\'";
            out += Hex[*code >> 4];
            out += Hex[*code & 0xF];
            continue;
        }
        // \u takes a signed 16-bit number; the "?" is the fallback for older readers.
        out += "\\u" + QByteArray::number(static_cast<qint16>(c)) + '?';
    }
}

QByteArray alignmentWord(Qt::Alignment alignment)
{
    // The flags are tested in turn and the first match wins; an alignment with none of them set is
    // written as left.
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    if (alignment & Qt::AlignJustify)
        return "\\qj";
    if (alignment & Qt::AlignRight)
        return "\\qr";
    return "\\ql";
}

// The control words of a run's character format.
QByteArray runWords(Tables &tables, const QTextCharFormat &format)
{
    // Only what the format sets is written, so unset properties fall back to the document's
    // defaults. The result also serves as the key by which writeRuns decides whether neighbouring
    // fragments belong together, so equal formats must give equal bytes.
    QByteArray out;
    QString family;
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        // Of a list of families only the first is kept, as a run names a single font.
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            family = families.first();
    } else if (format.hasProperty(QTextFormat::FontFamily)) {
        family = format.property(QTextFormat::FontFamily).toString();
    }
    if (!family.isEmpty())
        out += "\\f" + QByteArray::number(tables.fontIndex(family));
    // \fs counts half points, so 10.5 points are written as \fs21.
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        out += "\\fs" + QByteArray::number(std::lround(format.fontPointSize() * 2));
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    if (format.fontUnderline())
        out += "\\ul";
    else if (format.isAnchor())
        out += "\\ulnone"; // a link shows underlined unless it says not
    if (format.fontStrikeOut())
        out += "\\strike";
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(tables.colourIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        out += "\\highlight" + QByteArray::number(tables.colourIndex(format.background().color()));
    return out;
}

// Writes one run as a group of its own, so its formatting ends at the closing brace and the next
// run starts from the paragraph's state.
void appendRun(QByteArray &out, const QByteArray &words, QStringView text)
{
    out += '{';
    out += words;
    // A blank ends the last control word; without one it would be text.
    if (!words.isEmpty())
        out += ' ';
    appendText(out, text);
    out += '}';
}

// The lists a document uses, in the order they first appear, each written as a list of the
// list table with the levels up to its own.
class Lists
{
public:
    /** The list's number (\ls), from 1. */
    int number(const QTextList *list)
    {
        const auto found = m_numbers.constFind(list);
        if (found != m_numbers.constEnd())
            return *found;
        // Appending before taking the size makes the numbers start at 1. The list in m_formats[n -
        // 1] is thus number n, which write() relies on when it counts through them again.
        m_formats.append(list->format());
        const int number = static_cast<int>(m_formats.size());
        m_numbers.insert(list, number);
        return number;
    }

    // Writes the list table and the override table that \ls refers to. It must follow the body for
    // the same reason as the font table, and indentTwips must be the value writeBlock used, or the
    // two indents would disagree.
    void write(QByteArray &out, int indentTwips) const;

private:
    QList<QTextListFormat> m_formats;
    QHash<const QTextList *, int> m_numbers;
};

int levelOf(const QTextListFormat &format)
{
    // Qt counts indents from 1 and RTF levels from 0, with nine levels at most. An indent of 1
    // gives level 0, and 12 is held at level 8.
    return std::clamp(format.indent(), 1, 9) - 1;
}

bool isBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// The number format of a list level (\levelnfc).
int numberFormatOf(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    case QTextListFormat::ListDecimal:
        return 0;
    default:
        return 23;
    }
}

// Lower-case Roman numeral, built by taking the largest value that still fits. The subtractive
// pairs stand in the table in descending order with the rest: 14 takes "x", leaves 4, and takes
// "iv" for "xiv". Zero or less gives an empty string, and the length limit bounds the loop for
// huge numbers.
QString romanOf(int number)
{
    static const std::pair<int, const char *> Numerals[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString result;
    for (const auto &[value, numeral] : Numerals) {
        while (number >= value && result.size() < 64) {
            result += QLatin1String(numeral);
            number -= value;
        }
    }
    return result;
}

// Letters as list numbers: a to z, then aa, ab and so on. There is no digit for zero, hence the
// decrement before each step: 28 becomes 27, giving "b" and leaving 1, which becomes 0 and gives
// "a", so "ab". Zero or less gives an empty string.
QString alphaOf(int number)
{
    QString result;
    while (number > 0) {
        --number;
        result.prepend(QChar(u'a' + number % 26));
        number /= 26;
    }
    return result;
}

// The number of a list's item as readers without lists show it ("3.", "c.", "iii.").
QString itemNumberOf(QTextListFormat::Style style, int number)
{
    QString text;
    switch (style) {
    case QTextListFormat::ListLowerAlpha:
        text = alphaOf(number);
        break;
    case QTextListFormat::ListUpperAlpha:
        text = alphaOf(number).toUpper();
        break;
    case QTextListFormat::ListLowerRoman:
        // From 5000 on the numeral would only grow by one "m" per thousand, so plain digits are
        // used.
        text = number < 5000 ? romanOf(number) : QString::number(number);
        break;
    case QTextListFormat::ListUpperRoman:
        text = number < 5000 ? romanOf(number).toUpper() : QString::number(number);
        break;
    default:
        text = QString::number(number);
        break;
    }
    return text + QLatin1Char('.');
}

QString bulletOf(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return QStringLiteral("o");
    case QTextListFormat::ListSquare:
        return QString(QChar(0x25AA));
    default:
        return QString(QChar(0x2022));
    }
}

void Lists::write(QByteArray &out, int indentTwips) const
{
    // Without lists both tables are left out altogether.
    if (m_formats.isEmpty())
        return;
    out += "{\\*\\listtable";
    for (int index = 0; index < m_formats.size(); ++index) {
        const QTextListFormat &format = m_formats[index];
        const QByteArray id = QByteArray::number(index + 1);
        out += "\r\n{\\list\\listtemplateid" + id;
        const QByteArray numberFormat = QByteArray::number(numberFormatOf(format.style()));
        for (int level = 0; level <= levelOf(format); ++level) {
            const QByteArray indent = QByteArray::number(indentTwips * (level + 1));
            out += "{\\listlevel\\levelnfc" + numberFormat + "\\levelnfcn" + numberFormat +
                   "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelindent0{\\leveltext";
            if (isBullet(format.style())) {
                // Level text begins with its length as a hex byte: one character here, the bullet.
                // It contains no number, so \levelnumbers stays empty.
                out += "\\'01";
                appendText(out, bulletOf(format.style()));
                out += ";}{\\levelnumbers;}";
            } else {
                // Two characters: a placeholder byte holding the level, then the dot.
                // \levelnumbers says the placeholder is at position 1. Writing the level after
                // "\'0" works because levelOf never exceeds 8, which is a single digit.
                out += "\\'02\\'0" + QByteArray::number(level) + ".;}{\\levelnumbers\\'01;}";
            }
            out += "\\fi-300\\li" + indent + "\\lin" + indent + '}';
        }
        out += "\\listid" + id + '}';
    }
    out += "}\r\n{\\*\\listoverridetable";
    // One override per list with the same number as its \listid, so that \ls in the body leads to
    // the list of that number.
    for (int index = 0; index < m_formats.size(); ++index) {
        const QByteArray id = QByteArray::number(index + 1);
        out += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
    }
    out += "}\r\n";
}

QString linkOf(const QTextCharFormat &format)
{
    return format.isAnchor() ? format.anchorHref() : QString();
}

void appendPicture(QByteArray &out, const QTextImageFormat &format)
{
    // A picture that carries its own RTF group is written back byte for byte, without escaping or
    // re-encoding, and its other properties are not looked at.
    if (format.hasProperty(TextPicture::RtfGroupProperty)) {
        out += format.property(TextPicture::RtfGroupProperty).toByteArray();
        return;
    }
    const QByteArray encoded = format.property(TextPicture::EncodedProperty).toByteArray();
    const TextPicture::Encoding encoding = TextPicture::encodingOf(encoded);
    // Data in no known encoding is skipped, so the text around the picture is still written.
    if (encoding == TextPicture::Encoding::None)
        return;
    const QSize natural = TextPicture::naturalSize(encoded);
    out += encoding == TextPicture::Encoding::Png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    // \picw and \pich give the size of the image itself; the goal sizes give, in twips, the size
    // at which the document shows it.
    out += "\\picw" + QByteArray::number(natural.width()) + "\\pich" +
           QByteArray::number(natural.height()) + "\\picwgoal" +
           QByteArray::number(twips(format.width())) + "\\pichgoal" +
           QByteArray::number(twips(format.height()));
    const QByteArray hex = encoded.toHex();
    // Breaks the hex digits into lines of 128, that is 64 bytes of the picture. The last line
    // takes what is left: 150 digits give lines of 128 and 22.
    for (qsizetype at = 0; at < hex.size(); at += 128) {
        out += "\r\n";
        out += QByteArrayView(hex).sliced(at, std::min<qsizetype>(128, hex.size() - at));
    }
    out += '}';
}

// Holds the state of one conversion. The tables, the lists and the item counts grow while m_body
// is written, so an instance is meant for a single call of write().
class Writer
{
public:
    explicit Writer(const QTextDocument &document)
        : m_document(document), m_tables(defaultFamilyOf(document))
    {
    }

    QByteArray write();

private:
    static QString defaultFamilyOf(const QTextDocument &document)
    {
        const QStringList families = document.defaultFont().families();
        return families.isEmpty() ? document.defaultFont().family() : families.first();
    }

    int listIndentTwips() const { return twips(m_document.indentWidth()); }

    void writeFrame(const QTextFrame &frame);
    void writeTable(const QTextTable &table);
    void writeBlock(const QTextBlock &block);
    void writeRuns(const QTextBlock &block);
    void setLink(const QString &link);

    const QTextDocument &m_document;
    Tables m_tables;
    Lists m_lists;
    QByteArray m_body;
    // The target of the field now open in m_body, or empty when none is. Only setLink changes it,
    // which keeps the braces paired.
    QString m_link;
    /** The items of each list met so far, to number them without searching the list. */
    QHash<const QTextList *, int> m_items;
};

// Walks a frame's children in document order. Plain child frames are entered recursively and add
// nothing of their own, so their blocks appear as ordinary paragraphs.
void Writer::writeFrame(const QTextFrame &frame)
{
    for (auto it = frame.begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                writeTable(*table);
            else
                writeFrame(*child);
        } else if (it.currentBlock().isValid()) {
            writeBlock(it.currentBlock());
        }
    }
}

void Writer::writeTable(const QTextTable &table)
{
    // A table is kept as its text: a paragraph per row, its cells separated by tabs and the
    // paragraphs within a cell by line breaks.
    for (int row = 0; row < table.rows(); ++row) {
        m_body += "\\pard\\ql ";
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // Qt returns a merged cell for every position it covers. It is written only at its top
            // left position; the others are passed over without a tab, so its text is not
            // repeated.
            if (!cell.isValid() || cell.row() != row || cell.column() != column)
                continue;
            if (column > 0)
                m_body += "\\tab ";
            const QTextBlock last = cell.lastCursorPosition().block();
            // next() goes on through the whole document, past the end of the cell, so the loop
            // must stop at the cell's last block. That block gets no line break after it.
            for (QTextBlock block = cell.firstCursorPosition().block(); block.isValid();
                 block = block.next()) {
                writeRuns(block);
                if (block == last)
                    break;
                m_body += "\\line ";
            }
        }
        m_body += "\\par\r\n";
    }
}

// Writes one paragraph. \pard clears what the previous paragraph set, which is why lengths of zero
// can be left out.
void Writer::writeBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    m_body += "\\pard" + alignmentWord(format.alignment());
    const auto length = [this](const char *word, double pixels) {
        const int value = twips(pixels);
        if (value != 0)
            m_body += word + QByteArray::number(value);
    };
    const QTextList *list = block.textList();
    if (list) {
        const int level = levelOf(list->format());
        // number() registers the list on first use, and the header later describes it. The indents
        // repeat those of the list table: with an indent width of 40 pixels (600 twips), an item
        // at level 1 gets \li1200.
        m_body += "\\ls" + QByteArray::number(m_lists.number(list)) + "\\ilvl" +
                  QByteArray::number(level) + "\\fi-300\\li" +
                  QByteArray::number(listIndentTwips() * (level + 1));
    } else {
        // An indent (a list item taken out of its list keeps it) is part of the left margin.
        length("\\li", format.leftMargin() + format.indent() * m_document.indentWidth());
        length("\\fi", format.textIndent());
    }
    length("\\ri", format.rightMargin());
    length("\\sb", format.topMargin());
    length("\\sa", format.bottomMargin());
    // Ends the last control word, so that text after it is not taken as part of it.
    m_body += ' ';
    if (list) {
        // What readers without lists show: the item's number or bullet and a tab.
        const QTextListFormat::Style style = list->format().style();
        // A list not met before starts at 0 in the hash, so its first item is number 1. The count
        // is right because blocks are visited in document order.
        const int number = ++m_items[list];
        const QString marker = isBullet(style) ? bulletOf(style) : itemNumberOf(style, number);
        m_body += "{\\pntext\\f0 ";
        appendText(m_body, marker);
        m_body += "\\tab}";
    }
    writeRuns(block);
    m_body += "\\par\r\n";
}

// Moves from the open link to another, or to none. Text not yet written must be flushed first, or
// it would land in the wrong field.
void Writer::setLink(const QString &link)
{
    if (link == m_link)
        return;
    // Closes the two groups left open below, \fldrslt and the \field around it.
    if (!m_link.isEmpty())
        m_body += "}}";
    m_link = link;
    if (link.isEmpty())
        return;
    m_body += "{\\field{\\*\\fldinst{";
    // The instruction goes through appendText so that backslashes and braces in the address do not
    // break the group.
    appendText(m_body, RtfField::hyperlinkInstruction(link));
    m_body += "}}{\\fldrslt ";
}

void Writer::writeRuns(const QTextBlock &block)
{
    // Neighbouring fragments that are written alike are one run, however the document split
    // them: so the same text always gives the same RTF.
    QByteArray currentWords;
    QString runText;
    // Writes the collected text with the words it was collected under. It must run before setLink
    // and before currentWords changes.
    const auto endRun = [&] {
        if (!runText.isEmpty())
            appendRun(m_body, currentWords, runText);
        runText.clear();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QString link = linkOf(format);
        if (TextPicture::isPicture(format)) {
            endRun();
            setLink(link);
            // Qt joins neighbouring characters of the same format into one fragment, so the same
            // picture twice in a row is one fragment of length 2 and is written twice.
            for (qsizetype count = fragment.length(); count > 0; --count)
                appendPicture(m_body, format.toImageFormat());
            continue;
        }
        const QByteArray words = runWords(m_tables, format);
        if (link != m_link || words != currentWords) {
            endRun();
            setLink(link);
            currentWords = words;
        }
        runText += fragment.text();
    }
    endRun();
    // Closes a link still open at the end of the block, so a field never reaches across \par. A
    // link that goes on in the next block opens a new field there.
    setLink(QString());
}

QByteArray Writer::write()
{
    m_body.reserve(m_document.characterCount() + 256);
    // Must come before the tables are written, as this walk is what fills them.
    writeFrame(*m_document.rootFrame());

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    m_tables.write(out);
    m_lists.write(out, listIndentTwips());
    out += "\\viewkind4\r\n";
    out += m_body;
    out += "}\r\n";
    return out;
}

} // namespace

// Each call uses a fresh Writer, so numbers from one document never carry over into another.
QByteArray write(const QTextDocument &document)
{
    return Writer(document).write();
}

} // namespace RtfWriter
