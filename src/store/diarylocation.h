#pragma once

#include "store/result.h"

#include <QString>

/** Where the diary named by the "DataPath" option lives. A relative path (the default
 *  "diary.mdb") is taken inside the per-user data folder, ~/.local/share/Quillo 96/, so that the
 *  diary is the same whichever folder the program was started from; an absolute path is used as
 *  it is. */
namespace DiaryLocation {

/** The per-user data folder of the program. */
QString dataFolder();

/** The absolute path of the diary the option names; empty when the option is empty. */
QString resolve(const QString &dataPath);

/** Makes the folder that is to hold the diary when it is missing; the per-user data folder is
 *  made private to its owner. A folder that exists keeps its mode. */
Result makeFolderFor(const QString &diaryPath);

} // namespace DiaryLocation
