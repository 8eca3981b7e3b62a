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

/** The full-text index of a diary's entries: an FTS5 table "Entry Words" of the plain words of
 *  every entry under the entry's id, accents and case folded away by its tokenizer.
 *
 *  The table holds no text of its own (FTS5's contentless form): it gives ids, and whatever
 *  is shown of an entry is read from the entry. So an entry's old words must be fed back to
 *  take it out again: whoever changes or deletes an entry forgets the words of its stored form
 *  first, read as they were read when it was indexed. Words read otherwise would leave stale
 *  words behind, so the index records the version of the word reader (ReaderVersion) it was
 *  made with; an index of another version is not in step and is built again.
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

/** The version of the words plainWords gives; one more whenever they may change for a text
 *  already stored (the RTF reader or the normalisation read some text otherwise). */
constexpr int ReaderVersion = 2;

/** Whether the diary file holds an index. */
bool inFile(sqlite3 *diary);
/** The count of changes the index in the diary file reflects; nothing when it has none, or
 *  one made with another version of the word reader. */
std::optional<qint64> fileIndexCount(sqlite3 *diary);
/** Records the count of changes the index in the diary file reflects. */
Result setFileIndexCount(sqlite3 *diary, qint64 count);
/** Records an index just filled in the diary file: the count it reflects and the version of
 *  the word reader it was read with. */
Result setFileIndexBuilt(sqlite3 *diary, qint64 count);
/** Removes the index and its count from the diary file, inside the transaction under way. */
Result removeFromFile(sqlite3 *diary);

/** Creates the index table on the connection (in the diary file or in memory), empty. */
Result create(sqlite3 *index);
/** Indexes the words of an entry in the clear (RTF or text) under its id, which must not be
 *  in the index. */
Result add(sqlite3 *index, qint64 id, QByteArrayView entry);
/** Takes the entry with that id out of the index, given the entry in the clear as it was
 *  indexed. */
Result forget(sqlite3 *index, qint64 id, QByteArrayView entry);
/** Whether a stored entry is in an index in step: exactly when it opens (with the key, for a
 *  sealed one), and then with these words; nothing when it does not. */
std::optional<QByteArray> indexedForm(QByteArrayView stored, qint64 id, const EntryCrypto *crypto);
/** Empties the index and reads the words of every entry of the diary into it; sealed entries
 *  are opened with the key, or left out without one. The caller holds the transactions, or,
 *  with a slice, the entries are read that many at a time, each slice in a read of its own,
 *  so that a writer of the diary never waits long; the caller then holds none on the diary.
 *  indexed, when given, is told of every entry put in the index, in its stored form. */
Result fill(sqlite3 *diary, sqlite3 *index, const EntryCrypto *crypto, const Progress &progress, int slice = 0,
            const std::function<void(qint64 id, QByteArrayView stored)> &indexed = {});

/** The ids of the entries that match the query (an FTS5 expression), in the order of ids;
 *  nothing when the index cannot be read. */
std::optional<QList<qint64>> matches(sqlite3 *index, const QString &expression);
/** The words of an entry stored in the clear (RTF or text) as the index takes them. */
QString plainWords(QByteArrayView entry);

} // namespace SearchIndex
