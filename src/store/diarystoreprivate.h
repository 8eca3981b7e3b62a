#pragma once

// The state of a DiaryStore, shared by the files that implement it.

#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/fileidentity.h"
#include "store/memorysearchindex.h"
#include "store/sqlitestatement.h"

#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QHash>
#include <QSqlError>
#include <QVariant>

// How long a write waits for another program that is writing the same diary.
inline constexpr int BusyTimeoutMs = 5000;

// The text of a failure of the database, for the person.
inline QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("The diary could not be written.") : text;
}

struct DiaryStore::Private
{
    QString connection;
    QList<qint64> ids;
    // The current position in ids; -1 before the first record, ids.size() past the last.
    int position = -1;
    bool onRecord = false;
    bool newRecord = false;
    bool justDeleted = false;
    // Where a new record was started from, to go back there when it is discarded.
    int positionBeforeNew = -1;
    bool onRecordBeforeNew = false;
    DiaryRecord record;
    // The current record's fields as they are stored, byte for byte (sealed when the diary is
    // encrypted): a write first checks that the record still holds them, and a field written
    // back unchanged is not written at all.
    QByteArray storedDate;
    QByteArray storedEntry;
    // The current record's identity and version (see EntryStamps), as read with it.
    QByteArray recordKey;
    QByteArray recordVersion;
    // Writes since the diary opened, and how many of them a checkpoint has moved into the file.
    quint64 writes = 0;
    qint64 lastModified = 0;
    // An encrypted diary holds its wrapped key; the key itself is here once it is unlocked.
    bool encrypted = false;
    QByteArray wrappedKey;
    std::unique_ptr<EntryCrypto> crypto;

    // The run whose draft this store keeps, and whether the diary holds the drafts' table.
    QString draftOwner;
    QString draftMachine;
    bool draftTable = false;

    // Counts the changes of ids, so that what is derived from them knows when to derive again.
    quint64 idsGeneration = 0;

    // The search index of an encrypted diary, in memory; a plain diary keeps its own in the file.
    std::unique_ptr<MemorySearchIndex> memoryIndex;
    // While one is being built elsewhere, the writes made here meanwhile, to be indexed after.
    bool memoryIndexBuilding = false;
    struct IndexedWrite
    {
        // The diary's count of changes before and after the write.
        qint64 before = 0;
        qint64 after = 0;
        qint64 id = 0;
        // The entry as it was stored before the write; nothing for a new one.
        std::optional<QByteArray> storedBefore;
    };
    QList<IndexedWrite> writesWhileBuilding;
    // The writes of the transaction under way, to reach the index in memory once it is committed.
    QList<IndexedWrite> writesToIndex;
    // The writes of the transaction under way for the index in the diary file, put in just
    // before it is committed, or when they hold much text: FTS5 writes out the words it holds
    // whenever a later statement of the transaction sets a savepoint, as a save's statement
    // does, and an import would make a segment of every entry. Each entry in the clear as it
    // was indexed (nothing: it was not) and as it is now (nothing: deleted).
    struct FileIndexWrite
    {
        qint64 id = 0;
        std::optional<QByteArray> before;
        std::optional<QByteArray> after;
    };
    QList<FileIndexWrite> fileIndexWrites;
    qsizetype fileIndexWriteBytes = 0;
    // The count of changes the index in the file reflects once they are in.
    std::optional<qint64> fileIndexCountAfterWrites;
    void forgetFileIndexWrites()
    {
        fileIndexWrites.clear();
        fileIndexWriteBytes = 0;
        fileIndexCountAfterWrites.reset();
    }
    // The position of each id in the recordset (-1: none), for the generation of ids it was
    // made for: a table by id, as ids are given one after another and never reused, or a hash
    // when another tool gave them far apart.
    mutable QList<int> positionById;
    mutable QHash<qint64, int> positionBySparseId;
    mutable quint64 positionsGeneration = ~quint64(0);

    // The file the connection has open, as the diary's path named it when it was opened.
    std::optional<FileIdentity> file;
    quint64 fileGeneration = 0;
    std::function<void(const DiaryStore::FileEvent &)> fileObserver;
    // The current record was gone from a file taken up at the path, while a change was typed
    // into it: it is a new record now, and its first save is refused with the reason.
    bool goneOnFollow = false;
    // The file an index being built in memory reads.
    quint64 memoryIndexFileGeneration = 0;

    // The statement that reads one record, prepared once: moves read through it.
    sqlite3_stmt *readRecord = nullptr;

    QSqlDatabase database() const { return QSqlDatabase::database(connection, false); }

    // The SQLite connection under the Qt one, for the reads that go through every record.
    sqlite3 *handle() const { return Sqlite::handleOf(database()); }
};
