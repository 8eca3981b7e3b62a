// The diary by its days: the entries of a span of dates, read through the order's index, with
// their words as the search index counted them.

#include "store/diarystore.h"

#include "store/diarystoreprivate.h"
#include "store/searchindex.h"
#include "store/sortkey.h"
#include "store/sqlitestatement.h"
#include "store/storedentry.h"
#include "store/storedtext.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString IsoDate = QStringLiteral("yyyy-MM-dd");

// FTS5 keeps each row's count of words per column in "Entry Words_docsize", as SQLite's own
// variable-length integers: seven bits a byte, most significant first, the ninth byte whole.
// The index has one column, so the blob is that one number.
int firstVarint(QByteArrayView blob)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < blob.size() && i < 9; ++i) {
        const auto byte = static_cast<quint8>(blob[i]);
        if (i == 8)
            return static_cast<int>(qMin<quint64>((value << 8) | byte, INT_MAX));
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return static_cast<int>(qMin<quint64>(value, INT_MAX));
    }
    return -1;
}

QDate dateOfKey(QByteArrayView key)
{
    // "2026-03-05|0000000000000042": the day is the key's first ten characters.
    if (key.size() < 10)
        return QDate();
    return QDate::fromString(QString::fromLatin1(key.first(10)), IsoDate);
}

} // namespace

bool DiaryStore::wordsCounted() const
{
    return searchIndexState() == SearchIndexState::Ready;
}

std::optional<QList<DatedEntry>> DiaryStore::entriesDated(const QDate &from, const QDate &to, bool words,
                                                          QString *error) const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    const auto fail = [error](const QString &text) -> std::optional<QList<DatedEntry>> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!connection)
        return fail(QStringLiteral("No diary is open."));
    if (!from.isValid() || !to.isValid() || to < from)
        return QList<DatedEntry>();
    // Keys run "yyyy-MM-dd|id": the span is one range of the order's index, and a day's rows
    // come in the diary's order.
    SqliteStatement select(connection, "SELECT \"Id\", \"Entry Date\", \"Sort Key\" FROM \"Date Sort\" "
                                       "WHERE \"Sort Key\" >= ?1 AND \"Sort Key\" < ?2 ORDER BY \"Sort Key\"");
    if (!select.prepared())
        return fail(Sqlite::errorOf(connection));
    select.bind(1, from.toString(IsoDate).toLatin1());
    // Every key of the last day sorts before that day followed by "|~".
    select.bind(2, (to.toString(IsoDate) + QStringLiteral("|~")).toLatin1());
    QList<DatedEntry> entries;
    int status;
    while ((status = sqlite3_step(select.get())) == SQLITE_ROW) {
        const QDate date = dateOfKey(select.bytes(2));
        if (date.isValid())
            entries.append(DatedEntry{sqlite3_column_int64(select.get(), 0), StoredText::decode(select.bytes(1)), date});
    }
    if (status != SQLITE_DONE)
        return fail(Sqlite::errorOf(connection));

    // Rows another tool added since the diary opened have no key yet: their dates are read as
    // the key would read them, and they take their places among the others.
    SqliteStatement unkeyed(connection, "SELECT \"Id\", \"Entry Date\" FROM \"Date Sort\" WHERE \"Sort Key\" = ''");
    if (!unkeyed.prepared())
        return fail(Sqlite::errorOf(connection));
    bool added = false;
    while ((status = sqlite3_step(unkeyed.get())) == SQLITE_ROW) {
        const QString entryDate = StoredText::decode(unkeyed.bytes(1));
        const QDate date = SortKey::dateOf(entryDate);
        if (date.isValid() && date >= from && date <= to) {
            entries.append(DatedEntry{sqlite3_column_int64(unkeyed.get(), 0), entryDate, date});
            added = true;
        }
    }
    if (status != SQLITE_DONE)
        return fail(Sqlite::errorOf(connection));
    if (added)
        std::stable_sort(entries.begin(), entries.end(), [](const DatedEntry &a, const DatedEntry &b) {
            return a.date != b.date ? a.date < b.date : a.id < b.id;
        });

    if (!words || entries.isEmpty() || !wordsCounted())
        return entries;
    // The index of a plain diary is in its file; an encrypted diary's only in memory.
    sqlite3 *index = d->encrypted ? d->memoryIndex->connection() : connection;
    if (index != connection && entries.size() > 5000) {
        // Most of an encrypted diary: its index in memory is read whole, in one pass.
        SqliteStatement sizes(index, "SELECT \"id\", \"sz\" FROM \"Entry Words_docsize\"");
        if (sizes.prepared()) {
            QHash<qint64, int> wordsById;
            wordsById.reserve(entries.size());
            while (sqlite3_step(sizes.get()) == SQLITE_ROW)
                wordsById.insert(sqlite3_column_int64(sizes.get(), 0), qMax(0, firstVarint(sizes.bytes(1))));
            for (DatedEntry &entry : entries)
                entry.words = wordsById.value(entry.id, 0);
        }
    } else if (index == connection && entries.size() > 1000) {
        // Many entries: their words are read in one pass over the span, beside their keys.
        SqliteStatement sizes(connection, "SELECT d.\"Id\", w.\"sz\" FROM \"Date Sort\" d "
                                          "JOIN \"Entry Words_docsize\" w ON w.\"id\" = d.\"Id\" "
                                          "WHERE d.\"Sort Key\" >= ?1 AND d.\"Sort Key\" < ?2");
        if (sizes.prepared()) {
            sizes.bind(1, from.toString(IsoDate).toLatin1());
            sizes.bind(2, (to.toString(IsoDate) + QStringLiteral("|~")).toLatin1());
            QHash<qint64, int> wordsById;
            wordsById.reserve(entries.size());
            while (sqlite3_step(sizes.get()) == SQLITE_ROW)
                wordsById.insert(sqlite3_column_int64(sizes.get(), 0), qMax(0, firstVarint(sizes.bytes(1))));
            for (DatedEntry &entry : entries) {
                const auto found = wordsById.constFind(entry.id);
                // A row without a key yet is looked up on its own below.
                if (found != wordsById.constEnd())
                    entry.words = *found;
            }
        }
    }
    SqliteStatement size(index, "SELECT \"sz\" FROM \"Entry Words_docsize\" WHERE \"id\" = ?");
    if (!size.prepared())
        return entries;
    for (DatedEntry &entry : entries) {
        if (entry.words >= 0)
            continue;
        size.bind(1, entry.id);
        // An entry the index holds no words for (an empty one) has none.
        entry.words = sqlite3_step(size.get()) == SQLITE_ROW ? qMax(0, firstVarint(size.bytes(0))) : 0;
        sqlite3_reset(size.get());
    }
    return entries;
}

std::optional<QDate> DiaryStore::firstDate(QString *error) const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    const auto fail = [error](const QString &text) -> std::optional<QDate> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!connection)
        return fail(QStringLiteral("No diary is open."));
    // Keys of undated rows begin with "~", after every digit.
    SqliteStatement select(connection, "SELECT \"Sort Key\" FROM \"Date Sort\" WHERE \"Sort Key\" > '' "
                                       "ORDER BY \"Sort Key\" LIMIT 1");
    if (!select.prepared())
        return fail(Sqlite::errorOf(connection));
    QDate first;
    int status = sqlite3_step(select.get());
    if (status == SQLITE_ROW)
        first = dateOfKey(select.bytes(0));
    else if (status != SQLITE_DONE)
        return fail(Sqlite::errorOf(connection));
    SqliteStatement unkeyed(connection, "SELECT \"Entry Date\" FROM \"Date Sort\" WHERE \"Sort Key\" = ''");
    if (!unkeyed.prepared())
        return fail(Sqlite::errorOf(connection));
    while ((status = sqlite3_step(unkeyed.get())) == SQLITE_ROW) {
        const QDate date = SortKey::dateOf(StoredText::decode(unkeyed.bytes(0)));
        if (date.isValid() && (!first.isValid() || date < first))
            first = date;
    }
    if (status != SQLITE_DONE)
        return fail(Sqlite::errorOf(connection));
    return first;
}

std::optional<qint64> DiaryStore::entryCount(QString *error) const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    SqliteStatement count(connection, "SELECT count(*) FROM \"Date Sort\"");
    if (!connection || !count.prepared() || sqlite3_step(count.get()) != SQLITE_ROW) {
        if (error)
            *error = connection ? Sqlite::errorOf(connection) : QStringLiteral("No diary is open.");
        return std::nullopt;
    }
    return sqlite3_column_int64(count.get(), 0);
}

qint64 DiaryStore::dataVersion() const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return 0;
    SqliteStatement pragma(connection, "PRAGMA data_version");
    return pragma.prepared() && sqlite3_step(pragma.get()) == SQLITE_ROW ? sqlite3_column_int64(pragma.get(), 0) : 0;
}

std::optional<QString> DiaryStore::openingWords(qint64 id, int count) const
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return std::nullopt;
    SqliteStatement select(connection, "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    if (!select.prepared())
        return std::nullopt;
    select.bind(1, id);
    if (sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    const OpenedEntry opened = StoredEntry::open(select.bytes(0), id, d->crypto.get());
    if (!opened.readable())
        return std::nullopt;
    // The words of the text as the search takes them, the formatting gone. The first words of
    // an RTF entry are near its head: that is read first, and the whole only when the head
    // holds too few words to be sure of them (a word cut at its end, a picture first).
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QByteArrayView text(opened.bytes);
    const bool rtf = text.startsWith("{\\rtf");
    QStringList words;
    for (const qsizetype head : {qsizetype(1024), text.size()}) {
        const qsizetype length = rtf ? qMin(head, text.size()) : text.size();
        words = SearchIndex::plainWords(text.first(length)).split(space, Qt::SkipEmptyParts);
        if (length == text.size() || words.size() >= count + 2)
            break;
    }
    QString opening = words.mid(0, count).join(QLatin1Char(' '));
    if (words.size() > count)
        opening += QStringLiteral("...");
    return opening;
}
