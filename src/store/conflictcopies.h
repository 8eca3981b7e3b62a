#pragma once

#include "store/result.h"

#include <QDate>
#include <QString>
#include <QStringList>

/** The copies of a diary file that file-sync services leave beside it when both machines
 *  changed it while apart, named after the diary ("diary.mdb" here):
 *  - Syncthing: "diary.sync-conflict-20261214-190344-W2CR3ZG.mdb";
 *  - Nextcloud and ownCloud: "diary (conflicted copy 2026-12-14 190344).mdb";
 *  - ownCloud before: "diary_conflict-20261214-190344.mdb";
 *  - Dropbox: "diary (Ann's conflicted copy 2026-12-14).mdb", a second one of the day
 *    "diary (Ann's conflicted copy 2026-12-14 (1)).mdb". */
namespace ConflictCopies {

/** Whether a file name is that of a conflict copy of the diary at the path. */
bool isCopyOf(const QString &diaryPath, const QString &fileName);

/** The conflict copies of the diary beside it now, by name. */
QStringList of(const QString &diaryPath);

/** The day the service made the copy, as its name tells, else as the file's time does. */
QDate madeOn(const QString &diaryPath, const QString &copyPath);

} // namespace ConflictCopies
