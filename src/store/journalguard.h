#pragma once

#include <QStringList>

/** Keeps a rollback journal that does not belong to a diary from being played back into it.
 *
 *  A program that ends in the middle of a write leaves the diary's journal ("diary.mdb-journal")
 *  beside it, and SQLite plays it back at the next read to undo the half-made write. A
 *  file-sync service may carry such a journal from another machine to a diary that has moved
 *  on there; played back, it would mix that machine's old pages into this diary. So before
 *  SQLite plays back a journal left by a writer that is gone, it is played back into a copy of
 *  the diary first: when the copy then fails SQLite's integrity check (its pages and its indexes
 *  of entries disagree), or gives back versions of entries that the diary's own do not descend
 *  from, the journal is not this diary's, and it is set aside in the folder of copies instead. The check is the process's default SQLite file system, so it covers every
 *  connection to a diary. */
namespace JournalGuard {

/** Puts the check in place for every SQLite connection the process opens from now on. */
void install();

/** The journals set aside since the last call, to tell the person. */
QStringList takeSetAside();

} // namespace JournalGuard
