/*
 * Switches a diary between clear and encrypted entries, and swaps the wrapped key for another. The
 * three operations that write run their steps through one transaction helper, which rolls back at
 * the first failure and asks before and after the commit whether the file is still the diary.
 * Inside it the stored wrapped key is compared with the expected one before anything is written;
 * then entries, version tokens, drafts, the word index and the key row change together. Entries
 * and drafts are walked by shared loops that take the sealing or opening as a callback.
 */
#include "store/entryconversion.h"

#include "store/entrycrypto.h"
#include "store/entrystamps.h"
#include "store/searchindex.h"
#include "store/sqlitestatement.h"

#include <sqlite3.h>

#include <QList>
#include <QString>

#include <optional>

namespace EntryConversion {
namespace {

// How often the progress is told, in entries.
constexpr qint64 ProgressStep = 256;

using Sqlite::errorOf;
using Sqlite::execute;
using Statement = SqliteStatement;

// The key is written as base64 text, which storedKey decodes again. Both callers run checkKey
// first in the same transaction, so a key that another program stored meanwhile is not
// overwritten.
Result storeKey(sqlite3 *connection, const QByteArray &wrappedKey)
{
    Statement insert(connection, "INSERT OR REPLACE INTO \"Diary Info\" VALUES (?, ?)");
    if (!insert.prepared())
        return Result::failure(errorOf(connection));
    const QByteArray text = wrappedKey.toBase64();
    sqlite3_bind_text(insert.get(), 1, keyName(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 2, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return Result::failure(errorOf(connection));
    return Result::success();
}

// What becomes of one entry; nothing leaves it as it is, a failure stops the whole work.
using Change = std::function<Result(qint64 id, QByteArrayView stored, std::optional<QByteArray> &replacement)>;

// Runs the change over every entry inside the transaction that is open.
Result changeEveryEntry(sqlite3 *connection, const Change &change, const Progress &progress)
{
    // The ids are gathered first and that statement is closed at the end of its block, so no
    // update runs while a select is still walking the same table.
    QList<qint64> ids;
    {
        Statement select(connection, "SELECT \"Id\" FROM \"Date Sort\"");
        if (!select.prepared())
            return Result::failure(errorOf(connection));
        int status;
        while ((status = sqlite3_step(select.get())) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(select.get(), 0));
        if (status != SQLITE_DONE)
            return Result::failure(errorOf(connection));
    }
    Statement read(connection, "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    Statement write(connection, "UPDATE \"Date Sort\" SET \"Entry\" = ? WHERE \"Id\" = ?");
    if (!read.prepared() || !write.prepared())
        return Result::failure(errorOf(connection));
    const qint64 total = ids.size();
    for (qint64 done = 0; done < total; ++done) {
        // With 600 entries the progress is told 0, 256 and 512 here, and 600 after the loop. A
        // cancel is returned as a failure, which makes inTransaction roll back the entries already
        // rewritten; the message relies on that.
        if (done % ProgressStep == 0 && progress && !progress(done, total))
            return Result::failure(QStringLiteral("The change was cancelled; no entry was changed."));
        const qint64 id = ids[done];
        sqlite3_reset(read.get());
        sqlite3_bind_int64(read.get(), 1, id);
        // An entry that is NULL has no text to convert and stays NULL.
        if (sqlite3_step(read.get()) != SQLITE_ROW || sqlite3_column_type(read.get(), 0) == SQLITE_NULL)
            continue;
        // The text is asked for before its length, so that the length counts the bytes of that
        // same UTF-8 text. The view points into memory of the read statement and holds until its
        // next reset, at the top of the next round; the callback must not keep it longer.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(read.get(), 0));
        const QByteArrayView stored(text, sqlite3_column_bytes(read.get(), 0));
        std::optional<QByteArray> replacement;
        const Result changed = change(id, stored, replacement);
        if (!changed)
            return changed;
        // No replacement means the entry already has the wanted form, so its row is not written at
        // all.
        if (!replacement)
            continue;
        sqlite3_reset(write.get());
        sqlite3_bind_text(write.get(), 1, replacement->constData(), static_cast<int>(replacement->size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(write.get(), 2, id);
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            return Result::failure(errorOf(connection));
    }
    // The last report only completes the count: its answer is not looked at, so a cancel given
    // here does not stop the work.
    if (progress)
        progress(total, total);
    return Result::success();
}

// Runs the steps in one transaction, and afterwards moves the result from the log into the
// file itself, so the log keeps no page with the former texts.
// The drafts of unsaved edits follow the entries: sealed when they become encrypted, opened
// when they are decrypted. A draft that cannot be opened is left as it is; nobody can read it.
Result changeEveryDraft(sqlite3 *connection, const std::function<std::optional<QByteArray>(qint64, QByteArrayView)> &change)
{
    {
        // A diary need not have the drafts' table; without it there is nothing to convert, and
        // that counts as success.
        Statement table(connection, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Drafts'");
        if (!table.prepared() || sqlite3_step(table.get()) != SQLITE_ROW)
            return Result::success();
    }
    // The new texts are collected before the first update, so the table is not changed while it is
    // being read. Each is kept with its owner, by which the update finds the row.
    QList<std::pair<QByteArray, QByteArray>> replacements;
    {
        Statement select(connection, "SELECT \"Owner\", \"Record\", \"Entry\" FROM \"Drafts\"");
        if (!select.prepared())
            return Result::failure(errorOf(connection));
        while (sqlite3_step(select.get()) == SQLITE_ROW) {
            // The draft's record number takes the place of the entry id: a draft is opened with
            // the same number it was sealed with.
            const std::optional<QByteArray> replacement =
                change(sqlite3_column_int64(select.get(), 1), select.bytes(2));
            if (replacement)
                replacements.append({select.bytes(0).toByteArray(), *replacement});
        }
    }
    for (const auto &[owner, entry] : replacements) {
        Statement update(connection, "UPDATE \"Drafts\" SET \"Entry\" = ? WHERE \"Owner\" = ?");
        update.bind(1, entry);
        update.bind(2, owner);
        const Result updated = update.execute();
        if (!updated)
            return updated;
    }
    return Result::success();
}

// A failure of the steps, of the file check or of the commit itself ends in the rollback, and the
// first failure is the one returned. The steps must not begin or end a transaction of their own.
Result inTransaction(sqlite3 *connection, const std::function<Result()> &steps, const FileCheck &sameFile)
{
    // IMMEDIATE takes the write lock at once, so what checkKey reads in the steps cannot be
    // changed by another writer before the commit.
    const Result begun = execute(connection, "BEGIN IMMEDIATE");
    if (!begun)
        return begun;
    Result result = steps();
    // The diary file may have been replaced while the work went on; then none of it counts.
    if (result && sameFile)
        result = sameFile();
    if (result)
        result = execute(connection, "COMMIT");
    if (!result) {
        execute(connection, "ROLLBACK");
        return result;
    }
    // Asked again because the file may be replaced between the first check and the commit. Nothing
    // can be rolled back any more; the failure tells the caller that the work went to a file no
    // longer at the diary's path.
    if (sameFile)
        if (const Result stillThere = sameFile(); !stillThere)
            return stillThere;
    // This has to follow the commit, as a checkpoint cannot run inside the transaction. Its
    // outcome is not part of the result: the change is committed either way.
    sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return Result::success();
}

// Builds the index of a plain diary's words in its file, where the full-text engine is at hand;
// the progress runs a second time for it, and a cancel here cancels the whole change.
Result indexInFile(sqlite3 *connection, const Progress &progress)
{
    // Without the full-text engine the decryption still succeeds, only with no index in the file.
    if (!SearchIndex::available())
        return Result::success();
    Result result = SearchIndex::keepChangeCount(connection);
    bool cancelled = false;
    if (result)
        result = SearchIndex::fill(connection, connection, nullptr, [&](qint64 done, qint64 total) {
            // The answer is kept in a flag of its own, so that a cancel can be told from a failure
            // of the index. Without a progress callback the work is never cancelled.
            cancelled = progress && !progress(done, total);
            return !cancelled;
        });
    if (cancelled)
        return Result::failure(QStringLiteral("The change was cancelled; no entry was changed."));
    // The count is read after the filling and within the same transaction, so it belongs to the
    // entries just indexed; it is recorded with the index as the state it reflects.
    const std::optional<qint64> count = result ? SearchIndex::changeCount(connection) : std::nullopt;
    if (result && !count)
        result = Result::failure(errorOf(connection));
    return result ? SearchIndex::setFileIndexBuilt(connection, *count) : result;
}

// Used for the message about an entry that cannot be decrypted; the date is empty when the row
// cannot be read.
QString entryDate(sqlite3 *connection, qint64 id)
{
    Statement select(connection, "SELECT \"Entry Date\" FROM \"Date Sort\" WHERE \"Id\" = ?");
    sqlite3_bind_int64(select.get(), 1, id);
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
}

} // namespace

const char *keyName()
{
    return "Entry Key";
}

// The three outcomes must be kept apart: no row gives an empty array, a failed read gives nothing,
// and a row gives the decoded key. Taking a failed read for an empty key would make an encrypted
// diary look plain.
std::optional<QByteArray> storedKey(sqlite3 *connection)
{
    Statement select(connection, "SELECT \"Value\" FROM \"Diary Info\" WHERE \"Name\" = ?");
    if (!select.prepared())
        return std::nullopt;
    sqlite3_bind_text(select.get(), 1, keyName(), -1, SQLITE_STATIC);
    const int status = sqlite3_step(select.get());
    if (status == SQLITE_DONE)
        return QByteArray();
    if (status != SQLITE_ROW)
        return std::nullopt;
    return QByteArray::fromBase64(select.bytes(0).toByteArray());
}

QString encryptionChangedMessage()
{
    return QStringLiteral("Another program changed the encryption of this diary since Quillo 96 read it, "
                          "so nothing was written.");
}

// The wrapped bytes are compared, not the key inside them. A new pass phrase wraps the same key
// with a fresh salt, so that change is noticed too. The answer holds only as long as the caller's
// transaction keeps other writers out.
Result checkKey(sqlite3 *connection, const QByteArray &expected)
{
    const std::optional<QByteArray> stored = storedKey(connection);
    if (!stored)
        return Result::failure(errorOf(connection));
    if (*stored != expected)
        return Result::failure(encryptionChangedMessage());
    return Result::success();
}

Result encryptAll(sqlite3 *connection, const EntryCrypto &crypto, const QByteArray &wrappedKey,
                  const Progress &progress, const FileCheck &sameFile)
{
    return inTransaction(connection, [&] {
        // Another program may have encrypted the diary meanwhile: its entries stay under its key.
        Result stored = checkKey(connection, QByteArray());
        if (stored)
            stored = storeKey(connection, wrappedKey);
        // The words of the entries leave the file with them; an encrypted diary's index lives
        // in memory only.
        if (stored)
            stored = SearchIndex::removeFromFile(connection);
        if (!stored)
            return stored;
        // Sealed, an entry says what it said: it keeps its version.
        const Result changed = EntryStamps::withoutStamping(connection, [&] {
            return changeEveryEntry(
                connection,
                [&crypto](qint64 id, QByteArrayView text, std::optional<QByteArray> &replacement) {
                    // An entry that is sealed already is left alone; sealing it again would need
                    // two openings to read it.
                    if (!EntryCrypto::isSealed(text))
                        replacement = crypto.sealUtf8(text, id);
                    return Result::success();
                },
                progress);
        });
        if (!changed)
            return changed;
        // The version tokens are hidden in the same transaction, so no committed state has sealed
        // entries beside tokens still in the clear.
        const Result hidden = EntryStamps::hideAll(connection, crypto, true);
        if (!hidden)
            return hidden;
        return changeEveryDraft(connection, [&crypto](qint64 record, QByteArrayView text) -> std::optional<QByteArray> {
            if (EntryCrypto::isSealed(text))
                return std::nullopt;
            return crypto.sealUtf8(text, record);
        });
    }, sameFile);
}

// The entries are opened before the index is built, since the index is made from their words in
// the clear. The progress therefore runs from zero to the total twice when the full-text engine is
// there.
Result decryptAll(sqlite3 *connection, const EntryCrypto &crypto, const QByteArray &wrappedKey,
                  const Progress &progress, const FileCheck &sameFile)
{
    return inTransaction(connection, [&] {
        const Result same = checkKey(connection, wrappedKey);
        if (!same)
            return same;
        const Result changed = EntryStamps::withoutStamping(connection, [&] {
            return changeEveryEntry(
                connection,
                [&](qint64 id, QByteArrayView text, std::optional<QByteArray> &replacement) {
                    if (!EntryCrypto::isSealed(text))
                        return Result::success();
                    // The id takes part in the opening: a text sealed for record 7 and copied into
                    // record 8 does not open. One such entry fails the whole change, because
                    // removing the key afterwards would leave it unreadable for good.
                    replacement = crypto.openUtf8(text, id);
                    if (!replacement)
                        return Result::failure(
                            QStringLiteral("The entry dated \"%1\" is damaged and cannot be decrypted, so no entry "
                                           "was decrypted. Write over that entry or delete it, and try again.")
                                .arg(entryDate(connection, id)));
                    return Result::success();
                },
                progress);
        });
        if (!changed)
            return changed;
        // Unlike an entry, a draft that does not open gives no replacement and does not stop the
        // work.
        const Result drafts = changeEveryDraft(connection, [&crypto](qint64 record, QByteArrayView text) {
            return EntryCrypto::isSealed(text) ? crypto.openUtf8(text, record) : std::nullopt;
        });
        if (!drafts)
            return drafts;
        const Result shown = EntryStamps::hideAll(connection, crypto, false);
        if (!shown)
            return shown;
        // The plain diary keeps the index of its words in its file, in step from the start.
        const Result indexed = indexInFile(connection, progress);
        if (!indexed)
            return indexed;
        // The key row goes in the same transaction as the last sealed entry, so a diary never
        // holds opened entries with a key, or sealed ones without it.
        Statement remove(connection, "DELETE FROM \"Diary Info\" WHERE \"Name\" = ?");
        sqlite3_bind_text(remove.get(), 1, keyName(), -1, SQLITE_STATIC);
        if (!remove.prepared() || sqlite3_step(remove.get()) != SQLITE_DONE)
            return Result::failure(errorOf(connection));
        return Result::success();
    }, sameFile);
}

// No entry is touched: they are sealed under the diary key, and only its wrapping changes. The new
// bytes must therefore wrap that same key, or the entries could no longer be opened.
Result replaceWrappedKey(sqlite3 *connection, const QByteArray &currentKey, const QByteArray &wrappedKey,
                         const FileCheck &sameFile)
{
    return inTransaction(
        connection,
        [&] {
            const Result same = checkKey(connection, currentKey);
            return same ? storeKey(connection, wrappedKey) : same;
        },
        sameFile);
}

} // namespace EntryConversion
