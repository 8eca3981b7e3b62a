/*
 * Sorts stored bytes into the three states, and leaves decoding to text(), so callers that want
 * the bytes get them untouched.
 */
#include "store/storedentry.h"

#include "store/entrycrypto.h"
#include "store/storedtext.h"

QString OpenedEntry::text() const
{
    return StoredText::decode(bytes);
}

namespace StoredEntry {

OpenedEntry open(QByteArrayView stored, qint64 id, const EntryCrypto *crypto)
{
    // Tested before the key, so an unsealed entry reads even without one.
    if (!EntryCrypto::isSealed(stored))
        return OpenedEntry{EntryState::Readable, stored.toByteArray()};
    if (!crypto)
        return OpenedEntry{EntryState::Locked, QByteArray()};
    std::optional<QByteArray> opened = crypto->openUtf8(stored, id);
    if (!opened)
        return OpenedEntry{EntryState::Damaged, QByteArray()};
    return OpenedEntry{EntryState::Readable, std::move(*opened)};
}

} // namespace StoredEntry
