#pragma once

#include "store/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EntryCrypto;
struct sqlite3;

/** The search index of an encrypted diary. Its words never reach the disk: it lives in an
 *  in-memory database of its own and goes when the program ends. It is built from the diary
 *  file on any thread, through a read-only connection of its own, and then handed to the
 *  store, which keeps it in step. */
class MemorySearchIndex
{
public:
    /** Reads every entry of the diary at the path, sealed ones opened with the key, which the
     *  diary must still hold as the wrapping given (another program may have encrypted it anew
     *  meanwhile). Stops when cancel becomes true; nothing on failure, with the reason in error. */
    static std::unique_ptr<MemorySearchIndex> build(const QString &path, const EntryCrypto &crypto,
                                                     const QByteArray &wrappedKey, const std::atomic_bool &cancel,
                                                     QString *error);

    ~MemorySearchIndex();
    MemorySearchIndex(const MemorySearchIndex &) = delete;
    MemorySearchIndex &operator=(const MemorySearchIndex &) = delete;

    sqlite3 *connection() const { return m_connection; }

    /** The diary's count of changes that the index reflects. */
    qint64 changeCount() const { return m_count; }
    void setChangeCount(qint64 count) { m_count = count; }

    /** The memory the index takes, in bytes. */
    qint64 bytesUsed() const;

    /** What tells one stored form of an entry from another. */
    using Digest = quint64;
    static Digest digestOf(QByteArrayView stored);
    /** The stored form the build read of the entry with that id, by its digest; nothing when it
     *  did not index it. Known from the build until forgotten. */
    std::optional<Digest> builtFrom(qint64 id) const;
    void forgetBuiltFrom();

private:
    explicit MemorySearchIndex(sqlite3 *connection);

    sqlite3 *m_connection;
    qint64 m_count = 0;
    // By id, in the order of ids, as the build reads them.
    std::vector<std::pair<qint64, Digest>> m_builtFrom;
};
