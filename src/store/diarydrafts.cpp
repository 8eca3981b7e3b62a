// Drafts: what is typed into a record before it is written, kept in the diary so that a crash
// of the program loses none of it. One row for each run of the program, in a table of its own
// that the diary's entries never depend on.
#include "store/diarystoreprivate.h"
#include "store/entryconversion.h"
#include "store/sqlitestatement.h"

namespace {

// Each draft names the machine it was written on, and the record it was typed into by its id,
// its identity and its version then.
const char *const CreateTable = "CREATE TABLE IF NOT EXISTS \"Drafts\" (\"Owner\" TEXT PRIMARY KEY, "
                                "\"Record\" INTEGER NOT NULL, \"Entry Date\" TEXT NOT NULL, "
                                "\"Entry\" TEXT NOT NULL, \"Written\" TEXT NOT NULL, "
                                "\"Machine\" TEXT NOT NULL DEFAULT '', \"Entry Key\" TEXT NOT NULL DEFAULT '', "
                                "\"Version\" TEXT NOT NULL DEFAULT '')";

// The columns a table of drafts of an earlier release lacks.
const char *const AddedColumns[] = {"Machine", "Entry Key", "Version"};

bool hasColumn(sqlite3 *connection, const char *column)
{
    SqliteStatement info(connection, "PRAGMA table_info(\"Drafts\")");
    while (info.prepared() && sqlite3_step(info.get()) == SQLITE_ROW) {
        if (info.bytes(1) == QByteArrayView(column))
            return true;
    }
    return false;
}

// Runs a statement with the owner bound first, giving up at once when another program is
// writing: a draft is written again a moment later, and the person never waits for one.
Result withoutWaiting(sqlite3 *connection, const std::function<Result()> &work)
{
    sqlite3_busy_timeout(connection, 0);
    const Result result = work();
    sqlite3_busy_timeout(connection, BusyTimeoutMs);
    return result;
}

} // namespace

Result DiaryStore::putDraftRow(const DraftRow &row)
{
    sqlite3 *connection = d->handle();
    Result result = Sqlite::execute(connection, CreateTable);
    for (const char *column : AddedColumns) {
        if (result && !hasColumn(connection, column))
            result = Sqlite::execute(connection, (QByteArray("ALTER TABLE \"Drafts\" ADD COLUMN \"") + column +
                                                  "\" TEXT NOT NULL DEFAULT ''")
                                                     .constData());
    }
    if (!result)
        return result;
    SqliteStatement upsert(connection, "INSERT OR REPLACE INTO \"Drafts\" (\"Owner\", \"Record\", "
                                       "\"Entry Date\", \"Entry\", \"Written\", \"Machine\", \"Entry Key\", "
                                       "\"Version\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    upsert.bind(1, row.owner.toUtf8());
    upsert.bind(2, row.record);
    upsert.bind(3, row.entryDate.toUtf8());
    upsert.bind(4, row.entry);
    upsert.bind(5, row.written.toString(Qt::ISODateWithMs).toUtf8());
    upsert.bind(6, row.machine.toUtf8());
    upsert.bind(7, row.key);
    upsert.bind(8, row.version);
    return upsert.execute();
}

void DiaryStore::readDraftTable()
{
    SqliteStatement select(d->handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Drafts'");
    d->draftTable = select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW;
}

void DiaryStore::setDraftOwner(const QString &owner)
{
    d->draftOwner = owner;
}

QString DiaryStore::draftOwner() const
{
    return d->draftOwner;
}

void DiaryStore::setDraftMachine(const QString &machine)
{
    d->draftMachine = machine;
}

void DiaryStore::typedOverVersion(const QByteArray &version)
{
    if (d->onRecord && !d->newRecord && !version.isEmpty())
        d->recordVersion = version;
}

Result DiaryStore::writeDraft(const PendingEdit &edit, bool wait)
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || d->draftOwner.isEmpty() || !d->onRecord)
        return Result::failure(QStringLiteral("There is no entry to keep a draft of."));
    if (isLocked())
        return Result::failure(lockedMessage());
    // A draft is written into the file at the diary's path only; the next write or look takes
    // up another file put there.
    if (fileAtPath() != FileAtPath::Same)
        return Result::failure(QStringLiteral("The diary file was replaced; the draft waits."));
    const qint64 record = d->newRecord ? 0 : d->record.id;
    const QByteArray entry = storedForm(edit.entry, record);
    const auto write = [&] {
        Result result = Sqlite::execute(connection, "BEGIN IMMEDIATE");
        if (!result)
            return result;
        // Like an entry, a draft is written only under the key the diary holds now: never in
        // the clear into a diary another program encrypted meanwhile.
        result = EntryConversion::checkKey(connection, d->wrappedKey);
        if (result) {
            DraftRow row;
            row.owner = d->draftOwner;
            row.record = record;
            row.entryDate = edit.entryDate;
            row.entry = entry;
            row.written = QDateTime::currentDateTimeUtc();
            row.machine = d->draftMachine;
            row.key = record ? d->recordKey : QByteArray();
            row.version = record ? d->recordVersion : QByteArray();
            result = putDraftRow(row);
        }
        if (result)
            result = Sqlite::execute(connection, "COMMIT");
        if (!result) {
            Sqlite::execute(connection, "ROLLBACK");
            return result;
        }
        d->draftTable = true;
        return result;
    };
    return wait ? write() : withoutWaiting(connection, write);
}

Result DiaryStore::dropDraft(bool wait)
{
    return dropDraftOf(d->draftOwner, wait);
}

Result DiaryStore::dropDraftOf(const QString &owner, bool wait)
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || !d->draftTable || owner.isEmpty())
        return Result::success();
    const auto drop = [&] {
        SqliteStatement remove(connection, "DELETE FROM \"Drafts\" WHERE \"Owner\" = ?");
        remove.bind(1, owner.toUtf8());
        return remove.execute();
    };
    return wait ? drop() : withoutWaiting(connection, drop);
}

void DiaryStore::dropDraftInWrite()
{
    if (!d->draftTable || d->draftOwner.isEmpty())
        return;
    SqliteStatement remove(d->handle(), "DELETE FROM \"Drafts\" WHERE \"Owner\" = ?");
    remove.bind(1, d->draftOwner.toUtf8());
    remove.execute();
}

QList<Draft> DiaryStore::draftsOfOthers() const
{
    QList<Draft> drafts;
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || !d->draftTable)
        return drafts;
    // Drafts of an earlier release name no machine: they are taken to be this one's.
    const bool stamped = hasColumn(connection, "Machine");
    SqliteStatement select(connection, stamped ? "SELECT \"Owner\", \"Record\", \"Entry Date\", \"Entry\", \"Written\", "
                                                 "\"Entry Key\", \"Version\" FROM \"Drafts\" WHERE \"Owner\" <> ? AND "
                                                 "\"Machine\" IN (?, '') ORDER BY \"Written\" DESC"
                                               : "SELECT \"Owner\", \"Record\", \"Entry Date\", \"Entry\", \"Written\", '', '' "
                                                 "FROM \"Drafts\" WHERE \"Owner\" <> ? ORDER BY \"Written\" DESC");
    if (!select.prepared())
        return drafts;
    select.bind(1, d->draftOwner.toUtf8());
    if (stamped)
        select.bind(2, d->draftMachine.toUtf8());
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        Draft draft;
        draft.owner = QString::fromUtf8(select.bytes(0));
        const qint64 storedId = sqlite3_column_int64(select.get(), 1);
        const QByteArray key = select.bytes(5).toByteArray();
        draft.recordVersion = select.bytes(6).toByteArray();
        // The record by its identity: another copy of the diary may have been put in place of
        // the one the draft was written in, where the id names another entry.
        draft.recordId = key.isEmpty() ? storedId : idOfKey(key);
        draft.entryDate = QString::fromUtf8(select.bytes(2));
        draft.written = QDateTime::fromString(QString::fromUtf8(select.bytes(4)), Qt::ISODateWithMs);
        // Sealed under the id it was written with.
        const OpenedEntry opened = StoredEntry::open(select.bytes(3), storedId, d->crypto.get());
        if (!opened.readable())
            continue;
        draft.entry = opened.text();
        drafts.append(draft);
    }
    return drafts;
}

Result DiaryStore::adoptDraft(const QString &owner)
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection || !d->draftTable || d->draftOwner.isEmpty())
        return Result::failure(QStringLiteral("There is no draft to take over."));
    // Taken over at the person's word, so it waits for another program as a save does.
    Result result = Sqlite::execute(connection, "BEGIN IMMEDIATE");
    if (!result)
        return result;
    {
        SqliteStatement remove(connection, "DELETE FROM \"Drafts\" WHERE \"Owner\" = ?");
        remove.bind(1, d->draftOwner.toUtf8());
        result = remove.execute();
        if (result) {
            SqliteStatement update(connection, "UPDATE \"Drafts\" SET \"Owner\" = ? WHERE \"Owner\" = ?");
            update.bind(1, d->draftOwner.toUtf8());
            update.bind(2, owner.toUtf8());
            result = update.execute();
        }
    }
    result = result ? Sqlite::execute(connection, "COMMIT") : result;
    if (!result)
        Sqlite::execute(connection, "ROLLBACK");
    return result;
}
