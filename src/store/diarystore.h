#pragma once

#include "store/datedentry.h"
#include "store/datelist.h"
#include "store/result.h"
#include "store/storedentry.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiaryReader;
struct MergeTokens;
namespace StampedRows {
struct Row;
}
class EntryCrypto;
class MemorySearchIndex;
class SearchQuery;

/** What was typed into a record and not yet written to it, kept in the diary so that it
 *  outlives a crash of the program. */
struct Draft
{
    /** The run of the program that wrote it. */
    QString owner;
    /** The record it was typed into, found by its identity; 0 for a new entry or one that is
     *  gone. */
    qint64 recordId = 0;
    /** The version of that record it was typed over, and its identity. */
    QByteArray recordVersion;
    QByteArray recordKey;
    /** The machine it was written on. */
    QString machine;
    QString entryDate;
    QString entry;
    QDateTime written;
};

/** One diary entry as the store keeps it. */
struct DiaryRecord
{
    qint64 id = 0;
    QString entryDate;
    /** The entry's text with its formatting, as RTF (or as whatever another tool stored). For
     *  an entry that is not readable, the stored text as it is, so that it is kept unchanged. */
    QString entry;
    EntryState state = EntryState::Readable;
    /** Stored in the clear in a diary whose entries are encrypted (written by another program):
     *  it is sealed when it is saved. */
    bool unsealed = false;
};

/** What the bound controls hold for the current record. */
struct PendingEdit
{
    QString entryDate;
    QString entry;
};

/** The bound controls, as the store sees them. */
class PendingEditSource
{
public:
    virtual ~PendingEditSource() = default;
    /** The controls' values when they hold a change that is not yet written. */
    virtual std::optional<PendingEdit> pendingEdit() = 0;
    /** The pending edit was written into the record. */
    virtual void pendingEditWritten() = 0;
};

/** The diary: an SQLite file with the record source "Date Sort" (fields "Entry Date" and
 *  "Entry"), and the recordset over it that the data bar moves through.
 *
 *  The recordset is the ordered list of row ids read when the diary opens, in the diary's
 *  order; a new record is appended to it, a deleted one removed, and re-dating does not reorder
 *  it. Only the current record is held in memory. Before the current record changes, the store
 *  asks the bound controls for a pending edit and writes it; when that write fails, the move
 *  does not happen, so nothing typed is lost.
 *
 *  Entries may be encrypted (see EntryCrypto): the diary then holds its key wrapped under the
 *  pass phrase and stays locked, its entries unreadable and unchangeable, until unlock() is
 *  given that pass phrase. An unlocked encrypted diary seals every entry it writes. */
class DiaryStore
{
public:
    DiaryStore();
    ~DiaryStore();
    DiaryStore(const DiaryStore &) = delete;
    DiaryStore &operator=(const DiaryStore &) = delete;

    /** Opens the diary at the path, creating a new, empty, private diary when no file is
     *  there. A file that is not a diary is left untouched and reported. On success the first
     *  record, if any, is current. */
    Result open(const QString &path);
    bool isOpen() const;
    QString path() const { return m_path; }

    // The file at the diary's path. A file-sync service replaces it by rename with another
    // machine's copy; a person may move or remove it. No write ever goes to a file that has
    // lost its name there.
    enum class FileAtPath { Same, Replaced, Missing };
    /** Whether the file at the diary's path is still the one open here. One look at the file's
     *  status. */
    FileAtPath fileAtPath() const;
    /** What became of the diary file, as the person is told. */
    struct FileEvent
    {
        enum class Kind {
            /** Another file was put at the path; the store took it up. */
            Replaced,
            /** The file was gone from the path; it was written again there from the open diary. */
            WrittenAgain,
            /** The file was gone from the path and could not be written again. */
            Lost,
        };
        Kind kind;
        QString message;
    };
    /** Told of every such event as it happens, inside the store's work: the observer takes note
     *  and acts once the store is done. */
    void setFileObserver(std::function<void(const FileEvent &)> observer);
    /** Takes up the file at the diary's path when it is not the one open: the file there is
     *  opened, the recordset read again and the current record found by its identity (a change
     *  typed into it is then saved under the usual checks: refused once when the entry changed
     *  there, kept as a new entry when it is gone there); a file gone from the path is written
     *  again there from the open diary, and taken up. Every write does this first; the program
     *  calls it when it becomes active and when idle. With showNewVersion, a current record with
     *  nothing typed into it is read again as the other copy has it, to be shown; without it (a
     *  write under way), it stays as the person saw it, so that a save or a deletion over a
     *  version they never saw is refused once. */
    Result followFile(bool showNewVersion = true);
    /** How many times the store took up another file at its path since the diary opened. */
    quint64 fileGeneration() const;

    /** Gives a sort key to the rows that other tools added without one, so they take their
     *  place in the diary's order; open() does it. Finding none is one look into the index. */
    Result fillMissingSortKeys();

    /** Asked before every change of the current record for a change not yet written. */
    void setPendingEditSource(PendingEditSource *source);

    // The recordset.
    int recordCount() const;
    /** The position of the current record in the recordset, or -1 when none is current. */
    int currentPosition() const;
    bool hasCurrent() const;
    /** Whether the current record is a new one that is not stored yet. */
    bool isNewRecord() const;
    /** The current record's stored values (empty for a new record); nothing when none is
     *  current. */
    std::optional<DiaryRecord> current() const;
    bool canMoveBackwards() const;
    bool canMoveForwards() const;

    Result moveFirst();
    Result movePrevious();
    Result moveNext();
    Result moveLast();
    /** Starts a new, empty record after writing any pending edit. */
    Result addNew();
    /** Discards a new record that is not stored yet and goes back to the record that was
     *  current before it. */
    void cancelNew();
    /** Removes the current record from the diary, dropping its pending edit. No record is
     *  current afterwards; moveNext goes on to the record that followed it. */
    Result deleteCurrent();
    /** Writes the values into the current record (a new one is added to the diary). */
    Result updateRecord(const PendingEdit &values);

    /** The bookmark of the current record: its row id as 8 bytes. Empty when none. */
    QByteArray bookmark() const;
    /** Makes the record with that bookmark current, after writing any pending edit. */
    Result setBookmark(const QByteArray &bookmark);
    /** Whether the bookmark names a record of the recordset. */
    bool hasBookmark(const QByteArray &bookmark) const;
    /** The bookmark of the record added or changed last. */
    QByteArray lastModified() const;

    /** The dates of every record of the recordset, in its order. */
    std::optional<DateList> dateList() const;

    static QByteArray bookmarkOf(qint64 id);

    // Encryption.
    /** Told how far a conversion has come; returning false cancels it. */
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    /** Whether the diary's entries are encrypted. */
    bool isEncrypted() const;
    /** Whether the diary is encrypted and not unlocked: no entry can be read or changed. */
    bool isLocked() const;
    /** Unlocks an encrypted diary with its pass phrase and reads the current record again. */
    Result unlock(const QString &passPhrase);
    /** Unlocks an encrypted diary with its key opened beforehand from the wrapping given;
     *  refused when the diary's stored key is another one now. */
    Result unlockWith(const QByteArray &wrapped, std::unique_ptr<EntryCrypto> crypto);
    /** Encrypts every entry under a new key wrapped with the pass phrase, all or none. */
    Result encryptEntries(const QString &passPhrase, const Progress &progress = {});
    /** Decrypts every entry of the unlocked diary, all or none. */
    Result decryptEntries(const Progress &progress = {});
    /** Wraps the key of the unlocked diary under a new pass phrase; no entry changes. */
    Result changePassPhrase(const QString &passPhrase);
    /** The diary's key as it is stored wrapped; empty when the entries are not encrypted. */
    QByteArray wrappedKey() const;
    /** Stores a wrapping of the diary's own key in place of the current one: a new one, or one
     *  that wrappedKey() gave earlier in this run, to take back a change of the pass phrase. */
    Result restoreWrappedKey(const QByteArray &wrapped);
    /** The message for a change refused because the diary is locked. */
    static QString lockedMessage();

    // Drafts, in a table of their own ("Drafts"), one for each run of the program.
    /** The run whose draft this store writes; its draft is dropped with every write or
     *  deletion of the current record. */
    void setDraftOwner(const QString &owner);
    QString draftOwner() const;
    /** The machine (and user) this program runs on: a draft is offered only where it was
     *  written, since whether its run still goes can be told only there. */
    void setDraftMachine(const QString &machine);
    /** Keeps the edit of the current record as the owner's draft, sealed when the diary is
     *  encrypted. Without waiting, when another program (or the daily copy) holds the diary,
     *  it fails at once; waiting, it waits as a save does. */
    Result writeDraft(const PendingEdit &edit, bool wait = false);
    /** Drops the owner's draft, e.g. when its edit is discarded; without waiting, when another
     *  program holds the diary, it fails at once. */
    Result dropDraft(bool wait = true);
    /** The readable drafts of other runs on this machine, newest first: those of a locked diary
     *  or damaged ones are left out. */
    QList<Draft> draftsOfOthers() const;
    /** Makes another run's draft the owner's own. */
    Result adoptDraft(const QString &owner);
    /** Drops another run's draft. */
    Result dropDraftOf(const QString &owner, bool wait = true);
    /** The text to be saved into the current record was typed over that version of it (a
     *  draft recovered): a save is refused once when the entry changed since, as one over an
     *  entry another program changed. */
    void typedOverVersion(const QByteArray &version);

    // Search, through a full-text index of the entries' words (see SearchIndex).
    enum class SearchIndexState {
        /** The index holds every entry as it is now. */
        Ready,
        /** The index is missing or misses changes: it must be built before a search. */
        NeedsBuild,
        /** The diary is encrypted and locked: its words cannot be read. */
        Locked,
        /** No diary is open, or this SQLite has no full-text engine. */
        Unavailable,
    };
    /** One entry found: its date and the words around the first match, each matching word
     *  between U+0001 and U+0002. */
    struct SearchHit
    {
        qint64 id = 0;
        QString entryDate;
        QString snippet;
    };
    SearchIndexState searchIndexState() const;
    /** Builds the index of a plain diary in the diary file, in one transaction, so that it
     *  is whole or not there. */
    Result buildSearchIndex(const Progress &progress = {});
    /** For an unlocked encrypted diary, whose index is built in memory by another thread: a
     *  copy of the key to read the entries with (nothing otherwise). From then on the writes
     *  made here are noted, to be indexed when the index is handed over. */
    std::unique_ptr<EntryCrypto> beginMemoryIndexBuild();
    /** Takes the index built in memory and brings it up to the entries as they are now; a
     *  build that failed or was cancelled gives nothing. */
    Result finishMemoryIndexBuild(std::unique_ptr<MemorySearchIndex> index);
    /** The memory the index of an encrypted diary takes; 0 when there is none. */
    qint64 memoryIndexBytes() const;
    /** The ids of the entries that match the query, in the diary's order; nothing when the
     *  index is not ready. */
    std::optional<QList<qint64>> searchEntries(const SearchQuery &query) const;
    /** The date and the words around the first match of an entry that matched. */
    SearchHit searchHit(qint64 id, const SearchQuery &query) const;
    /** The same for several entries at once, e.g. a screen of rows, in the order given. */
    QList<SearchHit> searchHits(const QList<qint64> &ids, const SearchQuery &query) const;

    // The diary by its days.
    /** The entries whose dates fall from one day to another (both included), in the diary's
     *  order; entries whose date is no date are never among them. With words, each carries its
     *  count of words when wordsCounted(). Reads only the order's index and the index of words. */
    std::optional<QList<DatedEntry>> entriesDated(const QDate &from, const QDate &to, bool words = true,
                                                  QString *error = nullptr) const;
    /** How many entries the diary file holds now, also those another program added since the
     *  diary was opened; nothing when it cannot be read. */
    std::optional<qint64> entryCount(QString *error = nullptr) const;
    /** The day of the first dated entry; invalid when none has a date; nothing when the diary
     *  cannot be read. */
    std::optional<QDate> firstDate(QString *error = nullptr) const;
    /** Whether entries carry their words: the search index is in step with them (in the file of
     *  a plain diary, in memory for an unlocked encrypted one). */
    bool wordsCounted() const;
    /** Changes whenever another connection (another program) commits to the diary file; this
     *  store's own writes are counted by writeCount(). 0 when no diary is open. */
    qint64 dataVersion() const;
    /** The first words of an entry's text, at most count of them; nothing when its text cannot
     *  be read (a locked diary, or an entry gone). */
    std::optional<QString> openingWords(qint64 id, int count) const;

    // Whole-diary export and import.
    /** Writes the bound controls' pending edit, as a move does before it; nothing when none. */
    Result writePendingEdit() { return writePending(); }
    /** A reader of the diary as it is stored now, with its key when it is unlocked, for work that
     *  goes through many entries (an export) without touching the recordset. */
    std::unique_ptr<DiaryReader> reader(QString *error) const;
    /** An entry to import. */
    struct ImportedEntry
    {
        ImportedEntry(QString date = {}, QString text = {}, QString stop = {})
            : entryDate(std::move(date)), entry(std::move(text)), failure(std::move(stop))
        {
        }

        QString entryDate;
        /** RTF, or plain text. */
        QString entry;
        /** Set when the source cannot go on (its file changed meanwhile, say): nothing is
         *  imported, and this says why. */
        QString failure;
    };
    /** Gives the entries to import one after another; nothing once they are all given. */
    using ImportSource = std::function<std::optional<ImportedEntry>()>;
    struct ImportCount
    {
        int imported = 0;
        /** Already in the diary: the same date and the same words. */
        int skipped = 0;
    };
    /** Adds the entries to the diary in one transaction: all of them or, when it fails or is
     *  cancelled, none. An entry the diary holds already (the same date and the same words) is
     *  skipped, as many times as the diary holds it, so that importing a copy of the diary brings
     *  back only what is missing. A pending edit is written first. Entries are sealed when the
     *  diary is encrypted and indexed for search; the recordset takes them in their places by
     *  date, and the current record stays current. total is how many the source gives, for the
     *  progress. */
    Result importEntries(const ImportSource &source, qint64 total, const Progress &progress, ImportCount *count);

    // Merging another copy of the diary, written apart on another machine (a file-sync
    // service leaves it as a conflict copy).
    struct MergeCount
    {
        /** Entries only that copy held. */
        int added = 0;
        /** Entries that copy changed, taken from it. */
        int changed = 0;
        /** Entries that copy deleted, deleted here. */
        int deleted = 0;
        /** Entries changed on both sides: the other version is kept as an entry of its own. */
        int keptBoth = 0;
        /** Nothing was merged because another program held the diary, or another copy was put
         *  at its path meanwhile: the merge is to be tried again in a moment. */
        bool tryAgain = false;
        bool any() const { return added || changed || deleted || keptBoth; }
    };
    /** Merges the entries of another copy of this diary into it, entry by entry, in one
     *  transaction:
     *  - an entry that one copy holds and the other does not is kept, unless the other deleted
     *    that very version or a later one (an edit made meanwhile beats the deletion);
     *  - an entry changed on one side only takes that side's version;
     *  - an entry changed on both sides keeps both: the newer version stays in its place, the
     *    other becomes an entry of its own beside it, under its date;
     *  - the copy's recorded deletions are recorded here too.
     *  Merging the same copy again changes nothing and writes nothing, and merging either copy
     *  into the other gives the same entries. The copy's sealed entries must open (its reader
     *  unlocked, or given this diary's key); the entries are sealed as this diary's are, and a
     *  copy whose entries are encrypted is refused by a diary whose entries are not. */
    Result mergeCopy(const DiaryReader &copy, MergeCount *count);
    /** Gives the reader of another copy this diary's key, when the diary is unlocked and the key
     *  opens that copy's entries; whether it did. */
    bool lendKey(DiaryReader &copy) const;

    /** Moves every committed write from the diary's log into the file itself and empties the
     *  log, waiting at most that long for another program's read to finish; after it a copy
     *  of the diary file alone holds every stored entry. Pending edits are not written. */
    Result checkpoint(int waitMs = 1000);
    /** How many writes the store made since the diary opened. */
    quint64 writeCount() const;

    /** Compacts the diary file (VACUUM) without changing any entry, and records the date in
     *  the diary. */
    Result compact(const QDate &today);
    /** The date of the last compaction, or of the diary's creation when it was never compacted;
     *  invalid when unknown. */
    QDate lastCompressed() const;
    /** Whole days from the last compaction to today, at most 255. */
    static quint8 daysSince(const QDate &lastCompressed, const QDate &today);

private:
    struct Private;
    /** What a record holds now, against what was read here. */
    enum class StoredCheck { AsRead, Changed, Deleted, Failed };

    Result writePending();
    Result leaveNewRecord();
    /** Leaves a new record and moves one record on (+1) or back (-1) from where it stands. */
    Result leaveNewRecordBy(int step);
    Result moveTo(int position);
    Result openExisting(const QString &path);
    /** Opens the connection of that name to the diary file at the path, checked, configured and
     *  brought to this version; the file's identity as it was opened. */
    Result connectTo(const QString &connection, const QString &path, struct FileIdentity *identity);
    /** Reads the recordset's ids in the diary's order. */
    Result readIds();
    /** Opens the file now at the path in place of the one open, and finds the current record in
     *  it. */
    Result takeUpFileAtPath(bool showNewVersion);
    void notifyFile(FileEvent::Kind kind, const QString &message);
    /** The id of the entry with that identity; 0 when the diary has none. */
    qint64 idOfKey(const QByteArray &key) const;
    Result loadRecordset();
    Result readEncryption();
    /** Reads the diary's encryption again when another program changed it: plain, encrypted
     *  under the key held here (wrapped anew), or encrypted under another key (locked). */
    void refreshEncryption();
    /** Starts a write transaction, after checking that the diary's encryption is still as
     *  read here; endWrite commits it on success and rolls it back otherwise. */
    Result beginWrite();
    /** For the work that goes through every entry: fails when the file at the diary's path is
     *  no longer the one open. */
    std::function<Result()> sameFileCheck() const;
    Result endWrite(Result result);
    StoredCheck checkStored(qint64 id) const;
    /** The current record is gone from the diary; none is current. */
    void forgetCurrent();
    /** The current record is gone from the diary; what the controls hold becomes a new one. */
    void becomeNewRecord();
    /** Reads the record with that id into the current record; tells when it is gone from
     *  the diary. */
    Result readRecord(qint64 id, bool *gone = nullptr);
    /** Opens the current record's sealed entry with the key held; false when it does not open. */
    bool openSealed();
    /** Reads the current record again, e.g. after its stored form changed. */
    void rereadCurrent();
    /** The bytes to store for an entry of the record with that id: sealed when the diary is
     *  encrypted. The diary is not locked. */
    QByteArray storedForm(const QString &entry, qint64 id) const;
    /** A row to add to the diary. */
    struct NewRow
    {
        QString entryDate;
        /** The text in the clear, sealed as it is written when the diary is encrypted. */
        QString entry;
        /** The date the row sorts by, as another copy's sort key gave it ("2026-03-05", or "~"
         *  for none); empty: read from the date here. */
        QString sortDate;
        /** The stamps another copy gave the entry; empty: stamped as a new entry. */
        QByteArray key;
        QByteArray version;
        QByteArray history;
        QByteArray changed;
    };
    /** Adds the row inside the write under way, with the id the diary gives it next (a sealed
     *  entry is bound to its id, so the id is known before the row is written), in one insert;
     *  its search words follow. The new id, or the failure. */
    Result insertRow(const NewRow &row, qint64 *id);
    /** The steps of a merge for an entry both copies hold in different versions. */
    Result mergeBoth(const DiaryReader &copy, const struct MergeTokens &ourTokens, const MergeTokens &theirTokens,
                     qint64 ourId, qint64 theirId, MergeCount &count, bool &wrote);
    /** Gives the row with that id the other copy's row: its date and text, and the version and
     *  history given, as this diary stores them. */
    Result takeRow(qint64 id, const StampedRows::Row &row, const QString &entry, const QByteArray &version,
                   const QByteArray &history);
    /** A record's fields as stored, byte for byte, and its stamps. */
    struct StoredFields
    {
        QByteArray date;
        QByteArray entry;
        QByteArray key;
        QByteArray version;
    };
    std::optional<StoredFields> storedFields(qint64 id) const;
    /** Takes them as the current record's, as read. */
    void takeStoredFields(const StoredFields &fields);
    /** What the search index needs of a write of an entry from before it: the diary's count of
     *  changes, whether an index follows the write, and the entry as it was stored (nothing
     *  for a new one), whose words the index is given back to take them out. */
    struct BeforeWrite
    {
        std::optional<qint64> count;
        bool indexed = false;
        std::optional<QByteArray> stored;
    };
    /** Read inside the write, before the statement that changes the entry with that id, or
     *  adds it (newRow: nothing is stored under the id yet). */
    BeforeWrite beforeWrite(qint64 id, bool newRow = false) const;
    /** Keeps the search index in step with the write under way of the entry with that id: its
     *  new text, or nothing when it was deleted. An index in the file is written in the same
     *  transaction; one that cannot be is marked to be built again, and the write goes on. */
    Result indexInWrite(const BeforeWrite &before, qint64 id, const QString *entry);
    /** The count of changes the index in the file reflects, with the writes for it that are
     *  not in it yet; nothing when it is not in step. */
    std::optional<qint64> fileIndexReflects() const;
    /** Puts the writes for the index in the file into it; should that fail, the index is marked
     *  to be built again. */
    Result writeFileIndex();
    /** Brings the index in memory up to the write just committed. */
    void indexAfterCommit();
    /** Takes the entry out of the index in memory as it was stored before (nothing: it was not
     *  there), and puts it in as it is stored now. */
    void indexFromDiary(qint64 id, const std::optional<QByteArray> &storedBefore);
    /** Sets up the count of changes and takes an index out of an encrypted diary's file. */
    void prepareSearch();
    /** Drops the owner's draft inside the write under way; a failure leaves it for later. */
    void dropDraftInWrite();
    void readDraftTable();
    /** A row of the drafts' table as stored: its entry sealed for its record when the diary is
     *  encrypted. */
    struct DraftRow
    {
        QString owner;
        qint64 record = 0;
        QString entryDate;
        QByteArray entry;
        QDateTime written;
        QString machine;
        QByteArray key;
        QByteArray version;
    };
    /** Writes the draft row inside the transaction under way, making the table when missing. */
    Result putDraftRow(const DraftRow &row);
    /** Brings the drafts another copy holds, of runs this diary holds none of, inside the merge
     *  under way: a run that ended without saving may have left its draft in the copy that the
     *  service put aside. */
    Result carryDrafts(const DiaryReader &copy, const MergeTokens &ourTokens, const MergeTokens &theirTokens, bool &wrote);
    /** Reads the recordset's order anew, keeping the current record and where a new one was
     *  started from. */
    Result readOrderAgain();

    std::unique_ptr<Private> d;
    QString m_path;
    PendingEditSource *m_pendingSource = nullptr;
};
