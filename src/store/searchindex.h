#pragma once

#include "store/result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class EntryCrypto;
struct sqlite3;

/** The full-text index of a diary's entries: an FTS5 table "Entry Words" that holds the plain
 *  words of every entry under the entry's id, accents and case folded away by its tokenizer.
 *
 *  A plain diary keeps it in the diary file; an encrypted one only in memory (see
 *  MemorySearchIndex), since its words must never reach the disk.
 *
 *  Whether an index is in step with the entries is told by a count of changes: triggers on
 *  "Date Sort" count every entry added, deleted, renumbered or given a new text in "Diary Info" under
 *  "Entry Changes", whichever program writes it. An index records the count it reflects; an
 *  index whose count is not the diary's misses a change and is built again. */
namespace SearchIndex {

/** Told how far a build has come; returning false cancels it. */
using Progress = std::function<bool(qint64 done, qint64 total)>;

/** Whether this SQLite has the full-text engine. */
bool available();

/** Whether every trigger that counts changes of entries is in place: without one, another
 *  program's changes may have gone uncounted. */
bool countsChanges(sqlite3 *diary);
/** Sets up the triggers that count changes of entries; writes only when they are missing. */
Result keepChangeCount(sqlite3 *diary);
/** How many changes of entries the diary counted; 0 before the first, nothing when it cannot
 *  be read. */
std::optional<qint64> changeCount(sqlite3 *diary);

/** Whether the diary file holds an index. */
bool inFile(sqlite3 *diary);
/** The count of changes the index in the diary file reflects; nothing when it has none. */
std::optional<qint64> fileIndexCount(sqlite3 *diary);
/** Records the count of changes the index in the diary file reflects. */
Result setFileIndexCount(sqlite3 *diary, qint64 count);
/** Removes the index and its count from the diary file, inside the transaction under way. */
Result removeFromFile(sqlite3 *diary);

/** Creates the index table on the connection (in the diary file or in memory), empty. */
Result create(sqlite3 *index);
/** Indexes the words of an entry as stored in the clear (RTF or text) under its id, in place of
 *  what was indexed for it before. */
Result put(sqlite3 *index, qint64 id, QByteArrayView entry);
/** Forgets the entry with that id. */
Result remove(sqlite3 *index, qint64 id);
/** Empties the index and reads the words of every entry of the diary into it; sealed entries
 *  are opened with the key, or left out without one. The caller holds the transactions, or,
 *  with a slice, the entries are read that many at a time, each slice in a read of its own,
 *  so that a writer of the diary never waits long; the caller then holds none on the diary. */
Result fill(sqlite3 *diary, sqlite3 *index, const EntryCrypto *crypto, const Progress &progress, int slice = 0);

/** The ids of the entries that match the query (an FTS5 expression), in the order of ids;
 *  nothing when the index cannot be read. */
std::optional<QList<qint64>> matches(sqlite3 *index, const QString &expression);
/** The words of an entry stored in the clear (RTF or text) as the index takes them. */
QString plainWords(QByteArrayView entry);

} // namespace SearchIndex
