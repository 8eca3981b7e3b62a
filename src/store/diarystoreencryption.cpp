// The encryption of a diary's entries: unlocking, and converting every entry there and back.
#include "store/diarystoreprivate.h"
#include "store/entryconversion.h"
#include "store/sqlitestatement.h"

#include <QSqlQuery>

// The conversions run this after their steps, before the commit, and once more after it. It holds
// the store by pointer, so it must not be kept beyond the store's life.
std::function<Result()> DiaryStore::sameFileCheck() const
{
    return [this] {
        if (fileAtPath() == FileAtPath::Same)
            return Result::success();
        return Result::failure(QStringLiteral("Another copy of the diary file (from a file-sync service) was put in "
                                              "its place while this change was made, so nothing was changed. Try "
                                              "again."));
    };
}

QString DiaryStore::lockedMessage()
{
    return QStringLiteral("The diary is locked, so no entry can be changed: its entries are encrypted "
                          "under a password that was not given. Start Quillo 96 again and give the "
                          "diary's password to open it.");
}

bool DiaryStore::isEncrypted() const
{
    return d->encrypted;
}

bool DiaryStore::isLocked() const
{
    // A plain diary has no key either, so the missing key alone does not tell: locked means
    // encrypted and the key not here yet.
    return d->encrypted && !d->crypto;
}

Result DiaryStore::unlock(const QString &passPhrase)
{
    // Success does not prove the pass phrase: a plain or already unlocked diary returns before it
    // is looked at.
    if (!isLocked())
        return Result::success();
    // A pass phrase that does not fit leaves crypto null, so the diary stays locked and another
    // can be tried.
    d->crypto = EntryCrypto::unwrap(d->wrappedKey, passPhrase);
    if (!d->crypto)
        return Result::failure(QStringLiteral("The password does not open the diary \"%1\".").arg(m_path));
    rereadCurrent();
    return Result::success();
}

Result DiaryStore::unlockWith(const QByteArray &wrapped, std::unique_ptr<EntryCrypto> crypto)
{
    if (!isLocked())
        return Result::success();
    // Comparing the wrapped bytes ties the ready key to the diary as last read. A key wrapped anew
    // under another pass phrase differs here too and is refused, even where the key inside is the
    // same.
    if (!crypto || wrapped != d->wrappedKey)
        return Result::failure(QStringLiteral("The diary's key changed since it was opened."));
    d->crypto = std::move(crypto);
    rereadCurrent();
    return Result::success();
}

Result DiaryStore::encryptEntries(const QString &passPhrase, const Progress &progress)
{
    // A conversion writes to the file at the diary's path.
    if (const Result followed = followFile(); !followed)
        return followed;
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return Result::failure(QStringLiteral("No diary is open."));
    if (d->encrypted)
        return Result::failure(QStringLiteral("The entries of this diary are encrypted already."));
    std::unique_ptr<EntryCrypto> crypto = EntryCrypto::create();
    const QByteArray wrapped = crypto ? crypto->wrap(passPhrase) : QByteArray();
    // One test covers both failures, as wrapped is also empty when no key was made. The conversion
    // has not started yet, so no entry is touched.
    if (wrapped.isEmpty())
        return Result::failure(QStringLiteral("There is not enough memory to encrypt the entries."));
    const Result converted = EntryConversion::encryptAll(connection, *crypto, wrapped, progress, sameFileCheck());
    // The conversion can fail because another program stored a key, or even after its commit when
    // the file was replaced, so the state held here is compared with the stored key again rather
    // than assumed unchanged.
    if (!converted) {
        refreshEncryption();
        return converted;
    }
    ++d->writes;
    // The state follows only once the conversion succeeded, and as a whole: encrypted without
    // crypto would mean a locked diary.
    d->encrypted = true;
    d->wrappedKey = wrapped;
    d->crypto = std::move(crypto);
    rereadCurrent();
    return Result::success();
}

Result DiaryStore::decryptEntries(const Progress &progress)
{
    // A conversion writes to the file at the diary's path.
    if (const Result followed = followFile(); !followed)
        return followed;
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return Result::failure(QStringLiteral("No diary is open."));
    if (!d->encrypted)
        return Result::success();
    if (!d->crypto)
        return Result::failure(lockedMessage());
    const Result converted = EntryConversion::decryptAll(connection, *d->crypto, d->wrappedKey, progress, sameFileCheck());
    if (!converted) {
        refreshEncryption();
        return converted;
    }
    ++d->writes;
    d->encrypted = false;
    d->wrappedKey.clear();
    d->crypto.reset();
    // The decrypted diary keeps its index in its file now, made in the same transaction.
    d->memoryIndex.reset();
    d->memoryIndexBuilding = false;
    rereadCurrent();
    return Result::success();
}

Result DiaryStore::changePassPhrase(const QString &passPhrase)
{
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return Result::failure(QStringLiteral("No diary is open."));
    if (!d->crypto)
        return Result::failure(lockedMessage());
    // The same key is wrapped again, so the entries stay as they are and only the stored key is
    // replaced, however many entries there are.
    const QByteArray wrapped = d->crypto->wrap(passPhrase);
    if (wrapped.isEmpty())
        return Result::failure(QStringLiteral("There is not enough memory to change the diary's password."));
    return restoreWrappedKey(wrapped);
}

QByteArray DiaryStore::wrappedKey() const
{
    return d->encrypted ? d->wrappedKey : QByteArray();
}

Result DiaryStore::restoreWrappedKey(const QByteArray &wrapped)
{
    // A conversion writes to the file at the diary's path.
    if (const Result followed = followFile(); !followed)
        return followed;
    sqlite3 *connection = isOpen() ? d->handle() : nullptr;
    if (!connection)
        return Result::failure(QStringLiteral("No diary is open."));
    if (!d->crypto)
        return Result::failure(lockedMessage());
    if (wrapped.isEmpty())
        return Result::failure(QStringLiteral("There is no earlier password to set back."));
    // The key last read goes along as the expected one: if the file holds another by now, nothing
    // is replaced.
    const Result replaced = EntryConversion::replaceWrappedKey(connection, d->wrappedKey, wrapped, sameFileCheck());
    if (!replaced) {
        refreshEncryption();
        return replaced;
    }
    ++d->writes;
    // The key in crypto stays in use, so wrapped must be a wrapping of that same key.
    d->wrappedKey = wrapped;
    return Result::success();
}

Result DiaryStore::readEncryption()
{
    QSqlQuery query(d->database());
    query.prepare(QStringLiteral("SELECT \"Value\" FROM \"Diary Info\" WHERE \"Name\" = ?"));
    query.addBindValue(QString::fromLatin1(EntryConversion::keyName()));
    if (!query.exec())
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read: %2")
                                   .arg(m_path, describe(query.lastError())));
    // The presence of the row alone makes the diary encrypted.
    d->encrypted = query.next();
    d->wrappedKey = d->encrypted ? QByteArray::fromBase64(query.value(0).toString().toLatin1()) : QByteArray();
    // The key is dropped in either case, so an encrypted diary is locked after this until unlock
    // or unlockWith brings it back.
    d->crypto.reset();
    return Result::success();
}

void DiaryStore::refreshEncryption()
{
    sqlite3 *connection = d->handle();
    const std::optional<QByteArray> stored = connection ? EntryConversion::storedKey(connection) : std::nullopt;
    // No value means the stored key could not be read, and the state is kept. An equal key, or
    // none in the file and none here, means nothing changed.
    if (!stored || *stored == d->wrappedKey)
        return;
    if (stored->isEmpty()) {
        // Decrypted elsewhere: the diary's own index in the file serves now, and the words held
        // in memory go.
        d->encrypted = false;
        d->wrappedKey.clear();
        d->crypto.reset();
        d->memoryIndex.reset();
        return;
    }
    // A key wrapped anew under another pass phrase is still the key held here when it opens
    // an entry of the diary; any other key leaves the diary locked.
    bool keyStillOpens = false;
    if (d->crypto) {
        // One sealed entry is enough for the trial. Where none is found, keyStillOpens stays false
        // and the diary becomes locked.
        SqliteStatement select(connection, "SELECT \"Id\", \"Entry\" FROM \"Date Sort\" "
                                           "WHERE substr(\"Entry\", 1, 6) = 'QENC1:' LIMIT 1");
        // An entry is sealed together with its id, so the id has to go along to open it.
        if (select.prepared() && sqlite3_step(select.get()) == SQLITE_ROW)
            keyStillOpens = d->crypto->openUtf8(select.bytes(1), sqlite3_column_int64(select.get(), 0)).has_value();
    }
    d->encrypted = true;
    d->wrappedKey = *stored;
    if (!keyStillOpens) {
        d->crypto.reset();
        d->memoryIndex.reset();
    }
}
