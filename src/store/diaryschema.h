#pragma once

#include "store/result.h"

class QSqlDatabase;
struct sqlite3;

/** The layout of a diary file and the checks that keep foreign files untouched.
 *
 *  A diary is an SQLite database with the table "Date Sort" (an explicit "Id" that is never
 *  reused, "Entry Date", "Entry" and the "Sort Key" that orders it), an index that holds the
 *  sort key and the date so the date list reads only the index, and the table "Diary Info" for
 *  facts about the diary. Its version is PRAGMA user_version; migrations go forward only, in
 *  one transaction, keep every record's id and never drop an entry. */
namespace DiarySchema {

/** The version this program writes. Version 3 diaries may hold the words of their entries in a
 *  search index ("Entry Words"), which an earlier release would leave in the clear when it
 *  encrypts the entries: such a release does not open them. Version 4 diaries stamp their
 *  entries so that two copies can be merged (see EntryStamps). */
inline constexpr int CurrentVersion = 4;

/** Creates an empty file that only its owner may read and write. */
bool createPrivateFile(const QString &path);

/** Creates a new, empty diary at the path, private to its owner. It is built under a
 *  temporary name beside the path and moved there when complete, so that a diary is never
 *  found half made; an existing file at the path is never replaced. */
Result createDiaryFile(const QString &path);
/** Writes the diary open on the connection, as it is now, to a new private file at the path,
 *  built under a temporary name and moved there when complete; a file at the path is never
 *  replaced. */
Result writeCopy(sqlite3 *source, const QString &path);
/** The reason the last file operation failed, from the system. */
QString lastSystemError();

/** Looks at an existing file without changing it: it must be a readable, writable SQLite
 *  database file. The failure names the file and the reason. */
Result checkFile(const QString &path);

/** Whether an open SQLite database holds a diary: the record source "Date Sort" with the
 *  fields "Entry Date" and "Entry", and no version newer than ours. Reads only. */
Result recognise(QSqlDatabase &database);

/** Whether the SQLite file at the path is marked as kept with a rollback journal, not in WAL
 *  mode. */
bool keptWithRollbackJournal(const QString &path);

/** Moves a log of WAL mode that lies beside a diary kept with a rollback journal, and its
 *  shared-memory file, into the folder "backups": such a log belongs to no program of this
 *  diary, and opening the diary would apply it. Run before the diary is opened. */
Result setAsideForeignLog(const QString &path);

/** Sets up a connection to a diary: a rollback journal, full synchronisation, deleted text
 *  overwritten. */
Result configure(QSqlDatabase &database);

/** Creates the tables of a new diary. */
Result create(QSqlDatabase &database);

/** Brings a diary of an earlier version up to the current one. */
Result migrate(QSqlDatabase &database);

} // namespace DiarySchema
