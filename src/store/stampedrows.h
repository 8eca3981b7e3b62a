#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

struct sqlite3;
class SqliteStatement;

/** The rows of "Date Sort" with their stamps (see EntryStamps), and the deletions a diary
 *  recorded, as a merge of two copies reads them. */
namespace StampedRows {

/** An entry's identity, where it stands and its version. */
struct Stamp
{
    QByteArray key;
    qint64 id = 0;
    QByteArray version;
};

/** A row as it is stored, with its stamps. */
struct Row
{
    qint64 id = 0;
    QByteArray entryDate;
    QByteArray sortKey;
    /** As stored: sealed when the diary's entries are encrypted. */
    QByteArray entry;
    QByteArray key;
    QByteArray version;
    QByteArray history;
    QByteArray changed;
};

/** A deletion: the entry's identity, the version deleted and the ones before it. */
struct Deletion
{
    QByteArray key;
    QByteArray version;
    QByteArray history;
    QByteArray deleted;
};

/** The stamps of a diary's entries one after another in the order of their keys (bytewise), as
 *  its index of keys gives them: memory stays the same however many entries there are. */
class Cursor
{
public:
    /** Over the diary on the connection; nothing when it cannot be read. */
    static std::unique_ptr<Cursor> open(sqlite3 *diary);
    /** Over stamps given here, sorted here. */
    static std::unique_ptr<Cursor> over(QList<Stamp> stamps);
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    /** The next stamp; nothing at the end. */
    std::optional<Stamp> next();
    /** Whether the end came from a failure to read. */
    bool failed() const { return m_failed; }

private:
    Cursor() = default;
    std::unique_ptr<SqliteStatement> m_select;
    QList<Stamp> m_stamps;
    qsizetype m_at = 0;
    bool m_failed = false;
};

/** The row with that id; nothing when there is none. */
std::optional<Row> read(sqlite3 *diary, qint64 id);

/** The deletions recorded for an identity. */
QList<Deletion> deletionsOf(sqlite3 *diary, const QByteArray &key);

/** Whether a recorded deletion covers that version: the version deleted or an earlier one. */
bool deletedAt(const QList<Deletion> &deletions, const QByteArray &version);

} // namespace StampedRows
