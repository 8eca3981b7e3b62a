/*
 * Gives the rows of "Date Sort" an identity, a version token, a history of earlier versions and a
 * time of change, so that copies of a diary can be compared entry by entry. addTo brings a diary
 * to this form; from then on SQL triggers stamp what is written, whichever program writes it, and
 * keep restores triggers and stamps that went missing. Deleted rows leave their tokens in "Deleted
 * Entries". A history is text, tokens parted by blanks with the oldest first, which knows and
 * joinedHistory read and hideAll rewrites in its hidden or plain form.
 */
#include "store/entrystamps.h"

#include "store/entrycrypto.h"
#include "store/sqlitestatement.h"

#include <QCryptographicHash>
#include <QUuid>

#include <tuple>
#include <QList>

#include <sqlite3.h>

namespace EntryStamps {
namespace {

// Tokens of 32 hexadecimal digits; a history of KeptVersions of them with their blanks.
constexpr int TokenLength = 32;
// A token and its blank take 33 characters, less one for the last: three versions would be 3 * 33
// - 1 = 98.
constexpr int HistoryLength = KeptVersions * (TokenLength + 1) - 1;

// An SQL expression, not a time: pasted into the statements, it is worked out by SQLite in UTC
// whenever a trigger runs.
const char *const Now = "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";

// The first 32 of the 64 digits of a SHA-256, so the same seed gives the same token in every copy
// of a diary.
QByteArray token(const QByteArray &seed)
{
    return QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(TokenLength);
}

// Fills in whichever of the two is blank and keeps the other, so a writer may bring its own
// identity or version. The update inside names neither date nor entry, so it does not set off the
// update trigger.
QByteArray insertTrigger()
{
    return QByteArray("CREATE TRIGGER IF NOT EXISTS \"Stamp Entry (insert)\" AFTER INSERT ON \"Date Sort\" "
                      "WHEN NEW.\"Entry Key\" = '' OR NEW.\"Version\" = '' BEGIN "
                      "UPDATE \"Date Sort\" SET "
                      "\"Entry Key\" = CASE WHEN NEW.\"Entry Key\" = '' THEN lower(hex(randomblob(16))) "
                      "ELSE NEW.\"Entry Key\" END, "
                      "\"Version\" = CASE WHEN NEW.\"Version\" = '' THEN lower(hex(randomblob(16))) "
                      "ELSE NEW.\"Version\" END, "
                      "\"Changed\" = ") +
           Now + " WHERE \"Id\" = NEW.\"Id\"; END";
}

// The old version joins the end of the history: "a b" with version "c" becomes "a b c". trim
// removes the leading blank an empty history would leave, and the negative substr keeps the end,
// so the oldest go first. Writing the same date and text again is no change and keeps the version.
QByteArray updateTrigger()
{
    // Only a change of the date or the text that keeps the version is stamped: a writer that
    // gives the row a version of its own knows what it is.
    return QByteArray("CREATE TRIGGER IF NOT EXISTS \"Stamp Entry (update)\" AFTER UPDATE OF \"Entry Date\", \"Entry\" "
                      "ON \"Date Sort\" WHEN NEW.\"Version\" IS OLD.\"Version\" AND "
                      "(NEW.\"Entry Date\" IS NOT OLD.\"Entry Date\" OR NEW.\"Entry\" IS NOT OLD.\"Entry\") BEGIN "
                      "UPDATE \"Date Sort\" SET \"Version\" = lower(hex(randomblob(16))), "
                      "\"History\" = substr(trim(OLD.\"History\" || ' ' || OLD.\"Version\"), -") +
           QByteArray::number(HistoryLength) + "), \"Changed\" = " + Now + " WHERE \"Id\" = NEW.\"Id\"; END";
}

// Rows without an identity leave no trace. Deleting the same version of an entry a second time
// replaces its record, with the new time.
QByteArray deleteTrigger()
{
    return QByteArray("CREATE TRIGGER IF NOT EXISTS \"Stamp Entry (delete)\" AFTER DELETE ON \"Date Sort\" "
                      "WHEN OLD.\"Entry Key\" <> '' BEGIN "
                      "INSERT OR REPLACE INTO \"Deleted Entries\" (\"Entry Key\", \"Version\", \"History\", \"Deleted\") "
                      "VALUES (OLD.\"Entry Key\", OLD.\"Version\", OLD.\"History\", ") +
           Now + "); END";
}

// A row another tool copied with all its columns (a "duplicate record") would share its
// original's identity: it is an entry of its own, and gets one.
QByteArray copyTrigger()
{
    // The row just inserted changes, the one already there keeps its identity. The empty history
    // says that the new entry descends from no earlier version.
    return QByteArray("CREATE TRIGGER IF NOT EXISTS \"Stamp Entry (copy)\" AFTER INSERT ON \"Date Sort\" "
                      "WHEN NEW.\"Entry Key\" <> '' AND EXISTS (SELECT 1 FROM \"Date Sort\" WHERE "
                      "\"Entry Key\" = NEW.\"Entry Key\" AND \"Id\" <> NEW.\"Id\") BEGIN "
                      "UPDATE \"Date Sort\" SET \"Entry Key\" = lower(hex(randomblob(16))), "
                      "\"Version\" = lower(hex(randomblob(16))), \"History\" = '', \"Changed\" = ") +
           Now + " WHERE \"Id\" = NEW.\"Id\"; END";
}

// A version another tool blanked is given anew, as a change of the entry here.
QByteArray blankVersionTrigger()
{
    // The version that was blanked goes into the history, so copies that still hold it are
    // recognised as older. The update inside sets a version that is not blank, so the condition
    // does not hold for it.
    return QByteArray("CREATE TRIGGER IF NOT EXISTS \"Stamp Entry (version)\" AFTER UPDATE OF \"Version\" ON \"Date Sort\" "
                      "WHEN NEW.\"Version\" IS NULL OR NEW.\"Version\" = '' BEGIN "
                      "UPDATE \"Date Sort\" SET \"Version\" = lower(hex(randomblob(16))), "
                      "\"History\" = substr(trim(OLD.\"History\" || ' ' || OLD.\"Version\"), -") +
           QByteArray::number(HistoryLength) + "), \"Changed\" = " + Now + " WHERE \"Id\" = NEW.\"Id\"; END";
}

// Must match the list in createTriggers, or keep would never take its short way out.
constexpr int TriggerCount = 5;

// IF NOT EXISTS goes by the name: a diary that has a trigger keeps its old text, so a changed
// trigger must be dropped first to take effect.
Result createTriggers(sqlite3 *diary)
{
    for (const QByteArray &sql : {insertTrigger(), updateTrigger(), deleteTrigger(), copyTrigger(), blankVersionTrigger()}) {
        const Result created = Sqlite::execute(diary, sql.constData());
        if (!created)
            return created;
    }
    return Result::success();
}

// The key is the pair, so one entry can be recorded as deleted at several versions. The index
// needs the columns addTo adds, so they come first.
Result createTableAndIndex(sqlite3 *diary)
{
    Result result = Sqlite::execute(diary, "CREATE TABLE IF NOT EXISTS \"Deleted Entries\" ("
                                           "\"Entry Key\" TEXT NOT NULL, \"Version\" TEXT NOT NULL, "
                                           "\"History\" TEXT NOT NULL DEFAULT '', \"Deleted\" TEXT NOT NULL DEFAULT '', "
                                           "PRIMARY KEY (\"Entry Key\", \"Version\"))");
    if (result)
        result = Sqlite::execute(diary, "CREATE INDEX IF NOT EXISTS \"Date Sort Keys\" ON \"Date Sort\" "
                                        "(\"Entry Key\", \"Version\")");
    return result;
}

// Counts by name, so a new trigger must be called "Stamp Entry (...)" as well. -1 never equals
// TriggerCount: a failed read sends keep into the repair.
int triggerCount(sqlite3 *diary)
{
    SqliteStatement select(diary, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                  "tbl_name = 'Date Sort' AND name LIKE 'Stamp Entry (%'");
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(select.get(), 0);
}

bool hasColumn(sqlite3 *diary, const char *column)
{
    SqliteStatement info(diary, "PRAGMA table_info(\"Date Sort\")");
    while (info.prepared() && sqlite3_step(info.get()) == SQLITE_ROW) {
        if (info.bytes(1) == QByteArrayView(column))
            return true;
    }
    return false;
}

// Rows without an identity, added while the triggers were gone, get the one every copy holding
// them gives them, as an earlier release's rows do; rows that share one (copied by another
// tool) each get one of their own but the first.
Result stampUnstamped(sqlite3 *diary)
{
    const QByteArray created = createdOf(diary);
    QList<qint64> ids;
    {
        // The ids are gathered first, so that the scan does not run over rows whose "Entry Key" is
        // being rewritten.
        SqliteStatement select(diary, "SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry Key\" = ''");
        while (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(select.get(), 0));
    }
    SqliteStatement read(diary, "SELECT \"Entry Date\", \"Entry\", \"Version\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    SqliteStatement taken(diary, "SELECT 1 FROM \"Date Sort\" WHERE \"Entry Key\" = ?");
    SqliteStatement stamp(diary, "UPDATE \"Date Sort\" SET \"Entry Key\" = ?, \"Version\" = ? WHERE \"Id\" = ?");
    if (!read.prepared() || !taken.prepared() || !stamp.prepared())
        return Result::failure(Sqlite::errorOf(diary));
    for (const qint64 id : std::as_const(ids)) {
        read.bind(1, id);
        if (sqlite3_step(read.get()) != SQLITE_ROW) {
            sqlite3_reset(read.get());
            continue;
        }
        QByteArray key = derivedKey(created, id);
        // Should another row hold the derived key already, this one gets a random key instead.
        taken.bind(1, key);
        if (sqlite3_step(taken.get()) == SQLITE_ROW)
            key = token(QUuid::createUuid().toRfc4122());
        sqlite3_reset(taken.get());
        // A version the row still has is kept; else it is derived from the key finally chosen.
        const QByteArray version =
            read.bytes(2).isEmpty() ? derivedVersion(key, read.bytes(0), read.bytes(1)) : read.bytes(2).toByteArray();
        // Reset only now, as the column bytes read above are valid just until the statement is
        // reset.
        sqlite3_reset(read.get());
        stamp.bind(1, key);
        stamp.bind(2, version);
        stamp.bind(3, id);
        const Result stamped = stamp.execute();
        if (!stamped)
            return stamped;
    }
    // Of rows 3, 7 and 9 with one key, 3 has no earlier partner and keeps it; 7 and 9 are given
    // new ones. It runs after the loop because rows still blank would count as sharing a key.
    return Sqlite::execute(diary, (QByteArray("UPDATE \"Date Sort\" SET \"Entry Key\" = lower(hex(randomblob(16))), "
                                              "\"Version\" = lower(hex(randomblob(16))), \"History\" = '', "
                                              "\"Changed\" = ") +
                                   Now + " WHERE \"Id\" IN (SELECT later.\"Id\" FROM \"Date Sort\" AS later JOIN "
                                         "\"Date Sort\" AS first ON first.\"Entry Key\" = later.\"Entry Key\" AND "
                                         "first.\"Id\" < later.\"Id\")")
                                      .constData());
}

bool anyUnstamped(sqlite3 *diary)
{
    SqliteStatement select(diary, "SELECT 1 FROM \"Date Sort\" WHERE \"Entry Key\" = '' LIMIT 1");
    return select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW;
}

// Runs of blanks count as one, so "a  b " gives a and b. The results are views into the history,
// which must outlive them.
QList<QByteArrayView> tokensOf(QByteArrayView history)
{
    QList<QByteArrayView> found;
    qsizetype start = 0;
    while (start < history.size()) {
        qsizetype end = history.indexOf(' ', start);
        if (end < 0)
            end = history.size();
        if (end > start)
            found.append(history.sliced(start, end - start));
        start = end + 1;
    }
    return found;
}

} // namespace

// Depends on nothing but the diary's creation value and the row's id, so copies stamped separately
// agree. Changing the seed text would end that agreement.
QByteArray derivedKey(QByteArrayView created, qint64 id)
{
    return token(QByteArray("Quillo 96 entry|") + created.toByteArray() + '|' + QByteArray::number(id));
}

// The length of the date marks where it ends: "12" with "3x" is hashed as 2|123x and "1" with
// "23x" as 1|123x, which would otherwise be the same.
QByteArray derivedVersion(QByteArrayView key, QByteArrayView date, QByteArrayView entry)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("Quillo 96 version|");
    hash.addData(key);
    hash.addData(QByteArrayView("|", 1));
    hash.addData(QByteArray::number(date.size()));
    hash.addData(QByteArrayView("|", 1));
    hash.addData(date);
    hash.addData(entry);
    return hash.result().toHex().left(TokenLength);
}

// Derived rather than random, so that copies which split the same version of an entry arrive at
// the same new key.
QByteArray splitKey(QByteArrayView key, QByteArrayView version)
{
    return token(QByteArray("Quillo 96 kept apart|") + key.toByteArray() + '|' + version.toByteArray());
}

QByteArray createdOf(sqlite3 *diary)
{
    SqliteStatement select(diary, "SELECT \"Value\" FROM \"Diary Info\" WHERE \"Name\" = 'Created'");
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return QByteArray();
    return select.bytes(0).toByteArray();
}

// Opens no transaction, so the caller needs one for the upgrade to be whole or not at all. Columns
// already there are passed over, and the new ones start as '', the blank that marks a row as
// unstamped below.
Result addTo(sqlite3 *diary, const QByteArray &created)
{
    Result result = Result::success();
    for (const char *column : {"Entry Key", "Version", "History", "Changed"}) {
        if (result && !hasColumn(diary, column))
            result = Sqlite::execute(diary, (QByteArray("ALTER TABLE \"Date Sort\" ADD COLUMN \"") + column +
                                             "\" TEXT NOT NULL DEFAULT ''")
                                                .constData());
    }
    if (result)
        result = createTableAndIndex(diary);
    if (!result)
        return result;
    QList<qint64> ids;
    {
        SqliteStatement select(diary, "SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry Key\" = ''");
        // Starts as an error, so that a statement that could not be prepared is a failure and not
        // an empty table.
        int status = SQLITE_ERROR;
        while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(select.get(), 0));
        if (status != SQLITE_DONE)
            return Result::failure(Sqlite::errorOf(diary));
    }
    SqliteStatement read(diary, "SELECT \"Entry Date\", \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    SqliteStatement stamp(diary, "UPDATE \"Date Sort\" SET \"Entry Key\" = ?, \"Version\" = ? WHERE \"Id\" = ?");
    if (!read.prepared() || !stamp.prepared())
        return Result::failure(Sqlite::errorOf(diary));
    for (const qint64 id : std::as_const(ids)) {
        read.bind(1, id);
        if (sqlite3_step(read.get()) != SQLITE_ROW) {
            sqlite3_reset(read.get());
            return Result::failure(Sqlite::errorOf(diary));
        }
        const QByteArray key = derivedKey(created, id);
        const QByteArray version = derivedVersion(key, read.bytes(0), read.bytes(1));
        sqlite3_reset(read.get());
        stamp.bind(1, key);
        stamp.bind(2, version);
        stamp.bind(3, id);
        result = stamp.execute();
        if (!result)
            return result;
    }
    return createTriggers(diary);
}

// Usually ends after two reads, without a write lock. Expects the columns from addTo; what it
// repeats is harmless to parts that are still there.
Result keep(sqlite3 *diary)
{
    const bool triggers = triggerCount(diary) == TriggerCount;
    if (triggers && !anyUnstamped(diary))
        return Result::success();
    const bool ownTransaction = sqlite3_get_autocommit(diary) != 0;
    // BEGIN cannot be nested, so inside a caller's transaction a savepoint is used, which undoes
    // this work alone. IMMEDIATE takes the write lock before anything is changed.
    Result result = Sqlite::execute(diary, ownTransaction ? "BEGIN IMMEDIATE" : "SAVEPOINT \"Keep Stamps\"");
    if (!result)
        return result;
    result = createTableAndIndex(diary);
    if (result)
        result = createTriggers(diary);
    if (result)
        result = stampUnstamped(diary);
    if (ownTransaction) {
        result = result ? Sqlite::execute(diary, "COMMIT") : result;
        if (!result)
            Sqlite::execute(diary, "ROLLBACK");
        return result;
    }
    if (!result)
        Sqlite::execute(diary, "ROLLBACK TO \"Keep Stamps\"");
    // Needed after a failure too: ROLLBACK TO undoes the changes but leaves the savepoint open.
    Sqlite::execute(diary, "RELEASE \"Keep Stamps\"");
    return result;
}

// Lets the work rewrite dates and texts while their versions stay. The other triggers remain
// active. On failure the trigger is not put back here, so the caller must roll back.
Result withoutStamping(sqlite3 *diary, const std::function<Result()> &work)
{
    // Inside the transaction under way: should the work fail, the trigger comes back with the
    // rollback.
    Result result = Sqlite::execute(diary, "DROP TRIGGER IF EXISTS \"Stamp Entry (update)\"");
    if (result)
        result = work();
    if (result)
        result = Sqlite::execute(diary, updateTrigger().constData());
    return result;
}

namespace {

QByteArray mapTokens(QByteArrayView tokens, const std::function<QByteArray(QByteArrayView)> &map)
{
    QByteArray mapped;
    for (const QByteArrayView token : tokensOf(tokens)) {
        if (!mapped.isEmpty())
            mapped.append(' ');
        mapped.append(map(token));
    }
    return mapped;
}

// Maps the tokens of two columns of a table, row by row, writing only the rows that change.
Result mapColumns(sqlite3 *diary, const char *table, const char *first, const char *second,
                  const std::function<QByteArray(QByteArrayView)> &map)
{
    // Names cannot be bound as parameters, so they are pasted in; they have to be fixed names from
    // the code.
    const QByteArray select = QByteArray("SELECT rowid, \"") + first + "\", \"" + second + "\" FROM \"" + table + "\"";
    const QByteArray update = QByteArray("UPDATE \"") + table + "\" SET \"" + first + "\" = ?, \"" + second +
                              "\" = ? WHERE rowid = ?";
    QList<std::tuple<qint64, QByteArray, QByteArray>> changed;
    {
        SqliteStatement rows(diary, select.constData());
        // A table the diary does not have counts as nothing to map.
        if (!rows.prepared())
            return Result::success();
        int status;
        while ((status = sqlite3_step(rows.get())) == SQLITE_ROW) {
            const QByteArray a = mapTokens(rows.bytes(1), map);
            const QByteArray b = mapTokens(rows.bytes(2), map);
            if (a != rows.bytes(1) || b != rows.bytes(2))
                changed.append({sqlite3_column_int64(rows.get(), 0), a, b});
        }
        if (status != SQLITE_DONE)
            return Result::failure(Sqlite::errorOf(diary));
    }
    // Date and entry are not touched, so the update trigger stays quiet, and the version trigger
    // acts on blanks alone: mapped tokens make no new version.
    SqliteStatement write(diary, update.constData());
    for (const auto &[row, a, b] : std::as_const(changed)) {
        write.bind(1, a);
        write.bind(2, b);
        write.bind(3, row);
        const Result written = write.execute();
        if (!written)
            return written;
    }
    return Result::success();
}

} // namespace

QByteArray hideTokens(const EntryCrypto &key, QByteArrayView tokens)
{
    return mapTokens(tokens, [&key](QByteArrayView token) { return key.hideToken(token); });
}

QByteArray showTokens(const EntryCrypto &key, QByteArrayView tokens)
{
    return mapTokens(tokens, [&key](QByteArrayView token) { return key.showToken(token); });
}

// Opens no transaction, so the caller's must cover the tables together. Tokens already in the
// wanted form pass unchanged, so a repeated run changes nothing more.
Result hideAll(sqlite3 *diary, const EntryCrypto &key, bool hide)
{
    const auto map = [&key, hide](QByteArrayView token) { return hide ? key.hideToken(token) : key.showToken(token); };
    Result result = mapColumns(diary, "Date Sort", "Version", "History", map);
    if (result)
        result = mapColumns(diary, "Deleted Entries", "Version", "History", map);
    // Asks for the column first, because SQLite can take a double-quoted name that is no column
    // for a plain string.
    SqliteStatement drafts(diary, "SELECT 1 FROM pragma_table_info('Drafts') WHERE name = 'Version'");
    // There is one token column here, so it is named twice; both places get the same value.
    if (result && drafts.prepared() && sqlite3_step(drafts.get()) == SQLITE_ROW)
        result = mapColumns(diary, "Drafts", "Version", "Version", map);
    return result;
}

// Tells whether a copy at ownVersion has already seen the version: with "c" and the history "a b",
// "a" is known and "d" is not. Compares letter for letter, so the tokens must be all hidden or all
// plain.
bool knows(QByteArrayView version, QByteArrayView ownVersion, QByteArrayView history)
{
    if (version.isEmpty())
        return false;
    if (version == ownVersion)
        return true;
    const QList<QByteArrayView> earlier = tokensOf(history);
    return std::find(earlier.cbegin(), earlier.cend(), version) != earlier.cend();
}

// Adds what the other history has beyond this one: "a b" and "b c" give "a b c". Were KeptVersions
// 2, "b c" would remain, as the cut takes from the front.
QByteArray joinedHistory(QByteArrayView history, QByteArrayView other)
{
    QList<QByteArrayView> joined = tokensOf(history);
    for (const QByteArrayView version : tokensOf(other)) {
        if (!joined.contains(version))
            joined.append(version);
    }
    if (joined.size() > KeptVersions)
        joined = joined.mid(joined.size() - KeptVersions);
    QByteArray text;
    for (const QByteArrayView version : std::as_const(joined)) {
        if (!text.isEmpty())
            text.append(' ');
        text.append(version);
    }
    return text;
}

} // namespace EntryStamps
