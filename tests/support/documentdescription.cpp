#include "support/documentdescription.h"

#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

QString paragraphTags(const QTextBlockFormat &format)
{
    QStringList tags;
    const Qt::Alignment alignment = format.alignment();
    if (alignment & Qt::AlignHCenter)
        tags << QStringLiteral("c");
    else if (alignment & Qt::AlignJustify)
        tags << QStringLiteral("j");
    else if (alignment & Qt::AlignRight)
        tags << QStringLiteral("r");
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
    if (format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty())
            tags << QStringLiteral("f:") + families.first();
    }
    if (format.hasProperty(QTextFormat::FontPointSize))
        tags << QStringLiteral("pt:") + QString::number(format.fontPointSize());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        tags << QStringLiteral("fg:") + format.foreground().color().name();
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        tags << QStringLiteral("bg:") + format.background().color().name();
    return tags.isEmpty() ? QString() : QLatin1Char('{') + tags.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

QString describeDocument(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = paragraphTags(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString run = fragment.text();
            run.replace(QChar(0x2028), QStringLiteral("⏎"));
            text += charTags(fragment.charFormat()) + run;
        }
        blocks << text;
    }
    return blocks.join(QStringLiteral("¶"));
}
