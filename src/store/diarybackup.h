#pragma once

#include "store/result.h"

#include <QDateTime>
#include <QStringList>

/** Daily copies of a diary. When the diary opens and its newest copy is 24 hours old or more
 *  (or there is none), a consistent copy is taken with SQLite's online backup into the folder
 *  "backups" beside the diary, named after the diary file and the time:
 *  "diary.mdb.2026-12-13T204500.backup". The newest seven copies are kept; only files named
 *  that way, which this program wrote, are ever deleted. Copies and their folder are private. */
namespace DiaryBackup {

inline constexpr int KeptCopies = 7;

/** The folder the copies of a diary go to. */
QString folderOf(const QString &diaryPath);

/** The copies of a diary, newest first. */
QStringList copiesOf(const QString &diaryPath);

/** Whether a copy is due at the given time. */
bool isDue(const QString &diaryPath, const QDateTime &now);

/** Takes a copy when one is due and removes the oldest copies beyond seven. Safe to run on
 *  another thread than the diary's own connection. The result names the copy written, or is
 *  empty when none was due. */
Result makeIfDue(const QString &diaryPath, const QDateTime &now, QString *written = nullptr);

/** Replaces every copy of the diary by one copy of it as it is now: when its entries become
 *  encrypted, the older copies hold them in the clear. The new copy is written first; then each
 *  older copy (only files of this naming) is overwritten with zeros and removed, and so is every
 *  file kept with them (see keptFilesOf). replaced counts the files removed. */
Result replaceAll(const QString &diaryPath, const QDateTime &now, int *replaced = nullptr);

/** Moves a file beside the diary into the folder of copies, under the name given (with a number
 *  after it when another file has that name), private to its owner: a file kept like a copy
 *  that this program did not write, which is never removed by it. */
Result keepFile(const QString &diaryPath, const QString &file, const QString &name, QString *keptAs = nullptr);

/** The files kept in the folder of copies that this program did not write as daily copies:
 *  conflict copies of the diary that were merged, and logs that were set aside. */
QStringList keptFilesOf(const QString &diaryPath);

/** Removes the oldest conflict copies kept, beyond seven. */
void pruneKept(const QString &diaryPath);

} // namespace DiaryBackup
