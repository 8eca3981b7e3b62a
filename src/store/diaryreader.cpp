/*
 * Opens a diary file read-only and hands out its headings, entries, stamps, deletions and drafts.
 * open() is the only way in here: it picks how SQLite opens the file, starts one read transaction
 * and notes which columns and tables the file has, and later queries are built from those notes. A
 * key given by unlock() or setKey() must be in place before sealed text can be read. A plain
 * reader then goes from headings() to entry(); a merge goes from stampsInKeyOrder() to
 * stampedRow() and open(row), with stamps derived for rows that carry none.
 */
#include "store/diaryreader.h"

#include "store/diaryschema.h"
#include "store/entryconversion.h"
#include "store/entrycrypto.h"
#include "store/entrystamps.h"
#include "store/journalguard.h"
#include "store/sortkey.h"
#include "store/sqlitestatement.h"
#include "store/storedtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The date at the head of a sort key ("2026-03-05|…"); invalid for one that names no date.
QDate dateOfKey(QByteArrayView key)
{
    // The length test comes first, since the indexing up to key[9] relies on it. A key that is too
    // short or lacks the dashes names no date.
    if (key.size() < 10 || key[4] != '-' || key[7] != '-')
        return QDate();
    // Builds the number digit by digit, so "03" gives 0 and then 3. A month such as 13 passes here
    // and is turned down by QDate, which is then invalid.
    const auto number = [key](int from, int length) {
        int value = 0;
        for (int at = from; at < from + length; ++at) {
            if (key[at] < '0' || key[at] > '9')
                return -1;
            value = value * 10 + (key[at] - '0');
        }
        return value;
    };
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

bool tableHas(sqlite3 *connection, const char *table, const char *column, bool *tableFound = nullptr)
{
    const QByteArray sql = QByteArray("PRAGMA table_info(\"") + table + "\")";
    SqliteStatement info(connection, sql.constData());
    bool found = false;
    while (info.prepared() && sqlite3_step(info.get()) == SQLITE_ROW) {
        if (tableFound)
            *tableFound = true;
        if (info.bytes(1) == QByteArrayView(column))
            found = true;
    }
    return found;
}

} // namespace

std::unique_ptr<DiaryReader> DiaryReader::open(const QString &path, QString *error)
{
    // Returning null through this also destroys a reader already made, whose destructor closes
    // whatever was opened by then.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(path), reason);
        return nullptr;
    };
    const QFileInfo file(path);
    if (!file.isFile())
        return fail(file.exists() ? QStringLiteral("it is not a file.") : QStringLiteral("there is no such file."));
    JournalGuard::install();
    std::unique_ptr<DiaryReader> reader(new DiaryReader);
    // A diary kept with a rollback journal is read under a lock, which leaves no file behind and
    // keeps writers out until the reader is done. One in WAL mode that another program has open
    // keeps its latest writes in its log and is read with it. Without a log (a copy, a diary no
    // program has open) the file alone is the diary: it is read as it lies, or SQLite would
    // leave an empty log and index file in its folder.
    int status;
    if (DiarySchema::keptWithRollbackJournal(path) || QFileInfo::exists(path + QStringLiteral("-wal"))) {
        status = sqlite3_open_v2(QFile::encodeName(path).constData(), &reader->m_connection, SQLITE_OPEN_READONLY,
                                 nullptr);
    } else {
        // With immutable=1 SQLite takes no locks and looks for no log. The path goes through QUrl
        // because characters such as "#" or "?" in a folder name would otherwise end the path
        // early: "a#b.mdb" becomes "a%23b.mdb".
        const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded() + "?immutable=1";
        status = sqlite3_open_v2(uri.constData(), &reader->m_connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                 nullptr);
    }
    // SQLite usually gives a connection even when opening fails, and the reason is read from it;
    // it is null only when there was no memory for one.
    if (status != SQLITE_OK)
        return fail(reader->m_connection ? Sqlite::errorOf(reader->m_connection)
                                         : QStringLiteral("it cannot be opened."));
    sqlite3_busy_timeout(reader->m_connection, 5000);
    sqlite3 *connection = reader->m_connection;
    // One read transaction for the reader's life: every read sees the same moment of the diary.
    if (!Sqlite::execute(connection, "BEGIN"))
        return fail(Sqlite::errorOf(connection));
    // BEGIN alone reads nothing. This is the first real read, so it fixes the moment the
    // transaction sees, and it is also where a file that is no database shows itself.
    SqliteStatement version(connection, "PRAGMA user_version");
    if (!version.prepared() || sqlite3_step(version.get()) != SQLITE_ROW)
        return fail(QStringLiteral("it is damaged or not a database (%1).").arg(Sqlite::errorOf(connection)));
    if (sqlite3_column_int(version.get(), 0) > DiarySchema::CurrentVersion)
        return fail(QStringLiteral("it was written by a newer version of Quillo 96."));
    // Told apart from hasEntry so that a missing table and a table without the right fields get
    // different messages.
    bool hasTable = false;
    const bool hasEntry = tableHas(connection, "Date Sort", "Entry", &hasTable);
    if (!hasTable)
        return fail(QStringLiteral("it holds no diary entries (no \"Date Sort\")."));
    if (!hasEntry || !tableHas(connection, "Date Sort", "Entry Date"))
        return fail(QStringLiteral("\"Date Sort\" lacks the fields \"Entry Date\" and \"Entry\"."));
    reader->m_hasSortKey = tableHas(connection, "Date Sort", "Sort Key");
    reader->m_stamped = tableHas(connection, "Date Sort", "Entry Key");
    reader->m_hasId = tableHas(connection, "Date Sort", "Id");
    // Only the table's existence matters here, so the answer about the column is dropped.
    tableHas(connection, "Deleted Entries", "Entry Key", &reader->m_hasDeletions);
    bool hasInfo = false;
    tableHas(connection, "Diary Info", "Name", &hasInfo);
    if (hasInfo) {
        // No value means the read failed and ends the opening; the bytes that do come back are
        // kept for unlock() to unwrap.
        const std::optional<QByteArray> key = EntryConversion::storedKey(connection);
        if (!key)
            return fail(Sqlite::errorOf(connection));
        reader->m_wrappedKey = *key;
        reader->m_created = EntryStamps::createdOf(connection);
    }
    // Sealed entries are bound to their row's id; a table of another tool may have no "Id".
    const char *read = tableHas(connection, "Date Sort", "Id") ? "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?"
                                                               : "SELECT \"Entry\" FROM \"Date Sort\" WHERE rowid = ?";
    // Prepared once and used again by each entry() call, hence the persistent flag. The destructor
    // finalizes it.
    if (sqlite3_prepare_v3(connection, read, -1, SQLITE_PREPARE_PERSISTENT, &reader->m_readEntry, nullptr) !=
        SQLITE_OK)
        return fail(Sqlite::errorOf(connection));
    return reader;
}

DiaryReader::~DiaryReader()
{
    // The statement goes before the transaction ends and the connection closes, as it belongs to
    // both. SQLite accepts null in finalize and close, so a reader that open() gave up halfway is
    // taken down the same way.
    sqlite3_finalize(m_readEntry);
    if (m_connection)
        Sqlite::execute(m_connection, "COMMIT");
    sqlite3_close_v2(m_connection);
}

bool DiaryReader::unlock(const QString &passPhrase)
{
    // The new key replaces the old one only once it has been unwrapped; a pass phrase that does
    // not fit leaves the reader as it was.
    std::unique_ptr<EntryCrypto> crypto = EntryCrypto::unwrap(m_wrappedKey, passPhrase);
    if (!crypto)
        return false;
    m_crypto = std::move(crypto);
    return true;
}

// Takes the key over without trying it. DiaryStore::lendKey() asks opensWith() first.
void DiaryReader::setKey(std::unique_ptr<EntryCrypto> crypto)
{
    m_crypto = std::move(crypto);
}

// Both bounds are inclusive and an invalid one is open. From 2026-03-01 to 2026-03-31, the key
// "2026-03-31|…" is kept and "2026-04-01|…" is dropped. With either bound set, rows without a date
// are left out; with neither, they are listed too.
std::optional<QList<EntryHeading>> DiaryReader::headings(const QDate &from, const QDate &to, QString *error) const
{
    const bool hasId = tableHas(m_connection, "Date Sort", "Id");
    const QByteArray id = hasId ? "\"Id\"" : "rowid";
    // Without a "Sort Key" column an empty third column stands in, so the loop reads the same
    // positions and makes the keys itself.
    const QByteArray sql = m_hasSortKey
                               ? "SELECT " + id + ", \"Entry Date\", \"Sort Key\" FROM \"Date Sort\" ORDER BY \"Sort Key\""
                               : "SELECT " + id + ", \"Entry Date\", '' FROM \"Date Sort\"";
    SqliteStatement select(m_connection, sql.constData());
    if (!select.prepared()) {
        if (error)
            *error = Sqlite::errorOf(m_connection);
        return std::nullopt;
    }
    struct Keyed
    {
        QByteArray key;
        EntryHeading heading;
    };
    QList<Keyed> rows;
    bool sortAgain = false;
    const bool bounded = from.isValid() || to.isValid();
    int status;
    while ((status = sqlite3_step(select.get())) == SQLITE_ROW) {
        EntryHeading heading{sqlite3_column_int64(select.get(), 0), StoredText::decode(select.bytes(1)), QDate()};
        QByteArray key = select.bytes(2).toByteArray();
        // Rows another tool added have no key yet; they take the one the diary would give them.
        if (key.isEmpty()) {
            key = SortKey::of(heading.entryDate, heading.id).toUtf8();
            sortAgain = true;
        }
        // Taken from the key and not from the entry's date text, so the filter agrees with the
        // order. It must come before the key is moved into the list.
        heading.date = dateOfKey(key);
        if (bounded && (!heading.date.isValid() || (from.isValid() && heading.date < from) ||
                        (to.isValid() && heading.date > to)))
            continue;
        rows.append(Keyed{std::move(key), std::move(heading)});
    }
    // The loop also ends on an error; the rows read so far are then dropped instead of passing for
    // the whole diary.
    if (status != SQLITE_DONE) {
        if (error)
            *error = Sqlite::errorOf(m_connection);
        return std::nullopt;
    }
    // The query could not place rows whose key was made here, so one such row is enough to sort
    // the list again. Rows with equal keys stay in the order the query gave.
    if (sortAgain)
        std::stable_sort(rows.begin(), rows.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QList<EntryHeading> headings;
    headings.reserve(rows.size());
    for (Keyed &row : rows)
        headings.append(std::move(row.heading));
    return headings;
}

ReadEntry DiaryReader::entry(const EntryHeading &heading) const
{
    ReadEntry read{heading, QString(), EntryState::Readable};
    // The statement still stands on the row of the call before, and SQLite refuses to bind to it
    // until it is reset.
    sqlite3_reset(m_readEntry);
    sqlite3_bind_int64(m_readEntry, 1, heading.id);
    // A row that is not there and a read that fails are both reported as damaged.
    if (sqlite3_step(m_readEntry) != SQLITE_ROW) {
        read.state = EntryState::Damaged;
        return read;
    }
    const OpenedEntry opened = StoredEntry::open(Sqlite::bytes(m_readEntry, 0), heading.id, m_crypto.get());
    read.state = opened.state;
    read.entry = opened.text();
    return read;
}

QByteArray DiaryReader::idColumn() const
{
    return m_hasId ? "\"Id\"" : "rowid";
}

// Without the "Entry Key" column no row can have stamps. Otherwise one row lacking either stamp
// decides it, and LIMIT 1 stops the search there.
bool DiaryReader::hasUnstampedRows() const
{
    if (!m_stamped)
        return true;
    SqliteStatement select(m_connection, "SELECT 1 FROM \"Date Sort\" WHERE \"Entry Key\" = '' OR \"Version\" = '' LIMIT 1");
    return select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW;
}

std::unique_ptr<StampedRows::Cursor> DiaryReader::stampsInKeyOrder(QString *error) const
{
    if (!hasUnstampedRows()) {
        // With stamps in all rows the cursor works on the table itself, and no list has to be held
        // in memory.
        std::unique_ptr<StampedRows::Cursor> cursor = StampedRows::Cursor::open(m_connection);
        if (!cursor && error)
            *error = Sqlite::errorOf(m_connection);
        return cursor;
    }
    // An earlier release's diary, or rows another tool added while the stamps' triggers were
    // gone: their stamps are made as the diary would make them when it opens, and sorted here.
    const QByteArray sql = "SELECT " + idColumn() + ", \"Entry Date\", \"Entry\", " +
                           QByteArray(m_stamped ? "\"Entry Key\", \"Version\"" : "'', ''") + " FROM \"Date Sort\"";
    SqliteStatement select(m_connection, sql.constData());
    QList<StampedRows::Stamp> stamps;
    // Starts as an error so that a statement that could not be prepared, which never enters the
    // loop, is reported below as a failure.
    int status = SQLITE_ERROR;
    while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        // Must be derived just as in stampedRow(), or a merge would list an entry under one key
        // and add it under another.
        const QByteArray key =
            select.bytes(3).isEmpty() ? EntryStamps::derivedKey(m_created, id) : select.bytes(3).toByteArray();
        // Made from the date and entry bytes as stored, so no key is needed even for sealed
        // entries.
        const QByteArray version = select.bytes(4).isEmpty()
                                       ? EntryStamps::derivedVersion(key, select.bytes(1), select.bytes(2))
                                       : select.bytes(4).toByteArray();
        stamps.append(StampedRows::Stamp{key, id, version});
    }
    if (status != SQLITE_DONE) {
        if (error)
            *error = Sqlite::errorOf(m_connection);
        return nullptr;
    }
    return StampedRows::Cursor::over(std::move(stamps));
}

std::optional<StampedRows::Row> DiaryReader::stampedRow(qint64 id) const
{
    if (m_stamped) {
        std::optional<StampedRows::Row> row = StampedRows::read(m_connection, id);
        // The key is filled in before the version, which is derived from it.
        if (row && row->key.isEmpty())
            row->key = EntryStamps::derivedKey(m_created, id);
        if (row && row->version.isEmpty())
            row->version = EntryStamps::derivedVersion(row->key, row->entryDate, row->entry);
        return row;
    }
    // A table without stamps has neither history nor time of change to read, so those two fields
    // of the row keep their initial values.
    const QByteArray sql = "SELECT \"Entry Date\", " + QByteArray(m_hasSortKey ? "\"Sort Key\"" : "''") +
                           ", \"Entry\" FROM \"Date Sort\" WHERE " + idColumn() + " = ?";
    SqliteStatement select(m_connection, sql.constData());
    select.bind(1, id);
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    StampedRows::Row row;
    row.id = id;
    row.entryDate = select.bytes(0).toByteArray();
    row.sortKey = select.bytes(1).toByteArray();
    row.entry = select.bytes(2).toByteArray();
    row.key = EntryStamps::derivedKey(m_created, id);
    row.version = EntryStamps::derivedVersion(row.key, row.entryDate, row.entry);
    return row;
}

QList<StampedRows::Deletion> DiaryReader::deletionsOf(const QByteArray &key) const
{
    return m_hasDeletions ? StampedRows::deletionsOf(m_connection, key) : QList<StampedRows::Deletion>();
}

// False means only that reading failed. A visitor that stops early still gets true and has to keep
// its own reason, as mergeCopy() does in its result.
bool DiaryReader::forEachDeletion(const std::function<bool(const StampedRows::Deletion &)> &visit) const
{
    if (!m_hasDeletions)
        return true;
    SqliteStatement select(m_connection, "SELECT \"Entry Key\", \"Version\", \"History\", \"Deleted\" "
                                         "FROM \"Deleted Entries\"");
    int status = SQLITE_ERROR;
    while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (!visit(StampedRows::Deletion{select.bytes(0).toByteArray(), select.bytes(1).toByteArray(),
                                         select.bytes(2).toByteArray(), select.bytes(3).toByteArray()}))
            return true;
    }
    return status == SQLITE_DONE;
}

OpenedEntry DiaryReader::open(const StampedRows::Row &row) const
{
    // The id must be the row's id in this file, not the one the entry has in the diary it is
    // merged into, because sealed text is bound to it.
    return StoredEntry::open(row.entry, row.id, m_crypto.get());
}

bool DiaryReader::opensWith(const EntryCrypto &crypto) const
{
    // Tries the key on a single sealed entry, known by the six characters "QENC1:" at its head.
    // Where none is found there is nothing to contradict the key, and it passes.
    const QByteArray sql = "SELECT " + idColumn() + ", \"Entry\" FROM \"Date Sort\" "
                           "WHERE substr(\"Entry\", 1, 6) = 'QENC1:' LIMIT 1";
    SqliteStatement select(m_connection, sql.constData());
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return true;
    return StoredEntry::open(select.bytes(1), sqlite3_column_int64(select.get(), 0), &crypto).readable();
}

QList<Draft> DiaryReader::drafts() const
{
    QList<Draft> drafts;
    bool hasTable = false;
    const bool stamped = tableHas(m_connection, "Drafts", "Machine", &hasTable);
    if (!hasTable)
        return drafts;
    // A "Drafts" table without "Machine" gets three empty columns in place of the later fields, so
    // the positions below hold for both. The empty record key then makes carryDrafts() treat the
    // draft as one of no record.
    SqliteStatement select(m_connection, stamped ? "SELECT \"Owner\", \"Record\", \"Entry Date\", \"Entry\", \"Written\", "
                                                   "\"Machine\", \"Entry Key\", \"Version\" FROM \"Drafts\""
                                                 : "SELECT \"Owner\", \"Record\", \"Entry Date\", \"Entry\", \"Written\", "
                                                   "'', '', '' FROM \"Drafts\"");
    while (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW) {
        const qint64 record = sqlite3_column_int64(select.get(), 1);
        const OpenedEntry opened = StoredEntry::open(select.bytes(3), record, m_crypto.get());
        // A draft that the present key cannot open is passed over, and the others are still
        // returned.
        if (!opened.readable())
            continue;
        Draft draft;
        draft.owner = QString::fromUtf8(select.bytes(0));
        draft.recordId = record;
        draft.entryDate = QString::fromUtf8(select.bytes(2));
        draft.entry = opened.text();
        draft.written = QDateTime::fromString(QString::fromUtf8(select.bytes(4)), Qt::ISODateWithMs);
        draft.machine = QString::fromUtf8(select.bytes(5));
        draft.recordKey = select.bytes(6).toByteArray();
        // Kept as this file stores it, hidden if the diary is encrypted; carryDrafts() turns it
        // into its shown form before comparing.
        draft.recordVersion = select.bytes(7).toByteArray();
        drafts.append(draft);
    }
    return drafts;
}
