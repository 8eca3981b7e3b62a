// Another copy of the diary merged into it entry by entry, by the stamps every entry carries
// (see EntryStamps): the copy a file-sync service leaves when both machines wrote while apart.
#include "store/diarystore.h"

#include "store/diaryreader.h"
#include "store/diarystoreprivate.h"
#include "store/entrystamps.h"
#include "store/searchindex.h"
#include "store/sortkey.h"
#include "store/stampedrows.h"
#include "store/storedtext.h"

namespace {

// Where the copies differ, found by going through both in the order of the entries' keys.
struct Difference
{
    enum class Kind { Both, OursOnly, TheirsOnly };
    Kind kind;
    QByteArray key;
    qint64 ours = 0;
    qint64 theirs = 0;
    QByteArray ourVersion;
    QByteArray theirVersion;
};

QString unreadable(const StampedRows::Row &row)
{
    return QStringLiteral("The entry dated \"%1\" in the other copy cannot be read (it is damaged, or encrypted under "
                          "another password), so nothing was merged.")
        .arg(StoredText::decode(row.entryDate));
}

} // namespace

// The versions of one copy as a merge compares them: shown when that copy hides them under its
// key (an encrypted diary does), so that copies in either state compare alike; and as that copy
// stores them.
struct MergeTokens
{
    const EntryCrypto *key = nullptr;

    QByteArray shown(QByteArrayView token) const { return key ? key->showToken(token) : token.toByteArray(); }
    QByteArray shownList(QByteArrayView tokens) const
    {
        return key ? EntryStamps::showTokens(*key, tokens) : tokens.toByteArray();
    }
    QByteArray stored(QByteArrayView token) const { return key ? key->hideToken(token) : token.toByteArray(); }
    QByteArray storedList(QByteArrayView tokens) const
    {
        return key ? EntryStamps::hideTokens(*key, tokens) : tokens.toByteArray();
    }
    StampedRows::Row shown(StampedRows::Row row) const
    {
        row.version = shown(row.version);
        row.history = shownList(row.history);
        return row;
    }
    QList<StampedRows::Deletion> shown(QList<StampedRows::Deletion> deletions) const
    {
        for (StampedRows::Deletion &deletion : deletions) {
            deletion.version = shown(deletion.version);
            deletion.history = shownList(deletion.history);
        }
        return deletions;
    }
};

namespace {

// Another program held the diary (SQLite's text for a busy database).
bool busy(const Result &result)
{
    return result.error.contains(QLatin1String("database is locked"));
}

// The date a row sorts by as its own copy read it, so that the order stays the one of the
// machine that wrote it; empty when that copy had not read it yet.
QString sortDateOf(const StampedRows::Row &row)
{
    return SortKey::dateOfKey(row.sortKey);
}

} // namespace

Result DiaryStore::mergeCopy(const DiaryReader &copy, MergeCount *count)
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open."));
    if (isLocked())
        return Result::failure(lockedMessage());
    if (!d->encrypted && copy.isEncrypted())
        return Result::failure(QStringLiteral("The entries of that copy are encrypted and this diary's are not, so "
                                              "they were not merged: that would keep them in the clear. Turn on "
                                              "\"Encrypt Entries\" in the Options to merge it."));
    // A merge runs while the person works: it never waits for another program, and tries
    // again later instead.
    if (count)
        *count = MergeCount();
    struct NoWaiting
    {
        DiaryStore::Private *d;
        explicit NoWaiting(DiaryStore::Private *store) : d(store) { sqlite3_busy_timeout(d->handle(), 0); }
        ~NoWaiting()
        {
            if (sqlite3 *connection = d->handle())
                sqlite3_busy_timeout(connection, BusyTimeoutMs);
        }
    } noWaiting(d.get());
    const quint64 generation = d->fileGeneration;
    Result result = beginWrite();
    // The connection may be a new one now, for another copy taken up at the path.
    sqlite3_busy_timeout(d->handle(), 0);
    if (!result) {
        if (count)
            count->tryAgain = busy(result) || d->fileGeneration != generation;
        return result;
    }
    sqlite3 *connection = d->handle();
    const MergeTokens ourTokens{d->encrypted ? d->crypto.get() : nullptr};
    const MergeTokens theirTokens{copy.isEncrypted() ? copy.key() : nullptr};

    // Where the copies differ, both read in the order of the entries' keys: memory grows with the
    // differences, not with the diary.
    QList<Difference> differences;
    {
        QString error;
        std::unique_ptr<StampedRows::Cursor> theirs = copy.stampsInKeyOrder(&error);
        std::unique_ptr<StampedRows::Cursor> ours = StampedRows::Cursor::open(connection);
        if (!theirs || !ours)
            return endWrite(Result::failure(theirs ? Sqlite::errorOf(connection) : error));
        std::optional<StampedRows::Stamp> a = ours->next();
        std::optional<StampedRows::Stamp> b = theirs->next();
        QByteArray lastOurs;
        QByteArray lastTheirs;
        while (a || b) {
            // Rows without an identity, and a second row of one, are left as they are.
            if (a && (a->key.isEmpty() || a->key == lastOurs)) {
                a = ours->next();
                continue;
            }
            if (b && (b->key.isEmpty() || b->key == lastTheirs)) {
                b = theirs->next();
                continue;
            }
            if (a && (!b || a->key < b->key)) {
                differences.append({Difference::Kind::OursOnly, a->key, a->id, 0, ourTokens.shown(a->version), {}});
                lastOurs = a->key;
                a = ours->next();
            } else if (b && (!a || b->key < a->key)) {
                differences.append({Difference::Kind::TheirsOnly, b->key, 0, b->id, {}, theirTokens.shown(b->version)});
                lastTheirs = b->key;
                b = theirs->next();
            } else {
                const QByteArray ourVersion = ourTokens.shown(a->version);
                const QByteArray theirVersion = theirTokens.shown(b->version);
                if (ourVersion != theirVersion)
                    differences.append({Difference::Kind::Both, a->key, a->id, b->id, ourVersion, theirVersion});
                lastOurs = a->key;
                lastTheirs = b->key;
                a = ours->next();
                b = theirs->next();
            }
        }
        if (ours->failed() || theirs->failed())
            return endWrite(Result::failure(ours->failed() ? Sqlite::errorOf(connection)
                                                           : QStringLiteral("The other copy cannot be read.")));
    }

    MergeCount counted;
    bool wrote = false;
    for (const Difference &difference : std::as_const(differences)) {
        if (!result)
            break;
        switch (difference.kind) {
        case Difference::Kind::Both:
            result = mergeBoth(copy, ourTokens, theirTokens, difference.ours, difference.theirs, counted, wrote);
            break;
        case Difference::Kind::OursOnly: {
            // Deleted there: gone here too, unless it was changed here since that version.
            if (!StampedRows::deletedAt(theirTokens.shown(copy.deletionsOf(difference.key)), difference.ourVersion))
                break;
            const BeforeWrite before = beforeWrite(difference.ours);
            SqliteStatement remove(connection, "DELETE FROM \"Date Sort\" WHERE \"Id\" = ?");
            remove.bind(1, difference.ours);
            result = remove.execute();
            if (result)
                result = indexInWrite(before, difference.ours, nullptr);
            ++counted.deleted;
            wrote = true;
            break;
        }
        case Difference::Kind::TheirsOnly: {
            // Deleted here, or made here already by this merge (the other version of an entry
            // changed on both sides): nothing to add.
            if (StampedRows::deletedAt(ourTokens.shown(StampedRows::deletionsOf(connection, difference.key)),
                                       difference.theirVersion) ||
                idOfKey(difference.key))
                break;
            const std::optional<StampedRows::Row> row = copy.stampedRow(difference.theirs);
            if (!row) {
                result = Result::failure(QStringLiteral("The other copy cannot be read."));
                break;
            }
            const OpenedEntry opened = copy.open(*row);
            if (!opened.readable()) {
                result = Result::failure(unreadable(*row));
                break;
            }
            NewRow added;
            added.entryDate = StoredText::decode(row->entryDate);
            added.entry = opened.text();
            added.sortDate = sortDateOf(*row);
            added.key = row->key;
            added.version = ourTokens.stored(theirTokens.shown(row->version));
            added.history = ourTokens.storedList(theirTokens.shownList(row->history));
            added.changed = row->changed;
            result = insertRow(added, nullptr);
            ++counted.added;
            wrote = true;
            break;
        }
        }
    }
    // The copy's deletions travel on with this diary.
    if (result) {
        SqliteStatement record(connection, "INSERT OR IGNORE INTO \"Deleted Entries\" "
                                           "(\"Entry Key\", \"Version\", \"History\", \"Deleted\") VALUES (?, ?, ?, ?)");
        const bool read = copy.forEachDeletion([&](const StampedRows::Deletion &deletion) {
            record.bind(1, deletion.key);
            record.bind(2, ourTokens.stored(theirTokens.shown(deletion.version)));
            record.bind(3, ourTokens.storedList(theirTokens.shownList(deletion.history)));
            record.bind(4, deletion.deleted);
            result = record.execute();
            wrote = wrote || sqlite3_changes(connection) > 0;
            return bool(result);
        });
        if (result && !read)
            result = Result::failure(QStringLiteral("The other copy cannot be read."));
    }
    if (result)
        result = carryDrafts(copy, ourTokens, theirTokens, wrote);
    // A copy merged before leaves the diary as it is, not even written.
    if (result && !wrote) {
        endWrite(Result::failure(QString()));
        if (count)
            *count = counted;
        return Result::success();
    }
    result = endWrite(result);
    if (!result) {
        if (count)
            count->tryAgain = fileAtPath() != FileAtPath::Same || busy(result);
        return result;
    }
    if (count)
        *count = counted;
    const Result ordered = readOrderAgain();
    if (!ordered)
        return ordered;
    // The entry shown shows the merged version, unless something typed into it waits.
    const bool pending = m_pendingSource && m_pendingSource->pendingEdit().has_value();
    if (d->onRecord && !d->newRecord && !pending)
        readRecord(d->record.id);
    return Result::success();
}

Result DiaryStore::mergeBoth(const DiaryReader &copy, const MergeTokens &ourTokens, const MergeTokens &theirTokens,
                             qint64 ourId, qint64 theirId, MergeCount &count, bool &wrote)
{
    sqlite3 *connection = d->handle();
    std::optional<StampedRows::Row> ours = StampedRows::read(connection, ourId);
    std::optional<StampedRows::Row> theirs = copy.stampedRow(theirId);
    if (!ours || !theirs)
        return Result::failure(QStringLiteral("The diary or the other copy cannot be read."));
    const OpenedEntry theirText = copy.open(*theirs);
    const OpenedEntry ourText = StoredEntry::open(ours->entry, ourId, d->crypto.get());
    // Compared, joined and split by their versions as shown.
    ours = ourTokens.shown(*ours);
    theirs = theirTokens.shown(*theirs);
    // Changed here since the version there: this one stands.
    if (EntryStamps::knows(theirs->version, ours->version, ours->history))
        return Result::success();
    if (!theirText.readable())
        return Result::failure(unreadable(*theirs));
    // Changed there only: that version is taken.
    if (EntryStamps::knows(ours->version, theirs->version, theirs->history)) {
        ++count.changed;
        wrote = true;
        return takeRow(ourId, *theirs, theirText.text(), ourTokens.stored(theirs->version),
                       ourTokens.storedList(theirs->history));
    }
    // Changed on both sides. The newer stays under the entry's identity; the other stands
    // beside it as an entry of its own, with an identity both copies give it alike, unless this
    // diary holds it already or deleted it. The one that stays knows the other as an earlier
    // version, so that neither copy splits them again.
    if (!ourText.readable())
        return Result::failure(QStringLiteral("The entry dated \"%1\" cannot be read, so nothing was merged.")
                                   .arg(StoredText::decode(ours->entryDate)));
    const bool oursStays =
        ours->changed != theirs->changed ? ours->changed > theirs->changed : ours->version > theirs->version;
    const StampedRows::Row &stays = oursStays ? *ours : *theirs;
    const StampedRows::Row &apart = oursStays ? *theirs : *ours;
    const QString apartText = oursStays ? theirText.text() : ourText.text();
    const QByteArray history =
        EntryStamps::joinedHistory(stays.history, EntryStamps::joinedHistory(apart.history, apart.version));
    const QByteArray apartKey = EntryStamps::splitKey(stays.key, apart.version);
    Result result = Result::success();
    if (!idOfKey(apartKey) && !StampedRows::deletedAt(StampedRows::deletionsOf(connection, apartKey), apart.version)) {
        NewRow row;
        row.entryDate = StoredText::decode(apart.entryDate);
        row.entry = apartText;
        row.sortDate = sortDateOf(apart);
        row.key = apartKey;
        row.version = ourTokens.stored(apart.version);
        row.history = ourTokens.storedList(apart.history);
        row.changed = apart.changed;
        result = insertRow(row, nullptr);
        ++count.keptBoth;
        wrote = true;
    }
    if (!result)
        return result;
    if (!oursStays) {
        wrote = true;
        return takeRow(ourId, *theirs, theirText.text(), ourTokens.stored(theirs->version), ourTokens.storedList(history));
    }
    if (history == ours->history)
        return Result::success();
    wrote = true;
    SqliteStatement update(connection, "UPDATE \"Date Sort\" SET \"History\" = ? WHERE \"Id\" = ?");
    update.bind(1, ourTokens.storedList(history));
    update.bind(2, ourId);
    return update.execute();
}

Result DiaryStore::takeRow(qint64 id, const StampedRows::Row &row, const QString &entry, const QByteArray &version,
                           const QByteArray &history)
{
    sqlite3 *connection = d->handle();
    const QString entryDate = StoredText::decode(row.entryDate);
    const QString sortDate = sortDateOf(row);
    const BeforeWrite before = beforeWrite(id);
    // The version is given with the row, so it is not stamped as a change made here.
    SqliteStatement update(connection, "UPDATE \"Date Sort\" SET \"Entry Date\" = ?, \"Entry\" = ?, \"Sort Key\" = ?, "
                                       "\"Version\" = ?, \"History\" = ?, \"Changed\" = ? WHERE \"Id\" = ?");
    update.bind(1, entryDate.toUtf8());
    update.bind(2, storedForm(entry, id));
    update.bind(3, (sortDate.isEmpty() ? SortKey::of(entryDate, id) : SortKey::withDate(sortDate, id)).toUtf8());
    update.bind(4, version);
    update.bind(5, history);
    update.bind(6, row.changed);
    update.bind(7, id);
    Result result = update.execute();
    if (result)
        result = indexInWrite(before, id, &entry);
    return result;
}

bool DiaryStore::lendKey(DiaryReader &copy) const
{
    if (!d->crypto || !copy.opensWith(*d->crypto))
        return false;
    copy.setKey(d->crypto->copy());
    return true;
}

Result DiaryStore::carryDrafts(const DiaryReader &copy, const MergeTokens &ourTokens, const MergeTokens &theirTokens,
                               bool &wrote)
{
    const QList<Draft> drafts = copy.drafts();
    if (drafts.isEmpty())
        return Result::success();
    sqlite3 *connection = d->handle();
    for (const Draft &draft : drafts) {
        // A run whose draft this diary holds already keeps its own.
        if (d->draftTable) {
            SqliteStatement held(connection, "SELECT 1 FROM \"Drafts\" WHERE \"Owner\" = ?");
            held.bind(1, draft.owner.toUtf8());
            if (held.prepared() && sqlite3_step(held.get()) == SQLITE_ROW)
                continue;
        }
        // Its record here, by its identity; sealed for it as this diary seals.
        const qint64 record = draft.recordKey.isEmpty() ? 0 : idOfKey(draft.recordKey);
        DraftRow row;
        row.owner = draft.owner;
        row.record = record;
        row.entryDate = draft.entryDate;
        row.entry = storedForm(draft.entry, record);
        row.written = draft.written;
        row.machine = draft.machine;
        row.key = record ? draft.recordKey : QByteArray();
        // The version it was typed over as this diary stores it, when the entry here is that
        // version; any other stands for a version since changed.
        if (record) {
            const std::optional<StoredFields> fields = storedFields(record);
            const QByteArray typedOver = theirTokens.shown(draft.recordVersion);
            row.version = fields && ourTokens.shown(fields->version) == typedOver ? fields->version
                                                                                  : ourTokens.stored(typedOver);
        }
        const Result put = putDraftRow(row);
        if (!put)
            return put;
        d->draftTable = true;
        wrote = true;
    }
    return Result::success();
}
