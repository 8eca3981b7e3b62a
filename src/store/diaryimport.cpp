// Entries brought into the diary from elsewhere, and the diary read whole for an export.

#include "store/diarystore.h"

#include "platform/rtf/rtfreader.h"
#include "store/diaryreader.h"
#include "store/diarystoreprivate.h"
#include "store/searchindex.h"
#include "store/sortkey.h"
#include "store/sqlitestatement.h"
#include "store/storedtext.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace {

// What makes two entries the same for an import: the date their texts name (or the text
// itself when it names none) and their words without formatting.
QString dateKeyOf(const QString &entryDate)
{
    const QDate date = SortKey::dateOf(entryDate);
    return date.isValid() ? date.toString(Qt::ISODate) : QLatin1Char('~') + entryDate.trimmed();
}

QString wordsOf(QByteArrayView entry)
{
    QString words = RtfReader::plainText(entry);
    words.remove(QLatin1Char('\r'));
    return words.trimmed();
}

// A digest rather than the words themselves, so that memory does not grow with the entries read.
QByteArray sameness(const QString &dateKey, const QString &words)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(dateKey.toUtf8());
    digest.addData(QByteArrayView("\x1f", 1));
    digest.addData(words.toUtf8());
    return digest.result();
}

} // namespace

std::unique_ptr<DiaryReader> DiaryStore::reader(QString *error) const
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("No diary is open.");
        return nullptr;
    }
    std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_path, error);
    if (reader && d->crypto)
        reader->setKey(d->crypto->copy());
    return reader;
}

Result DiaryStore::importEntries(const ImportSource &source, qint64 total, const Progress &progress,
                                 ImportCount *count)
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open."));
    if (isLocked())
        return Result::failure(lockedMessage());
    const Result pending = writePending();
    if (!pending)
        return pending;
    Result result = beginWrite();
    if (!result)
        return result;
    sqlite3 *connection = d->handle();

    // How many times the diary holds each entry, read date by date as the imported entries name
    // them, so that a large diary is not read whole for a few entries.
    QHash<QByteArray, int> present;
    QSet<QString> datesRead;
    const auto notePresent = [&](qint64 id, QByteArrayView stored, const QString &dateKey) {
        std::optional<QByteArray> opened;
        if (!EntryCrypto::isSealed(stored))
            opened = stored.toByteArray();
        else if (d->crypto)
            opened = d->crypto->openUtf8(stored, id);
        if (opened)
            ++present[sameness(dateKey, wordsOf(*opened))];
    };
    // Rows another tool added since the diary opened have no sort key yet.
    SqliteStatement unkeyed(connection, "SELECT \"Id\", \"Entry Date\", \"Entry\" FROM \"Date Sort\" "
                                        "WHERE \"Sort Key\" = '' OR \"Sort Key\" IS NULL");
    while (unkeyed.prepared() && sqlite3_step(unkeyed.get()) == SQLITE_ROW)
        notePresent(sqlite3_column_int64(unkeyed.get(), 0), unkeyed.bytes(2),
                    dateKeyOf(StoredText::decode(unkeyed.bytes(1))));
    SqliteStatement onDate(connection, "SELECT \"Id\", \"Entry\" FROM \"Date Sort\" "
                                       "WHERE \"Sort Key\" >= ? AND \"Sort Key\" < ?");
    SqliteStatement undated(connection, "SELECT \"Id\", \"Entry Date\", \"Entry\" FROM \"Date Sort\" "
                                        "WHERE \"Sort Key\" >= '~'");
    const auto readDate = [&](const QString &dateKey) -> Result {
        if (datesRead.contains(dateKey))
            return Result::success();
        datesRead.insert(dateKey);
        if (dateKey.startsWith(QLatin1Char('~'))) {
            // Texts that name no date are few; they are compared by the text itself.
            while (undated.prepared() && sqlite3_step(undated.get()) == SQLITE_ROW) {
                const QString key = dateKeyOf(StoredText::decode(undated.bytes(1)));
                if (key == dateKey)
                    notePresent(sqlite3_column_int64(undated.get(), 0), undated.bytes(2), key);
            }
            sqlite3_reset(undated.get());
            return undated.prepared() ? Result::success() : Result::failure(Sqlite::errorOf(connection));
        }
        // A sort key is the ISO date, a bar and the id: the entries of a date are one range.
        onDate.bind(1, QString(dateKey + QLatin1Char('|')).toUtf8());
        onDate.bind(2, QString(dateKey + QLatin1Char('}')).toUtf8());
        while (onDate.prepared() && sqlite3_step(onDate.get()) == SQLITE_ROW)
            notePresent(sqlite3_column_int64(onDate.get(), 0), onDate.bytes(1), dateKey);
        sqlite3_reset(onDate.get());
        return onDate.prepared() ? Result::success() : Result::failure(Sqlite::errorOf(connection));
    };

    SqliteStatement insert(connection, "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                                       "VALUES (?, '', '')");
    SqliteStatement fill(connection, "UPDATE \"Date Sort\" SET \"Entry\" = ?, \"Sort Key\" = ? WHERE \"Id\" = ?");
    QList<qint64> added;
    ImportCount counted;
    qint64 done = 0;
    while (result) {
        if (progress && done % 64 == 0 && !progress(done, total)) {
            result = Result::failure(QString());
            break;
        }
        const std::optional<ImportedEntry> next = source();
        if (!next)
            break;
        ++done;
        const QString dateKey = dateKeyOf(next->entryDate);
        result = readDate(dateKey);
        if (!result)
            break;
        const auto same = present.find(sameness(dateKey, wordsOf(next->entry.toUtf8())));
        if (same != present.end() && *same > 0) {
            --*same;
            ++counted.skipped;
            continue;
        }
        const std::optional<qint64> before = SearchIndex::changeCount(connection);
        // The entry is written once its id is known, since a sealed entry is bound to its id.
        insert.bind(1, next->entryDate.toUtf8());
        result = insert.execute();
        if (!result)
            break;
        const qint64 id = sqlite3_last_insert_rowid(connection);
        fill.bind(1, storedForm(next->entry, id));
        fill.bind(2, SortKey::of(next->entryDate, id).toUtf8());
        fill.bind(3, id);
        result = fill.execute();
        if (result)
            result = indexInWrite(before, id, &next->entry);
        added.append(id);
        ++counted.imported;
    }
    if (result && progress)
        progress(done, total);
    result = endWrite(result);
    if (!result)
        return result;
    if (count)
        *count = counted;
    if (!added.isEmpty()) {
        d->lastModified = added.constLast();
        // The entries take their places by date, as they will at the next start.
        const Result ordered = readOrderAgain();
        if (!ordered)
            return ordered;
    }
    return result;
}

Result DiaryStore::readOrderAgain()
{
    sqlite3 *connection = d->handle();
    SqliteStatement select(connection, "SELECT \"Id\" FROM \"Date Sort\" ORDER BY \"Sort Key\"");
    QList<qint64> ids;
    ids.reserve(d->ids.size());
    int status = SQLITE_ERROR;
    while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(select.get(), 0));
    if (status != SQLITE_DONE)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read: %2").arg(m_path, Sqlite::errorOf(connection)));
    // A position names a record of the old order (or one past the end); it names the same
    // record in the new one.
    QHash<qint64, int> positionOf;
    positionOf.reserve(ids.size());
    for (int position = 0; position < ids.size(); ++position)
        positionOf.insert(ids[position], position);
    const auto carried = [&](int position) {
        if (position < 0)
            return position;
        if (position >= d->ids.size())
            return static_cast<int>(ids.size());
        return positionOf.value(d->ids[position], static_cast<int>(ids.size()));
    };
    d->position = carried(d->position);
    d->positionBeforeNew = carried(d->positionBeforeNew);
    d->ids = std::move(ids);
    ++d->idsGeneration;
    return Result::success();
}
