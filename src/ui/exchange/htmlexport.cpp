#include "ui/exchange/exportfile.h"
#include "ui/exchange/exportwriter.h"

#include "platform/rtf/textpicture.h"

#include <QBuffer>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QRegularExpression>

namespace {

QString monthAnchor(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("'m'yyyy-MM")) : QStringLiteral("undated");
}

QString monthTitle(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("Without a date");
    return QLocale().standaloneMonthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

// Whether a link may stand in the page as it is: one to a place in the page, a web page, a mail,
// a file or a telephone number. Other kinds ("javascript:" above all) would run in the reader's
// browser; they keep their words. Browsers drop spaces, tabs and control characters from an
// address before they read its kind, so the check does too.
bool safeLink(const QString &href)
{
    QString address;
    for (const QChar c : href) {
        if (c.unicode() > 0x20)
            address += c;
    }
    static const QRegularExpression allowed(QStringLiteral("^(#|(https?|mailto|ftp|file|tel):)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return allowed.match(address).hasMatch();
}

// Makes the document ready for the page: its pictures become data addresses, so the page needs
// no file beside it, and links that would run code lose their address.
void prepareForPage(QTextDocument &document)
{
    // The changes are gathered first and made after: a change of format may join fragments.
    struct Change
    {
        int from;
        int to;
        QTextCharFormat format;
    };
    QList<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const int from = fragment.position();
            const int to = from + fragment.length();
            QTextCharFormat changed = format;
            if (format.isAnchor() && !safeLink(format.anchorHref())) {
                changed.setAnchor(false);
                changed.clearProperty(QTextFormat::AnchorHref);
            }
            if (!format.isImageFormat() || !TextPicture::isPicture(format)) {
                if (changed != format)
                    changes.append(Change{from, to, changed});
                continue;
            }
            QTextImageFormat image = changed.toImageFormat();
            QByteArray encoded = image.property(TextPicture::EncodedProperty).toByteArray();
            QByteArray type = TextPicture::encodingOf(encoded) == TextPicture::Encoding::Jpeg ? "jpeg" : "png";
            if (TextPicture::encodingOf(encoded) == TextPicture::Encoding::None) {
                QBuffer buffer(&encoded);
                buffer.open(QIODevice::WriteOnly);
                TextPicture::placeholderImage(QSizeF(image.width(), image.height())).save(&buffer, "PNG");
                type = "png";
            }
            image.setName(QString::fromLatin1("data:image/" + type + ";base64," + encoded.toBase64()));
            changes.append(Change{from, to, image});
        }
    }
    QTextCursor cursor(&document);
    for (const Change &change : std::as_const(changes)) {
        cursor.setPosition(change.from);
        cursor.setPosition(change.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

// What is inside the body of the page Qt writes for a document, and the body's own style.
QString bodyOf(const QString &html, QString *style)
{
    const qsizetype bodyTag = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyStart = bodyTag < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyTag);
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"));
    if (bodyStart < 0 || bodyEnd < bodyStart)
        return html;
    const QString tag = html.mid(bodyTag, bodyStart - bodyTag);
    const qsizetype styleAt = tag.indexOf(QLatin1String("style=\""));
    if (styleAt >= 0)
        *style = tag.mid(styleAt + 7, tag.indexOf(QLatin1Char('"'), styleAt + 7) - styleAt - 7);
    return html.mid(bodyStart + 1, bodyEnd - bodyStart - 1);
}

/** One self-contained HTML page: a table of contents by year and month, then every entry under
 *  its date, with its formatting, lists, links and pictures. */
class HtmlExport : public ExportWriter
{
public:
    explicit HtmlExport(const QString &path) : m_file(path) {}

    Result begin(const QList<EntryHeading> &headings) override
    {
        const Result opened = m_file.open();
        if (!opened)
            return opened;
        QString page = QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Quillo 96 Diary</title>\n"
            "<style>\nbody { max-width: 50em; margin: 2em auto; padding: 0 1em; }\n"
            "p, li { white-space: pre-wrap; }\narticle { margin-bottom: 2em; }\n"
            "nav ul { list-style: none; }\nimg { max-width: 100%; height: auto; }\n</style>\n</head>\n<body>\n"
            "<h1>Quillo 96 Diary</h1>\n<nav>\n<h2>Contents</h2>\n<ul>\n");
        // The headings are in the diary's order: a month's entries follow one another.
        int year = 0;
        bool yearOpen = false;
        QString anchor;
        int count = 0;
        QDate shown;
        const auto closeMonth = [&] {
            if (count > 0)
                page += QStringLiteral("<li><a href=\"#%1\">%2</a> (%3)</li>\n")
                            .arg(anchor, (shown.isValid() ? QLocale().standaloneMonthName(shown.month())
                                                          : monthTitle(shown))
                                             .toHtmlEscaped())
                            .arg(count);
            count = 0;
        };
        for (const EntryHeading &heading : headings) {
            if (monthAnchor(heading.date) != anchor) {
                closeMonth();
                anchor = monthAnchor(heading.date);
                shown = heading.date;
                const int headingYear = heading.date.isValid() ? heading.date.year() : -1;
                if (headingYear != year || !yearOpen) {
                    if (yearOpen)
                        page += QStringLiteral("</ul></li>\n");
                    year = headingYear;
                    yearOpen = heading.date.isValid();
                    if (yearOpen)
                        page += QStringLiteral("<li>%1\n<ul>\n").arg(year);
                }
            }
            ++count;
        }
        closeMonth();
        if (yearOpen)
            page += QStringLiteral("</ul></li>\n");
        page += QStringLiteral("</ul>\n</nav>\n");
        m_file.write(page.toUtf8());
        return Result::success();
    }

    Result add(const ReadEntry &entry) override
    {
        QString part;
        const QString anchor = monthAnchor(entry.heading.date);
        if (anchor != m_month) {
            m_month = anchor;
            part += QStringLiteral("<h2 id=\"%1\">%2</h2>\n").arg(anchor, monthTitle(entry.heading.date).toHtmlEscaped());
        }
        QTextDocument document;
        ExportedEntry::read(entry, document);
        prepareForPage(document);
        QString style;
        const QString body = bodyOf(document.toHtml(), &style);
        part += QStringLiteral("<article>\n<h3 id=\"e%1\">%2</h3>\n<div style=\"%3\">%4</div>\n</article>\n")
                    .arg(QString::number(entry.heading.id), ExportedEntry::heading(entry.heading).toHtmlEscaped(),
                         style, body);
        m_file.write(part.toUtf8());
        return Result::success();
    }

    Result finish() override
    {
        m_file.write("</body>\n</html>\n");
        return m_file.commit();
    }

private:
    ExportFile m_file;
    QString m_month;
};

} // namespace

std::unique_ptr<ExportWriter> ExportWriter::html(const QString &path)
{
    return std::make_unique<HtmlExport>(path);
}
