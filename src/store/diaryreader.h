#pragma once

#include "store/diarystore.h"
#include "store/result.h"
#include "store/stampedrows.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EntryCrypto;
struct sqlite3;
struct sqlite3_stmt;

/** Where an entry stands in a diary read by DiaryReader. */
struct EntryHeading
{
    qint64 id = 0;
    QString entryDate;
    /** The date the text names; invalid when it reads as no date. */
    QDate date;
};

/** One entry read whole. */
struct ReadEntry
{
    EntryHeading heading;
    /** The entry's text in the clear (RTF, or what another tool stored); empty when it could not
     *  be read. */
    QString entry;
    EntryState state = EntryState::Readable;
};

/** Reads a diary file without ever writing to it: the open diary, to export it, or another diary
 *  or a backup copy of one, to import from it. Everything read comes from one moment of the
 *  diary, whatever another program writes meanwhile. A file with no log beside it is read as it
 *  lies, so that reading leaves no file behind in its folder. */
class DiaryReader
{
public:
    /** Opens the file; nothing and the reason when it is no diary of ours. */
    static std::unique_ptr<DiaryReader> open(const QString &path, QString *error);
    ~DiaryReader();
    DiaryReader(const DiaryReader &) = delete;
    DiaryReader &operator=(const DiaryReader &) = delete;

    /** Whether the entries are encrypted; they read as Locked until a key is given. */
    bool isEncrypted() const { return !m_wrappedKey.isEmpty(); }
    /** Opens the diary's key with its pass phrase; false when it is not the diary's. */
    bool unlock(const QString &passPhrase);
    /** Reads with a key opened elsewhere, e.g. a copy of the open diary's own. */
    void setKey(std::unique_ptr<EntryCrypto> crypto);
    /** The key the entries are read with; nothing until one is given. */
    const EntryCrypto *key() const { return m_crypto.get(); }

    /** The entries in the diary's order (by the dates their texts name, those that name no date
     *  after, ties in the order they were written), limited to the dates from and to when those
     *  are valid: an entry that names no date is then left out. Reads only the diary's index
     *  where it has one. */
    std::optional<QList<EntryHeading>> headings(const QDate &from = {}, const QDate &to = {},
                                                QString *error = nullptr) const;

    /** Reads the entry of a heading. */
    ReadEntry entry(const EntryHeading &heading) const;

    // The stamps that let two copies of a diary be merged (see EntryStamps). A diary of an
    // earlier release gives the stamps its entries get when it is brought to this version.
    /** The stamps of the entries in the order of their keys. */
    std::unique_ptr<StampedRows::Cursor> stampsInKeyOrder(QString *error = nullptr) const;
    /** The row with that id with its stamps; nothing when there is none. */
    std::optional<StampedRows::Row> stampedRow(qint64 id) const;
    /** The deletions recorded for an identity. */
    QList<StampedRows::Deletion> deletionsOf(const QByteArray &key) const;
    /** Gives every recorded deletion to visit, which stops the walk by returning false. False
     *  when they could not all be read. */
    bool forEachDeletion(const std::function<bool(const StampedRows::Deletion &)> &visit) const;
    /** The drafts the diary holds, their text opened with its key; those that do not open are
     *  left out. */
    QList<Draft> drafts() const;
    /** A row's entry, opened with the diary's key when it is sealed. */
    OpenedEntry open(const StampedRows::Row &row) const;
    /** Whether the key opens the diary's sealed entries, tried on one of them; true when none is
     *  sealed. */
    bool opensWith(const EntryCrypto &crypto) const;

private:
    DiaryReader() = default;
    QByteArray idColumn() const;
    /** Whether rows lack their stamps: every row of an earlier release's diary, or rows another
     *  tool wrote while the stamps' triggers were gone. */
    bool hasUnstampedRows() const;

    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_readEntry = nullptr;
    bool m_hasSortKey = false;
    bool m_stamped = false;
    bool m_hasId = false;
    bool m_hasDeletions = false;
    QByteArray m_created;
    QByteArray m_wrappedKey;
    std::unique_ptr<EntryCrypto> m_crypto;
};
