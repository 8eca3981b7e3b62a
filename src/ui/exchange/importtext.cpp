#include "ui/exchange/importsource.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/sortkey.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ImportText {
namespace {

struct DateLine
{
    QDate date;
    QString time;
    QString title;
};

std::optional<DateLine> dateLineOf(const QString &line)
{
    // "[2026-03-05 09:30] Title", as text journals write their entries' first lines.
    static const QRegularExpression bracketed(QStringLiteral(
        "^\\[(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{1,2}:\\d{2}(?::\\d{2})?(?: ?[AaPp][Mm])?))?\\]\\s*(.*)$"));
    // "2026-03-05" or "2026-03-05 09:30" alone on its line.
    static const QRegularExpression bare(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{1,2}:\\d{2}(?::\\d{2})?(?: ?[AaPp][Mm])?))?$"));
    // A short date of the locale alone on its line, as the diary's text export writes it.
    static const QRegularExpression shortDate(QStringLiteral("^\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}$"));
    const QString text = line.trimmed();
    if (text.isEmpty() || !(text.front().isDigit() || text.front() == QLatin1Char('[')))
        return std::nullopt;
    QRegularExpressionMatch match = bracketed.match(text);
    if (!match.hasMatch())
        match = bare.match(text);
    if (match.hasMatch()) {
        const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        return DateLine{date, match.captured(2), match.lastCapturedIndex() >= 3 ? match.captured(3).trimmed() : QString()};
    }
    if (shortDate.match(text).hasMatch()) {
        const QDate date = SortKey::dateOf(text);
        if (date.isValid())
            return DateLine{date, QString(), QString()};
    }
    return std::nullopt;
}

// The line without the backslashes it begins with.
QString withoutLeadingBackslashes(const QString &line)
{
    qsizetype at = 0;
    while (at < line.size() && line[at] == QLatin1Char('\\'))
        ++at;
    return line.mid(at);
}

QString withoutBlankEnds(const QStringList &lines)
{
    qsizetype first = 0;
    qsizetype last = lines.size();
    while (first < last && lines[first].trimmed().isEmpty())
        ++first;
    while (last > first && lines[last - 1].trimmed().isEmpty())
        --last;
    return lines.mid(first, last - first).join(QLatin1Char('\n'));
}

} // namespace

Journal splitJournal(const QString &text)
{
    Journal journal;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (normalised.startsWith(QChar(0xfeff)))
        normalised.remove(0, 1);
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    QStringList body;
    std::optional<JournalEntry> current;
    const auto close = [&] {
        if (current) {
            current->body = withoutBlankEnds(body);
            journal.entries.append(*current);
        }
        body.clear();
    };
    for (const QString &line : lines) {
        if (const std::optional<DateLine> dateLine = dateLineOf(line)) {
            close();
            current = JournalEntry{dateLine->date, dateLine->time, dateLine->title, QString()};
            continue;
        }
        if (current && line.startsWith(QLatin1Char('\\')) && dateLineOf(withoutLeadingBackslashes(line)))
            body.append(line.mid(1));
        else if (current)
            body.append(line);
        else if (!line.trimmed().isEmpty())
            ++journal.linesBeforeFirstDate;
    }
    close();
    return journal;
}

QString lineKeptInEntry(const QString &line)
{
    return dateLineOf(withoutLeadingBackslashes(line)) ? QLatin1Char('\\') + line : line;
}

QDate dateInFileName(const QString &fileName)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?!\\d)"));
    static const QRegularExpression local(QStringLiteral("^(\\d{2})[-.](\\d{2})[-.](\\d{4})(?!\\d)"));
    QRegularExpressionMatch match = iso.match(fileName);
    if (match.hasMatch())
        return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    match = local.match(fileName);
    if (!match.hasMatch())
        return QDate();
    // 05-03-2026 is the 5th of March where the locale writes the day first, the 3rd of May
    // where it writes the month first.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const bool dayFirst = format.indexOf(QLatin1Char('d')) < format.indexOf(QLatin1Char('M'));
    const int first = match.captured(1).toInt();
    const int second = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    return dayFirst ? QDate(year, second, first) : QDate(year, first, second);
}

QString entryDateOf(const QDate &date)
{
    const QString local = QLocale().toString(date, QLocale::ShortFormat);
    return SortKey::dateOf(local) == date ? local : date.toString(Qt::ISODate);
}

QString entryOf(const JournalEntry &entry)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    const QString firstLine = QStringList{entry.time, entry.title}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' '));
    if (!firstLine.isEmpty()) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(firstLine, bold);
        if (!entry.body.isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.insertText(entry.body, QTextCharFormat());
    return QString::fromLatin1(RtfWriter::write(document));
}

QString entryOfFile(const QByteArray &content, const QString &suffix)
{
    const bool rtf = RtfReader::isRtf(content);
    // RTF in plain ASCII stays as written. Bytes beyond it stand for characters of the file's
    // code page, which the diary's text would not keep: such a file is read and written anew.
    if (rtf && std::all_of(content.cbegin(), content.cend(), [](char byte) { return byte >= 0; }))
        return QString::fromLatin1(content);
    QTextDocument document;
    if (rtf) {
        RtfReader::read(content, document);
        return QString::fromLatin1(RtfWriter::write(document));
    }
    const QString text = RtfReader::decodeText(content);
    if (suffix.compare(QLatin1String("md"), Qt::CaseInsensitive) == 0)
        document.setMarkdown(text);
    else
        document.setPlainText(text);
    return QString::fromLatin1(RtfWriter::write(document));
}

} // namespace ImportText
