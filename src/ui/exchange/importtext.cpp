#include "ui/exchange/importsource.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/sortkey.h"

#include <QBuffer>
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

namespace {

// How much of a journal is read at a time while its entries are found.
constexpr qint64 ReadBlock = 1 << 20;

// Calls `line` with every line of the device from where it stands, without its break, and where
// the line begins and ends in the device. It is read a block at a time.
template<typename Line>
void forEachLine(QIODevice &device, qint64 offset, Line line)
{
    QByteArray buffer;
    qint64 bufferStart = offset;
    // Where the look for the next break goes on: a line longer than a block is not read again.
    qsizetype at = 0;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray block = device.read(ReadBlock);
        atEnd = block.isEmpty();
        buffer += block;
        qsizetype start = 0;
        for (; at < buffer.size(); ++at) {
            const char byte = buffer[at];
            if (byte != '\n' && byte != '\r')
                continue;
            // A "\r" that ends what was read may have its "\n" in the next block.
            if (byte == '\r' && at + 1 == buffer.size() && !atEnd)
                break;
            line(QByteArrayView(buffer).sliced(start, at - start), bufferStart + start, bufferStart + at);
            if (byte == '\r' && at + 1 < buffer.size() && buffer[at + 1] == '\n')
                ++at;
            start = at + 1;
        }
        if (atEnd && start < buffer.size()) {
            line(QByteArrayView(buffer).sliced(start), bufferStart + start, bufferStart + buffer.size());
            start = buffer.size();
        }
        buffer.remove(0, start);
        bufferStart += start;
        at -= start;
    }
}

// Whether a line may be a date line: one begins with a digit or "[" once blanks are trimmed.
// Looked at in its bytes first, so that the words of the entries are never read here; a line
// that begins with other than ASCII is read to be sure (it may begin with a blank of Unicode).
bool mayBeDateLine(QByteArrayView line)
{
    for (const char byte : line) {
        const auto code = static_cast<unsigned char>(byte);
        if ((byte >= '0' && byte <= '9') || byte == '[' || code >= 0x80)
            return true;
        if (code > ' ')
            return false;
    }
    return false;
}

} // namespace

JournalIndex indexJournal(QIODevice &device)
{
    JournalIndex index;
    const qint64 bom = device.peek(3) == QByteArrayView("\xef\xbb\xbf", 3) ? 3 : 0;
    device.skip(bom);
    forEachLine(device, bom, [&](QByteArrayView line, qint64 from, qint64 to) {
        const bool started = !index.places.isEmpty();
        std::optional<DateLine> dateLine;
        if (mayBeDateLine(line))
            dateLine = dateLineOf(RtfReader::decodeTextPiece(line));
        if (dateLine) {
            if (started)
                index.places.last().bodyEnd = from;
            index.places.append(JournalPlace{dateLine->date, dateLine->time, dateLine->title, to, to});
            return;
        }
        if (started)
            index.places.last().bodyEnd = to;
        else if (!RtfReader::decodeTextPiece(line).trimmed().isEmpty())
            ++index.linesBeforeFirstDate;
    });
    return index;
}

std::optional<JournalEntry> entryAt(QIODevice &device, const JournalPlace &place)
{
    const qint64 size = place.bodyEnd - place.bodyStart;
    if (!device.seek(place.bodyStart))
        return std::nullopt;
    const QByteArray body = device.read(size);
    if (body.size() != size)
        return std::nullopt;
    QStringList lines = RtfReader::decodeTextPiece(body).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // A line the text export kept in its entry with a backslash in front.
        if (line.startsWith(QLatin1Char('\\')) && dateLineOf(withoutLeadingBackslashes(line)))
            line.remove(0, 1);
    }
    return JournalEntry{place.date, place.time, place.title, withoutBlankEnds(lines)};
}

Journal splitJournal(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const JournalIndex index = indexJournal(buffer);
    Journal journal;
    journal.linesBeforeFirstDate = index.linesBeforeFirstDate;
    for (const JournalPlace &place : index.places) {
        if (const std::optional<JournalEntry> entry = entryAt(buffer, place))
            journal.entries.append(*entry);
    }
    return journal;
}

QString dateLineFor(const QString &heading, const QDate &date)
{
    if (!date.isValid())
        return heading;
    const std::optional<DateLine> read = dateLineOf(heading);
    return read && read->date == date && read->time.isEmpty() && read->title.isEmpty() ? heading
                                                                                      : date.toString(Qt::ISODate);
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
