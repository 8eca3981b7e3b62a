// The diary file at its path: a file-sync service puts another machine's copy there by rename,
// and a person may move or remove it. The store never writes to a file that lost its name: it
// takes up the file at the path, or writes the diary there again.
#include "store/diarystore.h"

#include "store/diarylocation.h"
#include "store/diaryschema.h"
#include "store/diarystoreprivate.h"
#include "store/entrystamps.h"

#include <QUuid>

#include <algorithm>

DiaryStore::FileAtPath DiaryStore::fileAtPath() const
{
    if (!d->file || !isOpen())
        return FileAtPath::Same;
    const std::optional<FileIdentity> now = FileIdentity::of(m_path);
    if (!now)
        return FileAtPath::Missing;
    return *now == *d->file ? FileAtPath::Same : FileAtPath::Replaced;
}

void DiaryStore::setFileObserver(std::function<void(const FileEvent &)> observer)
{
    d->fileObserver = std::move(observer);
}

quint64 DiaryStore::fileGeneration() const
{
    return d->fileGeneration;
}

void DiaryStore::notifyFile(FileEvent::Kind kind, const QString &message)
{
    if (d->fileObserver)
        d->fileObserver(FileEvent{kind, message});
}

Result DiaryStore::followFile(bool showNewVersion)
{
    switch (fileAtPath()) {
    case FileAtPath::Same:
        return Result::success();
    case FileAtPath::Missing: {
        // Everything saved is in the file the connection still holds: it goes back to its path.
        Result written = DiaryLocation::makeFolderFor(m_path);
        if (written)
            written = DiarySchema::writeCopy(d->handle(), m_path);
        if (!written) {
            const QString message =
                QStringLiteral("The diary file \"%1\" was removed or moved away while Quillo 96 had it open, and it "
                               "could not be written again there: %2 Nothing can be saved until the diary is back at "
                               "its place; what you typed stays in the box.")
                    .arg(m_path, written.error);
            notifyFile(FileEvent::Kind::Lost, message);
            return Result::failure(message);
        }
        notifyFile(FileEvent::Kind::WrittenAgain,
                   QStringLiteral("The diary file \"%1\" was removed or moved away while Quillo 96 had it open. Quillo 96 "
                                  "wrote it again there, with every entry saved so far.")
                       .arg(m_path));
        return takeUpFileAtPath(showNewVersion);
    }
    case FileAtPath::Replaced:
        break;
    }
    const Result taken = takeUpFileAtPath(showNewVersion);
    if (taken)
        notifyFile(FileEvent::Kind::Replaced, QString());
    return taken;
}

qint64 DiaryStore::idOfKey(const QByteArray &key) const
{
    if (key.isEmpty())
        return 0;
    SqliteStatement select(d->handle(), "SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry Key\" = ? ORDER BY \"Id\" LIMIT 1");
    select.bind(1, key);
    if (!select.prepared() || sqlite3_step(select.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(select.get(), 0);
}

Result DiaryStore::takeUpFileAtPath(bool showNewVersion)
{
    // The identity of the record a new one was started from, to go back to it in the new file.
    const bool backToRecord = d->newRecord && d->onRecordBeforeNew && d->positionBeforeNew >= 0 &&
                              d->positionBeforeNew < d->ids.size();
    QByteArray keyBeforeNew;
    if (backToRecord) {
        SqliteStatement select(d->handle(), "SELECT \"Entry Key\" FROM \"Date Sort\" WHERE \"Id\" = ?");
        select.bind(1, d->ids[d->positionBeforeNew]);
        if (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW)
            keyBeforeNew = select.bytes(0).toByteArray();
    }
    const qint64 lastModifiedBefore = d->lastModified;
    const qint64 currentBefore = d->record.id;

    const QString connection = QStringLiteral("diary-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    FileIdentity identity;
    const Result connected = connectTo(connection, m_path, &identity);
    if (!connected) {
        QSqlDatabase::removeDatabase(connection);
        return Result::failure(QStringLiteral("Another file was put in place of the diary \"%1\", and it cannot be "
                                              "used, so nothing was written: %2")
                                   .arg(m_path, connected.error));
    }
    // The file that lost its name is let go; from here on everything reads the new one.
    sqlite3_finalize(d->readRecord);
    d->readRecord = nullptr;
    {
        QSqlDatabase old = d->database();
        old.close();
    }
    QSqlDatabase::removeDatabase(d->connection);
    d->connection = connection;
    d->file = identity;
    ++d->fileGeneration;
    // Its encryption is read as another program's change would be; the words held in memory
    // were those of the file let go.
    refreshEncryption();
    d->memoryIndex.reset();
    readDraftTable();
    prepareSearch();
    EntryStamps::keep(d->handle());
    fillMissingSortKeys();
    const std::optional<PendingEdit> pending =
        m_pendingSource && d->onRecord ? m_pendingSource->pendingEdit() : std::nullopt;
    const int positionBefore = d->position;
    const Result read = readIds();
    ++d->idsGeneration;
    if (!read)
        return read;
    const int end = static_cast<int>(d->ids.size());
    d->lastModified = 0;
    d->goneOnFollow = false;
    if (d->newRecord) {
        d->position = end;
        const qint64 before = backToRecord ? idOfKey(keyBeforeNew) : 0;
        d->positionBeforeNew = before ? static_cast<int>(d->ids.indexOf(before)) : std::min(d->positionBeforeNew, end);
        d->onRecordBeforeNew = before != 0;
    } else if (d->onRecord) {
        const qint64 id = idOfKey(d->recordKey);
        if (id) {
            d->position = static_cast<int>(d->ids.indexOf(id));
            d->record.id = id;
            if (lastModifiedBefore == currentBefore)
                d->lastModified = id;
            const QByteArray versionRead = d->recordVersion;
            const QByteArray dateRead = d->storedDate;
            const QByteArray entryRead = d->storedEntry;
            if (const std::optional<StoredFields> fields = storedFields(id))
                takeStoredFields(*fields);
            if (d->recordVersion != versionRead) {
                if (pending || !showNewVersion) {
                    // Changed there: the text typed here stays (or the write under way was asked
                    // for the version shown), and the next save or deletion is refused as one over
                    // a changed entry.
                    d->recordVersion = versionRead;
                    d->storedDate = dateRead;
                    d->storedEntry = entryRead;
                } else {
                    readRecord(id);
                }
            }
        } else if (pending) {
            d->newRecord = true;
            d->goneOnFollow = true;
            d->positionBeforeNew = std::min(positionBefore, end);
            d->onRecordBeforeNew = false;
            d->position = end;
            d->record = DiaryRecord();
            d->storedDate.clear();
            d->storedEntry.clear();
            d->recordKey.clear();
            d->recordVersion.clear();
        } else {
            d->onRecord = false;
            d->justDeleted = true;
            d->position = std::clamp(positionBefore, 0, end);
            d->record = DiaryRecord();
            d->storedDate.clear();
            d->storedEntry.clear();
            d->recordKey.clear();
            d->recordVersion.clear();
        }
    } else {
        d->position = std::clamp(d->position, -1, end);
    }
    return Result::success();
}
