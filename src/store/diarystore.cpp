#include "store/diarystore.h"

#include "store/diaryschema.h"
#include "store/diarystoreprivate.h"
#include "store/entryconversion.h"
#include "store/entrystamps.h"
#include "store/fileidentity.h"
#include "store/journalguard.h"
#include "store/searchindex.h"
#include "store/sortkey.h"
#include "store/sqlitestatement.h"
#include "store/storedtext.h"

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

QString changedElsewhere()
{
    return QStringLiteral("Another program changed this entry since Quillo 96 showed it, so your changes were "
                          "not saved and the other program's version was kept. Your text is still in the box: "
                          "save again to store it in place of that version.");
}

QString replacedWhileWriting()
{
    return QStringLiteral("Another copy of the diary file (from a file-sync service) was put in its place just as "
                          "this was written, so nothing was written. Your text is still in the box: save again.");
}

QString deletedElsewhere()
{
    return QStringLiteral("Another program deleted this entry since Quillo 96 showed it, so your changes were "
                          "not saved. Your text is still in the box: save it to keep it as a new entry.");
}

} // namespace

DiaryStore::DiaryStore() : d(std::make_unique<Private>())
{
    // No journal that another machine left is ever played back into the diary.
    JournalGuard::install();
    d->connection = QStringLiteral("diary-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

DiaryStore::~DiaryStore()
{
    // The file alone holds every entry once the store is gone, e.g. for a copy of it.
    checkpoint(100);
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
    FileIdentity identity;
    const Result connected = connectTo(d->connection, path, &identity);
    if (!connected)
        return connected;
    d->file = identity;
    QSqlDatabase database = d->database();
    const Result encryption = readEncryption();
    if (!encryption) {
        database.close();
        return encryption;
    }
    readDraftTable();
    prepareSearch();
    // Rows another tool added while the stamps' triggers were gone get theirs; a failure leaves
    // it for the next start.
    EntryStamps::keep(d->handle());
    const Result keyed = fillMissingSortKeys();
    if (!keyed) {
        database.close();
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be used: %2").arg(path, keyed.error));
    }
    // Entries a run of an earlier release left in its log reach the file itself now, so that a
    // copy of the file alone holds them even when this run writes nothing.
    checkpoint(100);
    return loadRecordset();
}

Result DiaryStore::connectTo(const QString &connection, const QString &path, FileIdentity *identity)
{
    // The file's identity before and after it is opened: when they differ, another file was
    // put at the path meanwhile, and that one is opened instead.
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            QSqlDatabase::removeDatabase(connection);
        const std::optional<FileIdentity> before = FileIdentity::of(path);
        Result checked = DiarySchema::checkFile(path);
        if (checked)
            checked = DiarySchema::setAsideForeignLog(path);
        if (!checked)
            return checked;
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        // Nothing is written to a file before it is known to be a diary of ours.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        const auto fail = [&database](const Result &result) {
            database.close();
            return result;
        };
        if (!database.open())
            return Result::failure(QStringLiteral("The diary \"%1\" cannot be opened: %2")
                                       .arg(path, describe(database.lastError())));
        const Result recognised = DiarySchema::recognise(database);
        if (!recognised)
            return fail(Result::failure(QStringLiteral("\"%1\" is not a diary: %2").arg(path, recognised.error)));
        const Result configured = DiarySchema::configure(database);
        if (!configured)
            return fail(Result::failure(QStringLiteral("The diary \"%1\" cannot be used: %2").arg(path, configured.error)));
        const Result migrated = DiarySchema::migrate(database);
        if (!migrated)
            return fail(Result::failure(QStringLiteral("The diary \"%1\" cannot be used: %2").arg(path, migrated.error)));
        const std::optional<FileIdentity> after = FileIdentity::of(path);
        if (before && after && *before == *after) {
            *identity = *after;
            return Result::success();
        }
        database.close();
        if (attempt == 2)
            return Result::failure(QStringLiteral("The diary \"%1\" keeps being replaced by other files while it is "
                                                  "opened.").arg(path));
    }
}

Result DiaryStore::fillMissingSortKeys()
{
    // Rows another tool added have no sort key; they get one here and take their place in the
    // diary's order. Finding none is one look into the index.
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary cannot be read."));
    QList<QPair<qint64, QString>> missing;
    {
        SqliteStatement select(connection, "SELECT \"Id\", \"Entry Date\" FROM \"Date Sort\" WHERE \"Sort Key\" = ''");
        if (!select.prepared())
            return Result::failure(Sqlite::errorOf(connection));
        int status;
        while ((status = sqlite3_step(select.get())) == SQLITE_ROW)
            missing.append({sqlite3_column_int64(select.get(), 0), StoredText::decode(select.bytes(1))});
        if (status != SQLITE_DONE)
            return Result::failure(Sqlite::errorOf(connection));
    }
    if (missing.isEmpty())
        return Result::success();
    d->writesToIndex.clear();
    const Result begun = Sqlite::execute(connection, "BEGIN IMMEDIATE");
    if (!begun)
        return begun;
    SqliteStatement update(connection,
                           "UPDATE \"Date Sort\" SET \"Sort Key\" = ? WHERE \"Id\" = ? AND \"Sort Key\" = ''");
    Result result = update.prepared() ? Result::success() : Result::failure(Sqlite::errorOf(connection));
    for (const auto &[id, date] : std::as_const(missing)) {
        if (!result)
            break;
        update.bind(1, SortKey::of(date, id).toUtf8());
        update.bind(2, id);
        result = update.execute();
    }
    return endWrite(result);
}

Result DiaryStore::loadRecordset()
{
    const Result read = readIds();
    if (!read)
        return read;
    d->position = -1;
    d->onRecord = false;
    if (!d->ids.isEmpty()) {
        const Result first = moveTo(0);
        if (!first)
            return first;
    }
    return Result::success();
}

Result DiaryStore::readIds()
{
    d->ids.clear();
    ++d->idsGeneration;
    // The ids are read straight from SQLite: at 100,000 entries the generic query layer would
    // take longer than the query itself.
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read.").arg(m_path));
    sqlite3_stmt *statement = nullptr;
    int status = sqlite3_prepare_v2(connection, "SELECT \"Id\" FROM \"Date Sort\" ORDER BY \"Sort Key\"",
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
    // A new entry and the place past the last record lie after every record.
    return d->newRecord || d->position > 0;
}

bool DiaryStore::canMoveForwards() const
{
    if (d->ids.isEmpty() || d->newRecord)
        return false;
    return d->position < d->ids.size() - 1;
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
    d->goneOnFollow = false;
    const bool backwards = position < d->position;
    for (;;) {
        if (position < 0 || position >= d->ids.size()) {
            d->onRecord = false;
            d->newRecord = false;
            d->position = position < 0 ? -1 : static_cast<int>(d->ids.size());
            d->record = DiaryRecord();
            d->storedDate.clear();
            d->storedEntry.clear();
            return Result::success();
        }
        bool gone = false;
        const Result read = readRecord(d->ids[position], &gone);
        if (read)
            break;
        if (!gone)
            return read;
        // Another program deleted that record: it leaves the recordset, and the move goes on
        // to the one beyond it.
        d->ids.removeAt(position);
        ++d->idsGeneration;
        if (d->position > position)
            --d->position;
        if (backwards)
            --position;
    }
    d->position = position;
    d->onRecord = true;
    d->newRecord = false;
    return Result::success();
}

Result DiaryStore::readRecord(qint64 id, bool *gone)
{
    // Read straight from SQLite as bytes, through a statement prepared once: a move costs
    // little more than the read itself, and a sealed entry is opened from its stored bytes.
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read.").arg(m_path));
    if (!d->readRecord &&
        sqlite3_prepare_v3(connection, "SELECT \"Entry Date\", \"Entry\", \"Entry Key\", \"Version\" "
                                       "FROM \"Date Sort\" WHERE \"Id\" = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &d->readRecord, nullptr) != SQLITE_OK)
        return Result::failure(Sqlite::errorOf(connection));
    sqlite3_stmt *statement = d->readRecord;
    sqlite3_bind_int64(statement, 1, id);
    const int status = sqlite3_step(statement);
    if (status != SQLITE_ROW) {
        if (gone)
            *gone = status == SQLITE_DONE;
        const QString error = status == SQLITE_DONE ? QStringLiteral("The entry was deleted by another program.")
                                                    : Sqlite::errorOf(connection);
        sqlite3_reset(statement);
        return Result::failure(error);
    }
    d->storedDate = Sqlite::bytes(statement, 0).toByteArray();
    d->storedEntry = Sqlite::bytes(statement, 1).toByteArray();
    d->recordKey = Sqlite::bytes(statement, 2).toByteArray();
    d->recordVersion = Sqlite::bytes(statement, 3).toByteArray();
    // Reset, so that no read stays open between moves.
    sqlite3_reset(statement);
    d->record = DiaryRecord{id, StoredText::decode(d->storedDate), QString()};
    const bool sealed = EntryCrypto::isSealed(QByteArrayView(d->storedEntry));
    // A sealed entry in a plain diary, or a plain one in an encrypted diary, may mean that
    // another program converted the diary since it was opened.
    if (sealed != d->encrypted && !d->storedEntry.isEmpty())
        refreshEncryption();
    if (!sealed) {
        d->record.entry = StoredText::decode(d->storedEntry);
        d->record.unsealed = d->encrypted && !d->storedEntry.isEmpty();
        return Result::success();
    }
    // A sealed text without the diary's key cannot be read: locked while the diary is, and
    // damaged for good when the diary holds no key at all.
    if (d->crypto && !openSealed()) {
        // Another program may have encrypted the diary anew under another key.
        refreshEncryption();
        openSealed();
    }
    if (!d->crypto)
        d->record.state = d->encrypted ? EntryState::Locked : EntryState::Damaged;
    if (d->record.state != EntryState::Readable)
        d->record.entry = QString::fromUtf8(d->storedEntry);
    return Result::success();
}

bool DiaryStore::openSealed()
{
    if (!d->crypto)
        return false;
    const OpenedEntry opened = StoredEntry::open(d->storedEntry, d->record.id, d->crypto.get());
    d->record.state = opened.state;
    if (opened.readable())
        d->record.entry = opened.text();
    return opened.readable();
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
    d->goneOnFollow = false;
    d->newRecord = true;
    d->onRecord = true;
    d->position = static_cast<int>(d->ids.size());
    d->record = DiaryRecord();
    d->storedDate.clear();
    d->storedEntry.clear();
    return Result::success();
}

void DiaryStore::cancelNew()
{
    if (!d->newRecord)
        return;
    // What was typed into the new entry is discarded on purpose.
    dropDraft();
    d->newRecord = false;
    d->goneOnFollow = false;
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

DiaryStore::StoredCheck DiaryStore::checkStored(qint64 id) const
{
    sqlite3 *connection = d->handle();
    SqliteStatement select(connection, "SELECT \"Entry Date\", \"Entry\", \"Entry Key\", \"Version\" "
                                       "FROM \"Date Sort\" WHERE \"Id\" = ?");
    if (!select.prepared())
        return StoredCheck::Failed;
    select.bind(1, id);
    const int status = sqlite3_step(select.get());
    if (status == SQLITE_DONE)
        return StoredCheck::Deleted;
    if (status != SQLITE_ROW)
        return StoredCheck::Failed;
    // The id may name another entry now, in a copy of the diary that another machine wrote.
    if (select.bytes(2) != d->recordKey)
        return StoredCheck::Deleted;
    return select.bytes(0) == d->storedDate && select.bytes(1) == d->storedEntry && select.bytes(3) == d->recordVersion
               ? StoredCheck::AsRead
               : StoredCheck::Changed;
}

Result DiaryStore::beginWrite()
{
    sqlite3 *connection = d->handle();
    if (!connection)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be written.").arg(m_path));
    // The write lock is taken at once, so that what the checks find stays so until the commit.
    d->writesToIndex.clear();
    Result begun = Sqlite::execute(connection, "BEGIN IMMEDIATE");
    if (!begun)
        return begun;
    // The write goes to the file at the diary's path, never to one that lost its name there.
    if (fileAtPath() != FileAtPath::Same) {
        Sqlite::execute(connection, "ROLLBACK");
        const Result followed = followFile(false);
        if (!followed)
            return followed;
        // The copy taken up may be encrypted under a password not given here.
        if (isLocked())
            return Result::failure(QStringLiteral("Another copy of the diary file was put in its place, encrypted "
                                                  "under a password that was not given here, so it is locked and "
                                                  "nothing was written. Your text is still in the box: copy it, then "
                                                  "start Quillo 96 again and give the diary's password."));
        connection = d->handle();
        begun = Sqlite::execute(connection, "BEGIN IMMEDIATE");
        if (!begun)
            return begun;
        if (fileAtPath() != FileAtPath::Same) {
            Sqlite::execute(connection, "ROLLBACK");
            return Result::failure(replacedWhileWriting());
        }
    }
    // Another program may have encrypted, decrypted or re-keyed the diary since it was read:
    // nothing is written then, not in the clear into an encrypted diary, nor under a key that
    // no longer opens it.
    const Result sameKey = EntryConversion::checkKey(connection, d->wrappedKey);
    if (!sameKey) {
        Sqlite::execute(connection, "ROLLBACK");
        refreshEncryption();
        return Result::failure(sameKey.error + QLatin1Char(' ') +
                               (isLocked() ? QStringLiteral("The diary is now encrypted under a password that was not "
                                                            "given here, so it is locked. Your text is still in the "
                                                            "box: copy it, then start Quillo 96 again and give the "
                                                            "diary's password.")
                                           : QStringLiteral("Your text is still in the box: save again to store it.")));
    }
    return Result::success();
}

Result DiaryStore::endWrite(Result result)
{
    sqlite3 *connection = d->handle();
    // Another file may have been put at the path while the write was under way.
    if (result && fileAtPath() != FileAtPath::Same)
        result = Result::failure(replacedWhileWriting());
    if (result)
        result = writeFileIndex();
    if (result)
        result = Sqlite::execute(connection, "COMMIT");
    if (!result) {
        Sqlite::execute(connection, "ROLLBACK");
        d->writesToIndex.clear();
        d->forgetFileIndexWrites();
        return result;
    }
    ++d->writes;
    // Put there just as the write was committed: the write is in the file that lost its name,
    // so it counts as not written, and the next write, in the file now at the path, makes it.
    if (fileAtPath() != FileAtPath::Same) {
        d->writesToIndex.clear();
        return Result::failure(replacedWhileWriting());
    }
    indexAfterCommit();
    return result;
}

Result DiaryStore::deleteCurrent()
{
    if (!d->onRecord || d->newRecord)
        return Result::failure(noCurrentRecord());
    if (isLocked())
        return Result::failure(lockedMessage());
    const Result begun = beginWrite();
    if (!begun) {
        rereadCurrent();
        return begun;
    }
    // The diary file taken up at the path may not hold the entry.
    if (!d->onRecord || d->newRecord) {
        endWrite(Result::failure(QString()));
        return Result::failure(QStringLiteral("Another program had already deleted this entry."));
    }
    const qint64 id = d->record.id;
    switch (checkStored(id)) {
    case StoredCheck::AsRead:
        break;
    case StoredCheck::Changed:
        endWrite(Result::failure(QString()));
        rereadCurrent();
        return Result::failure(QStringLiteral("Another program changed this entry since Quillo 96 showed it, so it "
                                              "was not deleted. It now shows that program's version."));
    case StoredCheck::Deleted:
        endWrite(Result::failure(QString()));
        forgetCurrent();
        return Result::failure(QStringLiteral("Another program had already deleted this entry."));
    case StoredCheck::Failed:
        return endWrite(Result::failure(Sqlite::errorOf(d->handle())));
    }
    const BeforeWrite before = beforeWrite(id);
    SqliteStatement remove(d->handle(), "DELETE FROM \"Date Sort\" WHERE \"Id\" = ?");
    remove.bind(1, id);
    Result removed = remove.execute();
    if (removed)
        removed = indexInWrite(before, id, nullptr);
    if (removed)
        dropDraftInWrite();
    removed = endWrite(removed);
    if (!removed)
        return removed;
    forgetCurrent();
    return Result::success();
}

void DiaryStore::forgetCurrent()
{
    d->ids.removeAt(d->position);
    ++d->idsGeneration;
    d->onRecord = false;
    d->justDeleted = true;
    d->record = DiaryRecord();
    d->storedDate.clear();
    d->storedEntry.clear();
}

QByteArray DiaryStore::storedForm(const QString &entry, qint64 id) const
{
    if (d->crypto)
        return d->crypto->seal(entry, id).toUtf8();
    return entry.toUtf8();
}

Result DiaryStore::updateRecord(const PendingEdit &values)
{
    if (!d->onRecord || !isOpen())
        return Result::failure(noCurrentRecord());
    if (isLocked())
        return Result::failure(lockedMessage());
    const Result begun = beginWrite();
    if (!begun) {
        // The stored form of the record may have changed with the encryption; the box keeps
        // what was typed.
        rereadCurrent();
        return begun;
    }
    sqlite3 *connection = d->handle();
    qint64 id = d->record.id;
    if (!d->onRecord) {
        // The diary file taken up at the path does not hold the entry, and nothing was typed.
        endWrite(Result::failure(QString()));
        return Result::failure(QStringLiteral("Another program had already deleted this entry."));
    }
    if (d->goneOnFollow) {
        // The entry is not in the diary file now at the path: said once, then saved as new.
        d->goneOnFollow = false;
        endWrite(Result::failure(QString()));
        return Result::failure(deletedElsewhere());
    }
    if (!d->newRecord) {
        // Nothing is written over a record that another program changed or deleted since it
        // was read here: its version stays, and the text typed here stays in the box.
        switch (checkStored(id)) {
        case StoredCheck::AsRead:
            break;
        case StoredCheck::Changed:
            endWrite(Result::failure(QString()));
            readRecord(id);
            return Result::failure(changedElsewhere());
        case StoredCheck::Deleted:
            endWrite(Result::failure(QString()));
            becomeNewRecord();
            return Result::failure(deletedElsewhere());
        case StoredCheck::Failed:
            return endWrite(Result::failure(Sqlite::errorOf(connection)));
        }
    }
    // A field as it was read is not written: it stays as stored, byte for byte, whatever
    // another tool stored there, and an unchanged entry is not sealed anew.
    // An entry found in the clear in an encrypted diary is sealed whenever it is written.
    const bool entryUnchanged = !d->newRecord && values.entry == d->record.entry &&
                                !(d->record.unsealed && d->crypto);
    const bool dateUnchanged = !d->newRecord && values.entryDate == d->record.entryDate;
    Result written = Result::success();
    if (d->newRecord) {
        NewRow row;
        row.entryDate = values.entryDate;
        row.entry = values.entry;
        written = insertRow(row, &id);
    } else if (!dateUnchanged || !entryUnchanged) {
        // One statement, so that the change is one new version of the entry.
        const BeforeWrite before = beforeWrite(id);
        QByteArray sql = "UPDATE \"Date Sort\" SET ";
        if (!dateUnchanged)
            sql += "\"Entry Date\" = ?1, \"Sort Key\" = ?2";
        if (!entryUnchanged)
            sql += dateUnchanged ? "\"Entry\" = ?3" : ", \"Entry\" = ?3";
        sql += " WHERE \"Id\" = ?4";
        SqliteStatement update(connection, sql.constData());
        if (!dateUnchanged) {
            update.bind(1, values.entryDate.toUtf8());
            update.bind(2, SortKey::of(values.entryDate, id).toUtf8());
        }
        if (!entryUnchanged)
            update.bind(3, storedForm(values.entry, id));
        update.bind(4, id);
        written = update.execute();
        if (written && !entryUnchanged)
            written = indexInWrite(before, id, &values.entry);
    }
    if (written)
        dropDraftInWrite();
    // The record as it is stored now, with the version its change was given; taken as read
    // once the write is committed.
    std::optional<StoredFields> stored;
    if (written) {
        stored = storedFields(id);
        if (!stored)
            written = Result::failure(Sqlite::errorOf(connection));
    }
    written = endWrite(written);
    if (!written)
        return written;
    if (d->newRecord) {
        d->ids.append(id);
        ++d->idsGeneration;
        d->position = static_cast<int>(d->ids.size()) - 1;
        d->newRecord = false;
    }
    const EntryState state = entryUnchanged ? d->record.state : EntryState::Readable;
    d->record = DiaryRecord{id, values.entryDate, values.entry, state};
    takeStoredFields(*stored);
    d->lastModified = id;
    return Result::success();
}

Result DiaryStore::insertRow(const NewRow &row, qint64 *id)
{
    sqlite3 *connection = d->handle();
    // The diary never gives an id twice: the next one lies past every id it ever gave.
    SqliteStatement next(connection, "SELECT max(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'Date Sort'), 0), "
                                     "COALESCE((SELECT max(\"Id\") FROM \"Date Sort\"), 0)) + 1");
    if (!next.prepared() || sqlite3_step(next.get()) != SQLITE_ROW)
        return Result::failure(Sqlite::errorOf(connection));
    const qint64 newId = sqlite3_column_int64(next.get(), 0);
    const BeforeWrite before = beforeWrite(newId, true);
    SqliteStatement insert(connection, "INSERT INTO \"Date Sort\" (\"Id\", \"Entry Date\", \"Entry\", \"Sort Key\", "
                                       "\"Entry Key\", \"Version\", \"History\", \"Changed\") "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, newId);
    insert.bind(2, row.entryDate.toUtf8());
    insert.bind(3, storedForm(row.entry, newId));
    insert.bind(4, (row.sortDate.isEmpty() ? SortKey::of(row.entryDate, newId) : SortKey::withDate(row.sortDate, newId))
                       .toUtf8());
    insert.bind(5, row.key);
    insert.bind(6, row.version);
    insert.bind(7, row.history);
    insert.bind(8, row.changed);
    Result inserted = insert.execute();
    if (inserted)
        inserted = indexInWrite(before, newId, &row.entry);
    if (inserted && id)
        *id = newId;
    return inserted;
}

std::optional<DiaryStore::StoredFields> DiaryStore::storedFields(qint64 id) const
{
    SqliteStatement select(d->handle(), "SELECT \"Entry Date\", \"Entry\", \"Entry Key\", \"Version\" "
                                        "FROM \"Date Sort\" WHERE \"Id\" = ?");
    select.bind(1, id);
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    return StoredFields{select.bytes(0).toByteArray(), select.bytes(1).toByteArray(), select.bytes(2).toByteArray(),
                        select.bytes(3).toByteArray()};
}

void DiaryStore::takeStoredFields(const StoredFields &fields)
{
    d->storedDate = fields.date;
    d->storedEntry = fields.entry;
    d->recordKey = fields.key;
    d->recordVersion = fields.version;
}

void DiaryStore::becomeNewRecord()
{
    // The record is gone from the diary; what the controls hold is kept as a new record, which
    // the next write adds to the diary.
    d->ids.removeAt(d->position);
    ++d->idsGeneration;
    d->positionBeforeNew = d->position;
    d->onRecordBeforeNew = false;
    d->newRecord = true;
    d->position = static_cast<int>(d->ids.size());
    d->record = DiaryRecord();
    d->storedDate.clear();
    d->storedEntry.clear();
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
                                          "SELECT \"Id\", \"Entry Date\" FROM \"Date Sort\" ORDER BY \"Sort Key\"",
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
    ++d->writes;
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

quint64 DiaryStore::writeCount() const
{
    return d->writes;
}

Result DiaryStore::checkpoint(int waitMs)
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return Result::success();
    // Every committed page moves from the log into the file itself and the log is emptied, so
    // that a copy of the diary file alone holds every saved entry. A reader in another program
    // may hold it up, but only for a moment.
    sqlite3_busy_timeout(connection, waitMs);
    const int status = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(connection, BusyTimeoutMs);
    if (status != SQLITE_OK)
        return Result::failure(Sqlite::errorOf(connection));
    return Result::success();
}

void DiaryStore::rereadCurrent()
{
    if (!d->onRecord || d->newRecord)
        return;
    // The controls keep any change not yet written; only the stored form is read again. A
    // record another program deleted meanwhile leaves what the controls hold as a new record,
    // never written over the record beyond it.
    bool gone = false;
    if (!readRecord(d->record.id, &gone) && gone)
        becomeNewRecord();
}

