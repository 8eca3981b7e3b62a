#include "store/diarystore.h"

#include "store/diaryschema.h"
#include "store/diarystoreprivate.h"
#include "store/sortkey.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtEndian>
#include <QUuid>

#include <algorithm>

namespace {

QString noCurrentRecord()
{
    return QStringLiteral("No current record.");
}

// A null text would be stored as NULL; the fields hold text, the empty text included.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

DiaryStore::DiaryStore() : d(std::make_unique<Private>())
{
    d->connection = QStringLiteral("diary-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DiaryStore::~DiaryStore()
{
    // A statement left open would keep the connection from closing.
    sqlite3_finalize(d->readRecord);
    if (QSqlDatabase::contains(d->connection)) {
        {
            QSqlDatabase database = d->database();
            database.close();
        }
        QSqlDatabase::removeDatabase(d->connection);
    }
}

QByteArray DiaryStore::bookmarkOf(qint64 id)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(id, bytes.data());
    return bytes;
}

Result DiaryStore::open(const QString &path)
{
    m_path = path;
    if (path.isEmpty())
        return Result::failure(QStringLiteral("No diary file is named in the options."));
    const QFileInfo info(path);
    if (!info.exists()) {
        // A new diary appears whole, with its tables, or not at all.
        const Result created = DiarySchema::createDiaryFile(path);
        if (!created)
            return Result::failure(QStringLiteral("The diary \"%1\" could not be created: %2")
                                       .arg(path, created.error));
    }
    return openExisting(path);
}

Result DiaryStore::openExisting(const QString &path)
{
    const Result checked = DiarySchema::checkFile(path);
    if (!checked)
        return checked;
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
    database.setDatabaseName(path);
    // Nothing is written to a file before it is known to be a diary of ours.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be opened: %2")
                                   .arg(path, describe(database.lastError())));
    const Result recognised = DiarySchema::recognise(database);
    if (!recognised) {
        database.close();
        return Result::failure(QStringLiteral("\"%1\" is not a diary: %2").arg(path, recognised.error));
    }
    const Result configured = DiarySchema::configure(database);
    if (!configured) {
        database.close();
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be used: %2")
                                   .arg(path, configured.error));
    }
    const Result migrated = DiarySchema::migrate(database);
    if (!migrated) {
        database.close();
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be used: %2")
                                   .arg(path, migrated.error));
    }
    const Result encryption = readEncryption();
    if (!encryption) {
        database.close();
        return encryption;
    }
    return loadRecordset();
}

Result DiaryStore::loadRecordset()
{
    d->ids.clear();
    // The ids are read straight from SQLite: at 100,000 entries the generic query layer would
    // take longer than the query itself.
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read.").arg(m_path));
    sqlite3_stmt *statement = nullptr;
    int status = sqlite3_prepare_v2(connection, "SELECT rowid FROM \"Date Sort\" ORDER BY \"Sort Key\"",
                                    -1, &statement, nullptr);
    if (status == SQLITE_OK) {
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            d->ids.append(sqlite3_column_int64(statement, 0));
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(connection));
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE) {
        d->ids.clear();
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read: %2").arg(m_path, error));
    }
    d->position = -1;
    d->onRecord = false;
    if (!d->ids.isEmpty()) {
        const Result first = moveTo(0);
        if (!first)
            return first;
    }
    return Result::success();
}

bool DiaryStore::isOpen() const
{
    return QSqlDatabase::contains(d->connection) && d->database().isOpen();
}

void DiaryStore::setPendingEditSource(PendingEditSource *source)
{
    m_pendingSource = source;
}

int DiaryStore::recordCount() const
{
    return static_cast<int>(d->ids.size());
}

int DiaryStore::currentPosition() const
{
    return d->onRecord && !d->newRecord ? d->position : -1;
}

bool DiaryStore::hasCurrent() const
{
    return d->onRecord;
}

bool DiaryStore::isNewRecord() const
{
    return d->onRecord && d->newRecord;
}

std::optional<DiaryRecord> DiaryStore::current() const
{
    if (!d->onRecord)
        return std::nullopt;
    return d->record;
}

bool DiaryStore::canMoveBackwards() const
{
    if (d->ids.isEmpty())
        return false;
    return d->newRecord || !d->onRecord || d->position > 0;
}

bool DiaryStore::canMoveForwards() const
{
    if (d->ids.isEmpty())
        return false;
    return d->newRecord || !d->onRecord || d->position < d->ids.size() - 1;
}

Result DiaryStore::writePending()
{
    if (!d->onRecord || !m_pendingSource)
        return Result::success();
    const std::optional<PendingEdit> pending = m_pendingSource->pendingEdit();
    if (!pending)
        return Result::success();
    const Result written = updateRecord(*pending);
    if (written)
        m_pendingSource->pendingEditWritten();
    return written;
}

Result DiaryStore::moveTo(int position)
{
    if (!isOpen())
        return Result::failure(noCurrentRecord());
    const Result written = writePending();
    if (!written)
        return written;
    d->justDeleted = false;
    if (position < 0 || position >= d->ids.size()) {
        d->onRecord = false;
        d->newRecord = false;
        d->position = position < 0 ? -1 : static_cast<int>(d->ids.size());
        d->record = DiaryRecord();
        d->storedEntry.clear();
        return Result::success();
    }
    const Result read = readRecord(d->ids[position]);
    if (!read)
        return read;
    d->position = position;
    d->onRecord = true;
    d->newRecord = false;
    return Result::success();
}

Result DiaryStore::readRecord(qint64 id)
{
    // Read straight from SQLite as UTF-8, through a statement prepared once: a move costs
    // little more than the read itself, and a sealed entry is opened from its stored bytes.
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read.").arg(m_path));
    if (!d->readRecord &&
        sqlite3_prepare_v3(connection, "SELECT \"Entry Date\", \"Entry\" FROM \"Date Sort\" WHERE rowid = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &d->readRecord, nullptr) != SQLITE_OK)
        return Result::failure(QString::fromUtf8(sqlite3_errmsg(connection)));
    sqlite3_stmt *statement = d->readRecord;
    sqlite3_bind_int64(statement, 1, id);
    const int status = sqlite3_step(statement);
    if (status != SQLITE_ROW) {
        const QString error = status == SQLITE_DONE ? QStringLiteral("The entry was deleted by another program.")
                                                    : QString::fromUtf8(sqlite3_errmsg(connection));
        sqlite3_reset(statement);
        return Result::failure(error);
    }
    const auto *date = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    const QString entryDate = QString::fromUtf8(date, sqlite3_column_bytes(statement, 0));
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
    const QByteArrayView stored(text, sqlite3_column_bytes(statement, 1));
    d->storedEntry = stored.toByteArray();
    d->record = DiaryRecord{id, entryDate, QString()};
    if (!EntryCrypto::isSealed(stored)) {
        d->record.entry = QString::fromUtf8(stored);
    } else {
        // A sealed text without the diary's key cannot be read: locked while the diary is, and
        // damaged for good when the diary holds no key at all.
        if (d->crypto) {
            if (const std::optional<QByteArray> plain = d->crypto->openUtf8(stored, id))
                d->record.entry = QString::fromUtf8(*plain);
            else
                d->record.state = EntryState::Damaged;
        } else {
            d->record.state = d->encrypted ? EntryState::Locked : EntryState::Damaged;
        }
        if (d->record.state != EntryState::Readable)
            d->record.entry = QString::fromUtf8(stored);
    }
    // Reset, so that no read stays open between moves.
    sqlite3_reset(statement);
    return Result::success();
}

Result DiaryStore::moveFirst()
{
    if (d->ids.isEmpty())
        return Result::failure(noCurrentRecord());
    return moveTo(0);
}

Result DiaryStore::moveLast()
{
    if (d->ids.isEmpty())
        return Result::failure(noCurrentRecord());
    return moveTo(static_cast<int>(d->ids.size()) - 1);
}

Result DiaryStore::leaveNewRecord()
{
    // A new record stands after the last one; writing it appends it there. One with nothing
    // to write is dropped.
    const Result written = writePending();
    if (!written)
        return written;
    if (d->newRecord)
        cancelNew();
    return Result::success();
}

Result DiaryStore::leaveNewRecordBy(int step)
{
    const Result left = leaveNewRecord();
    if (!left)
        return left;
    return moveTo(std::max(d->position + step, 0));
}

Result DiaryStore::moveNext()
{
    if (!isOpen() || d->ids.isEmpty())
        return Result::failure(noCurrentRecord());
    if (d->onRecord && d->newRecord)
        return leaveNewRecordBy(+1);
    // After a deletion the position already names the record that followed, or the end.
    if (d->justDeleted)
        return moveTo(d->position);
    if (d->position >= d->ids.size())
        return Result::failure(noCurrentRecord());
    return moveTo(d->onRecord ? d->position + 1 : d->position);
}

Result DiaryStore::movePrevious()
{
    if (!isOpen() || d->ids.isEmpty())
        return Result::failure(noCurrentRecord());
    if (d->onRecord && d->newRecord)
        return leaveNewRecordBy(-1);
    if (d->position <= 0)
        return Result::failure(noCurrentRecord());
    return moveTo(d->position - 1);
}

Result DiaryStore::addNew()
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open, so no entry can be started."));
    if (isLocked())
        return Result::failure(lockedMessage());
    const Result written = writePending();
    if (!written)
        return written;
    if (!d->newRecord) {
        d->positionBeforeNew = d->position;
        d->onRecordBeforeNew = d->onRecord;
    }
    d->newRecord = true;
    d->onRecord = true;
    d->position = static_cast<int>(d->ids.size());
    d->record = DiaryRecord();
    d->storedEntry.clear();
    return Result::success();
}

void DiaryStore::cancelNew()
{
    if (!d->newRecord)
        return;
    d->newRecord = false;
    d->onRecord = false;
    d->record = DiaryRecord();
    d->position = d->positionBeforeNew;
    if (d->onRecordBeforeNew && d->position >= 0 && d->position < d->ids.size()) {
        // Back on the record that was current before; it was written before the new one began.
        const auto source = std::exchange(m_pendingSource, nullptr);
        moveTo(d->position);
        m_pendingSource = source;
    }
}

Result DiaryStore::deleteCurrent()
{
    if (!d->onRecord || d->newRecord)
        return Result::failure(noCurrentRecord());
    if (isLocked())
        return Result::failure(lockedMessage());
    QSqlQuery query(d->database());
    query.prepare(QStringLiteral("DELETE FROM \"Date Sort\" WHERE rowid = ?"));
    query.addBindValue(d->record.id);
    if (!query.exec())
        return Result::failure(describe(query.lastError()));
    d->ids.removeAt(d->position);
    d->onRecord = false;
    d->justDeleted = true;
    d->record = DiaryRecord();
    d->storedEntry.clear();
    return Result::success();
}

QString DiaryStore::storedForm(const QString &entry, qint64 id, bool unchanged) const
{
    // A text as it was read is kept as it is stored, byte for byte: an entry that could not be
    // read stays as it was, and an unchanged one is not sealed anew.
    if (unchanged)
        return text(QString::fromUtf8(d->storedEntry));
    if (d->crypto)
        return d->crypto->seal(entry, id);
    return text(entry);
}

Result DiaryStore::updateRecord(const PendingEdit &values)
{
    if (!d->onRecord || !isOpen())
        return Result::failure(noCurrentRecord());
    if (isLocked())
        return Result::failure(lockedMessage());
    const bool unchanged = !d->newRecord && values.entry == d->record.entry;
    QSqlDatabase database = d->database();
    if (!database.transaction())
        return Result::failure(describe(database.lastError()));
    QSqlQuery query(database);
    qint64 id = d->record.id;
    bool ok = true;
    if (d->newRecord) {
        // The entry is written once its id is known, since a sealed entry is bound to its id.
        query.prepare(QStringLiteral(
            "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") VALUES (?, '', '')"));
        query.addBindValue(text(values.entryDate));
        ok = query.exec();
        if (ok)
            id = query.lastInsertId().toLongLong();
    }
    const QString stored = ok ? storedForm(values.entry, id, unchanged) : QString();
    if (ok) {
        query.prepare(QStringLiteral(
            "UPDATE \"Date Sort\" SET \"Entry Date\" = ?, \"Entry\" = ?, \"Sort Key\" = ? WHERE rowid = ?"));
        query.addBindValue(text(values.entryDate));
        query.addBindValue(stored);
        query.addBindValue(SortKey::of(values.entryDate, id));
        query.addBindValue(id);
        ok = query.exec();
        if (ok && query.numRowsAffected() != 1) {
            database.rollback();
            return Result::failure(QStringLiteral("The entry was deleted by another program."));
        }
    }
    if (!ok) {
        const QString error = describe(query.lastError());
        database.rollback();
        return Result::failure(error);
    }
    if (!database.commit()) {
        const QString error = describe(database.lastError());
        database.rollback();
        return Result::failure(error);
    }
    if (d->newRecord) {
        d->ids.append(id);
        d->position = static_cast<int>(d->ids.size()) - 1;
        d->newRecord = false;
    }
    const EntryState state = unchanged ? d->record.state : EntryState::Readable;
    d->record = DiaryRecord{id, values.entryDate, values.entry, state};
    d->storedEntry = stored.toUtf8();
    d->lastModified = id;
    return Result::success();
}

QByteArray DiaryStore::bookmark() const
{
    if (!d->onRecord || d->newRecord)
        return QByteArray();
    return bookmarkOf(d->record.id);
}

Result DiaryStore::setBookmark(const QByteArray &bookmark)
{
    if (bookmark.size() != 8)
        return Result::failure(QStringLiteral("Not a valid bookmark."));
    const qint64 id = qFromBigEndian<qint64>(bookmark.constData());
    const qsizetype position = d->ids.indexOf(id);
    if (position < 0)
        return Result::failure(QStringLiteral("Not a valid bookmark."));
    if (d->onRecord && d->newRecord) {
        const Result left = leaveNewRecord();
        if (!left)
            return left;
    }
    return moveTo(static_cast<int>(position));
}

bool DiaryStore::hasBookmark(const QByteArray &bookmark) const
{
    return bookmark.size() == 8 && d->ids.contains(qFromBigEndian<qint64>(bookmark.constData()));
}

QByteArray DiaryStore::lastModified() const
{
    return d->lastModified ? bookmarkOf(d->lastModified) : QByteArray();
}

std::optional<DateList> DiaryStore::dateList() const
{
    if (!isOpen())
        return std::nullopt;
    sqlite3 *connection = d->handle();
    sqlite3_stmt *statement = nullptr;
    if (!connection || sqlite3_prepare_v2(connection,
                                          "SELECT rowid, \"Entry Date\" FROM \"Date Sort\" ORDER BY \"Sort Key\"",
                                          -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    DateList sorted;
    sorted.reserve(d->ids.size(), d->ids.size() * 12);
    bool sameOrder = true;
    qsizetype row = 0;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(statement, 0);
        const auto *date = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
        sorted.append(id, date, sqlite3_column_bytes(statement, 1));
        sameOrder = sameOrder && row < d->ids.size() && d->ids[row] == id;
        ++row;
    }
    sqlite3_finalize(statement);
    if (status != SQLITE_DONE)
        return std::nullopt;
    // The diary's order is the recordset's as long as nothing was added or re-dated since it
    // opened; otherwise the rows follow the recordset.
    if (sameOrder && row == d->ids.size())
        return sorted;
    return sorted.reordered(d->ids);
}

Result DiaryStore::compact(const QDate &today)
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open."));
    QSqlDatabase database = d->database();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("VACUUM")))
        return Result::failure(describe(query.lastError()));
    // The compacted pages reach the file itself only at a checkpoint.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO \"Diary Info\" VALUES ('Last Compressed', ?)"));
    query.addBindValue(today.toString(Qt::ISODate));
    if (!query.exec())
        return Result::failure(describe(query.lastError()));
    return Result::success();
}

QDate DiaryStore::lastCompressed() const
{
    if (!isOpen())
        return QDate();
    QSqlQuery query(d->database());
    if (!query.exec(QStringLiteral("SELECT \"Name\", \"Value\" FROM \"Diary Info\" "
                                   "WHERE \"Name\" IN ('Last Compressed', 'Created')")))
        return QDate();
    QDate created;
    QDate compressed;
    while (query.next()) {
        const QDate date = QDate::fromString(query.value(1).toString(), Qt::ISODate);
        if (query.value(0).toString() == QLatin1String("Created"))
            created = date;
        else
            compressed = date;
    }
    return compressed.isValid() ? compressed : created;
}

quint8 DiaryStore::daysSince(const QDate &lastCompressed, const QDate &today)
{
    if (!lastCompressed.isValid() || !today.isValid())
        return 0;
    return static_cast<quint8>(std::clamp<qint64>(lastCompressed.daysTo(today), 0, 255));
}

void DiaryStore::rereadCurrent()
{
    if (!d->onRecord || d->newRecord)
        return;
    // The controls keep any change not yet written; only the stored form is read again.
    const auto source = std::exchange(m_pendingSource, nullptr);
    moveTo(d->position);
    m_pendingSource = source;
}

