/*
 * A pass phrase is tried on the wrapped key read from the file, and the opened key is held with
 * those wrapped bytes until unlock() hands both to the diary.
 */
#include "store/diarykeyatlogin.h"

#include "store/diarystore.h"
#include "store/entryconversion.h"
#include "store/entrycrypto.h"

#include <QFile>

#include <sqlite3.h>

DiaryKeyAtLogin::DiaryKeyAtLogin() = default;
DiaryKeyAtLogin::~DiaryKeyAtLogin() = default;

void DiaryKeyAtLogin::setPath(const QString &path)
{
    // A kept key belongs to the old file; setting the same path again keeps it.
    if (path != m_path)
        forget();
    m_path = path;
}

std::optional<bool> DiaryKeyAtLogin::tryPassPhrase(const QString &passPhrase)
{
    // Dropped first, so a failed try leaves no key from an earlier one.
    forget();
    const std::optional<QByteArray> wrapped = storedKeyOf(m_path);
    if (!wrapped || wrapped->isEmpty())
        return std::nullopt;
    m_crypto = EntryCrypto::unwrap(*wrapped, passPhrase);
    if (!m_crypto)
        return false;
    m_wrapped = *wrapped;
    return true;
}

void DiaryKeyAtLogin::forget()
{
    m_crypto.reset();
    m_wrapped.clear();
}

bool DiaryKeyAtLogin::unlock(DiaryStore &diary)
{
    if (!m_crypto)
        return false;
    const Result unlocked = diary.unlockWith(m_wrapped, std::move(m_crypto));
    // Given up even when unlocking failed: another unlock() returns false until a pass phrase
    // opens the key again.
    forget();
    return unlocked.ok;
}

std::optional<QByteArray> DiaryKeyAtLogin::storedKeyOf(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    sqlite3 *connection = nullptr;
    std::optional<QByteArray> key;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // Waits up to two seconds for another connection's lock instead of failing at once.
        sqlite3_busy_timeout(connection, 2000);
        key = EntryConversion::storedKey(connection);
    }
    // SQLite can hand back a connection even when opening fails, so it is closed on both paths;
    // closing null does nothing.
    sqlite3_close(connection);
    return key;
}
