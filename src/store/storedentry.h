#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class EntryCrypto;

/** Whether an entry's text could be read. */
enum class EntryState {
    Readable,
    /** Encrypted, and the diary is locked: its key is not at hand. */
    Locked,
    /** Encrypted, and its text does not open under the diary's key: damaged or tampered with. */
    Damaged,
};

/** An entry's text as read from the diary, opened when it is sealed. */
struct OpenedEntry
{
    EntryState state = EntryState::Readable;
    /** The text in the clear, byte for byte: UTF-8 as this program writes it, or whatever
     *  another tool stored. Empty unless the entry is readable. */
    QByteArray bytes;

    bool readable() const { return state == EntryState::Readable; }
    /** The text, decoded as a stored field is (see StoredText). */
    QString text() const;
};

/** The one way the store reads a stored entry: every reader of entries (the record shown, the
 *  search index, imports, exports, merges) opens a sealed entry through it, so that an entry
 *  that does not open is treated alike everywhere. */
namespace StoredEntry {

/** The stored bytes of the entry with that id, opened with the key when they are sealed: Locked
 *  without a key, Damaged when they do not open under it. */
OpenedEntry open(QByteArrayView stored, qint64 id, const EntryCrypto *crypto);

} // namespace StoredEntry
