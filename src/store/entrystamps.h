#pragma once

#include "store/result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class EntryCrypto;
struct sqlite3;

/** What lets two copies of a diary, written apart on two machines, be merged entry by entry.
 *
 *  Every row of "Date Sort" carries:
 *  - "Entry Key": the entry's identity, the same in every copy of the diary;
 *  - "Version": a token that names the entry as it is now, given anew at every change of its
 *    date or its text;
 *  - "History": the tokens of its earlier versions, oldest first, separated by blanks (the
 *    last KeptVersions of them), so that a version that another copy holds can be told to be
 *    an earlier one of this entry, or one made apart from it;
 *  - "Changed": the time of its last change, UTC, as 2026-12-14T19:03:44.123Z.
 *  A deletion leaves a row in "Deleted Entries" (the entry's key, the version deleted and its
 *  history, and the time), so that it travels to the other copies.
 *
 *  Triggers stamp every insert, change and deletion, whichever program writes: rows that
 *  other tools write merge like the program's own. A writer that gives a row a version of its
 *  own (a merge taking another copy's version) is not stamped again. */
namespace EntryStamps {

inline constexpr int KeptVersions = 100;

/** Adds the columns, the table of deletions, an index and the triggers to a diary of an
 *  earlier version, inside the transaction under way. Its entries get an identity and a
 *  version derived from what every copy of that diary shares (the day the diary was created,
 *  the entry's id, its stored date and text), so that two copies of one diary that were
 *  brought to this version apart agree on them. created is that day as the diary held it
 *  before this version (empty when it held none, e.g. a diary another tool made). */
Result addTo(sqlite3 *diary, const QByteArray &created);

/** Makes the triggers again when another tool dropped them, and stamps the rows it added
 *  meanwhile; writes only when something is missing. */
Result keep(sqlite3 *diary);

/** The identity of the entry with that id in a diary created on that day, as a diary of an
 *  earlier version gives it its stamps. */
QByteArray derivedKey(QByteArrayView created, qint64 id);
/** The version such an entry gets: from its identity and its stored date and text. */
QByteArray derivedVersion(QByteArrayView key, QByteArrayView date, QByteArrayView entry);
/** The identity of the entry that keeps a version made apart from the one that stays under the
 *  key, when both are kept; the same in every copy that merges them. */
QByteArray splitKey(QByteArrayView key, QByteArrayView version);
/** The day the diary was created, as "Diary Info" holds it; empty when unknown. */
QByteArray createdOf(sqlite3 *diary);

/** Runs work that changes how entries are stored but not what they say (encrypting them,
 *  decrypting them) inside the transaction under way, without giving them new versions. */
Result withoutStamping(sqlite3 *diary, const std::function<Result()> &work);

/** Every token of a version or a history hidden under the diary key (see
 *  EntryCrypto::hideToken), or shown again. A diary whose entries are encrypted keeps the
 *  versions it held when it was encrypted hidden: a version derived from an entry's words
 *  would otherwise let a guess of those words be checked. */
QByteArray hideTokens(const EntryCrypto &key, QByteArrayView tokens);
QByteArray showTokens(const EntryCrypto &key, QByteArrayView tokens);

/** Hides (or shows) every version the diary holds, inside the transaction under way: its
 *  entries' versions and histories, its recorded deletions and its drafts'. */
Result hideAll(sqlite3 *diary, const EntryCrypto &key, bool hide);

/** Whether the version is the entry's own or one of its earlier ones, by its history. */
bool knows(QByteArrayView version, QByteArrayView ownVersion, QByteArrayView history);

/** A history with another one's versions added, each once, in the order met, the last
 *  KeptVersions kept. */
QByteArray joinedHistory(QByteArrayView history, QByteArrayView other);

} // namespace EntryStamps
