#include "platform/rtf/rtfwriter.h"

#include "text/windows1252.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace RtfWriter {
namespace {

constexpr double TwipsPerPixel = 15.0;

int twips(double pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerPixel));
}

// Collects the fonts and colours a document uses, in the order they first appear.
class Tables
{
public:
    explicit Tables(const QString &defaultFamily) { fontIndex(defaultFamily); }

    int fontIndex(const QString &family)
    {
        const auto found = m_fontIndex.constFind(family);
        if (found != m_fontIndex.constEnd())
            return *found;
        const int index = static_cast<int>(m_fonts.size());
        m_fonts.append(family);
        m_fontIndex.insert(family, index);
        return index;
    }

    // Colour 0 is "auto"; the first real colour is 1.
    int colourIndex(const QColor &colour)
    {
        const QRgb rgb = colour.rgb();
        const auto found = m_colourIndex.constFind(rgb);
        if (found != m_colourIndex.constEnd())
            return *found;
        m_colours.append(rgb);
        const int index = static_cast<int>(m_colours.size());
        m_colourIndex.insert(rgb, index);
        return index;
    }

    void write(QByteArray &out) const;

private:
    QList<QString> m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndex;
};

void appendText(QByteArray &out, QStringView text);

void Tables::write(QByteArray &out) const
{
    out += "{\\fonttbl";
    for (int index = 0; index < m_fonts.size(); ++index) {
        out += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset0 ";
        appendText(out, m_fonts[index]);
        out += ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QRgb rgb : m_colours) {
        out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) +
               "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    }
    out += "}\r\n";
}

void appendText(QByteArray &out, QStringView text)
{
    static const char Hex[] = "0123456789abcdef";
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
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
            out += "\\tab ";
            continue;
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
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    if (alignment & Qt::AlignJustify)
        return "\\qj";
    if (alignment & Qt::AlignRight)
        return "\\qr";
    return "\\ql";
}

void appendParagraphFormat(QByteArray &out, const QTextBlockFormat &format)
{
    out += "\\pard" + alignmentWord(format.alignment());
    const auto length = [&out](const char *word, double pixels) {
        const int value = twips(pixels);
        if (value != 0)
            out += word + QByteArray::number(value);
    };
    length("\\li", format.leftMargin());
    length("\\ri", format.rightMargin());
    length("\\fi", format.textIndent());
    length("\\sb", format.topMargin());
    length("\\sa", format.bottomMargin());
    out += ' ';
}

void appendRun(QByteArray &out, Tables &tables, const QTextCharFormat &format, QStringView text)
{
    out += '{';
    const qsizetype wordsStart = out.size();
    QString family;
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            family = families.first();
    } else if (format.hasProperty(QTextFormat::FontFamily)) {
        family = format.property(QTextFormat::FontFamily).toString();
    }
    if (!family.isEmpty())
        out += "\\f" + QByteArray::number(tables.fontIndex(family));
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        out += "\\fs" + QByteArray::number(std::lround(format.fontPointSize() * 2));
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    if (format.fontUnderline())
        out += "\\ul";
    if (format.fontStrikeOut())
        out += "\\strike";
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        out += "\\cf" + QByteArray::number(tables.colourIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        out += "\\highlight" + QByteArray::number(tables.colourIndex(format.background().color()));
    // A blank ends the last control word; without one it would be text.
    if (out.size() > wordsStart)
        out += ' ';
    appendText(out, text);
    out += '}';
}

} // namespace

QByteArray write(const QTextDocument &document)
{
    QStringList defaultFamilies = document.defaultFont().families();
    const QString defaultFamily =
        defaultFamilies.isEmpty() ? document.defaultFont().family() : defaultFamilies.first();
    Tables tables(defaultFamily);

    QByteArray body;
    body.reserve(document.characterCount() + 256);
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!first)
            body += "\\par\r\n";
        first = false;
        appendParagraphFormat(body, block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                appendRun(body, tables, fragment.charFormat(), fragment.text());
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
    tables.write(out);
    out += "\\viewkind4\r\n";
    out += body;
    out += "\r\n}\r\n";
    return out;
}

} // namespace RtfWriter
