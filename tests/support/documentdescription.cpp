/*
 * Turns a rich-text document into one line of text, so that a test can compare content and
 * formatting with a single string. describeDocument walks the blocks in order, puts the result of
 * paragraphTags before each one and the result of charTags before each run inside it. Both helpers
 * return an empty string when there is nothing to report, which leaves plain text bare.
 */
#include "support/documentdescription.h"

#include "platform/rtf/textpicture.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace {

QString listStyleName(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDisc: return QStringLiteral("disc");
    case QTextListFormat::ListCircle: return QStringLiteral("circle");
    case QTextListFormat::ListSquare: return QStringLiteral("square");
    case QTextListFormat::ListDecimal: return QStringLiteral("decimal");
    case QTextListFormat::ListLowerAlpha: return QStringLiteral("alpha");
    case QTextListFormat::ListUpperAlpha: return QStringLiteral("ALPHA");
    case QTextListFormat::ListLowerRoman: return QStringLiteral("roman");
    case QTextListFormat::ListUpperRoman: return QStringLiteral("ROMAN");
    // A style without a name here still gives a distinct text, made from its enum number.
    default: return QStringLiteral("style%1").arg(style);
    }
}

QString paragraphTags(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    QStringList tags;
    if (const QTextList *list = block.textList()) {
        const QTextListFormat::Style style = list->format().style();
        // Whatever is not one of the three bullet shapes counts as numbered. Bullets pass an empty
        // item text below, so their tag keeps the blank before it, as in "[disc/1 ]".
        const bool numbered = style != QTextListFormat::ListDisc &&
                              style != QTextListFormat::ListCircle &&
                              style != QTextListFormat::ListSquare;
        tags << QStringLiteral("%1/%2 %3").arg(listStyleName(style))
                    .arg(list->format().indent())
                    .arg(numbered ? list->itemText(block) : QString());
    }
    // Alignment is a set of flags, so each is tested with a mask. Left alignment adds no tag.
    const Qt::Alignment alignment = format.alignment();
    if (alignment & Qt::AlignHCenter)
        tags << QStringLiteral("c");
    else if (alignment & Qt::AlignJustify)
        tags << QStringLiteral("j");
    else if (alignment & Qt::AlignRight)
        tags << QStringLiteral("r");
    // Converts pixels to twips at 96 pixels per inch: 1440 / 96 = 15, so a margin of 48 pixels is
    // shown as 720. Rounding hides floating-point noise, and a length that rounds to 0 is left
    // out.
    const auto length = [&tags](const char *name, double pixels) {
        const long twips = std::lround(pixels * 15);
        if (twips != 0)
            tags << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(twips);
    };
    length("li", format.leftMargin());
    length("ri", format.rightMargin());
    length("fi", format.textIndent());
    length("sb", format.topMargin());
    length("sa", format.bottomMargin());
    return tags.isEmpty() ? QString() : QLatin1Char('[') + tags.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString charTags(const QTextCharFormat &format)
{
    QStringList tags;
    if (format.fontWeight() >= QFont::DemiBold)
        tags << QStringLiteral("b");
    if (format.fontItalic())
        tags << QStringLiteral("i");
    if (format.fontUnderline())
        tags << QStringLiteral("u");
    if (format.fontStrikeOut())
        tags << QStringLiteral("s");
    // The properties from here on are reported only if the run sets them itself. Asking for the
    // value alone would also give defaults, and they would clutter each description.
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        // Only the first family is shown; fallback families after it do not affect the comparison.
        if (!families.isEmpty())
            tags << QStringLiteral("f:") + families.first();
    }
    if (format.hasProperty(QTextFormat::FontPointSize))
        tags << QStringLiteral("pt:") + QString::number(format.fontPointSize());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        tags << QStringLiteral("fg:") + format.foreground().color().name();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        tags << QStringLiteral("bg:") + format.background().color().name();
    if (format.isAnchor())
        tags << QStringLiteral("a:") + format.anchorHref();
    return tags.isEmpty() ? QString() : QLatin1Char('{') + tags.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

QString describeDocument(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = paragraphTags(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString run = fragment.text();
            if (fragment.charFormat().isImageFormat()) {
                // A picture: its kind, size and the first bytes of its content's digest.
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                // The encoded property is tested first, so a picture carrying both properties is
                // described as "pic".
                const QString kind = image.hasProperty(TextPicture::EncodedProperty)
                                         ? QStringLiteral("pic")
                                         : image.hasProperty(TextPicture::RtfGroupProperty)
                                               ? QStringLiteral("kept")
                                               : QStringLiteral("image");
                // Neighbouring pictures with equal formats share one fragment, with one
                // placeholder character each. Repeating the text by the fragment's length shows
                // two equal pictures as two. The last part is the final six characters of the
                // image name.
                run = QStringLiteral("[%1 %2x%3 %4]")
                          .arg(kind)
                          .arg(image.width())
                          .arg(image.height())
                          .arg(image.name().right(6))
                          .repeated(fragment.length());
            }
            // U+2028 is the character Qt stores for a line break within a paragraph; a visible
            // sign makes it readable in a failed comparison.
            run.replace(QChar(0x2028), QStringLiteral("⏎"));
            text += charTags(fragment.charFormat()) + run;
        }
        // An empty paragraph is added as well, so "a", an empty block and "b" give "a¶¶b".
        blocks << text;
    }
    return blocks.join(QStringLiteral("¶"));
}
