#pragma once

#include "store/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class EntryCrypto;
struct sqlite3;

/** Turns every entry of a diary into its encrypted form or back, in one transaction: the diary
 *  is never left with some entries converted and others not. The wrapped diary key is kept in
 *  "Diary Info" under the name "Entry Key"; a diary holds it exactly while its entries are
 *  encrypted. */
namespace EntryConversion {

/** Told how far the work has come; returning false cancels it and nothing is changed. */
using Progress = std::function<bool(qint64 done, qint64 total)>;
/** Whether the connection's file is still the diary at its path, asked before the work is
 *  committed and after: a failure undoes it, or tells that it went to a file that lost its
 *  name there. */
using FileCheck = std::function<Result()>;

/** The name of the row of "Diary Info" that holds the wrapped key. */
const char *keyName();

/** The wrapped key the diary holds; empty when its entries are not encrypted, nothing when it
 *  cannot be read. */
std::optional<QByteArray> storedKey(sqlite3 *connection);

/** Fails when the diary no longer holds the expected wrapped key (empty: none), i.e. another
 *  program encrypted, decrypted or re-keyed it. Every write checks this in its transaction. */
Result checkKey(sqlite3 *connection, const QByteArray &expected);

/** The message for a write refused because another program changed the encryption. */
QString encryptionChangedMessage();

/** Seals every entry under the key and stores the wrapped key beside them. Entries that are
 *  sealed already and empty fields are left as they are. Refused when the diary holds a key
 *  already. */
Result encryptAll(sqlite3 *connection, const EntryCrypto &crypto, const QByteArray &wrappedKey,
                  const Progress &progress, const FileCheck &sameFile = {});

/** Opens every sealed entry and removes the wrapped key, which must still be the given one. An
 *  entry that cannot be opened stops the work, names the entry, and nothing is changed. */
Result decryptAll(sqlite3 *connection, const EntryCrypto &crypto, const QByteArray &wrappedKey,
                  const Progress &progress, const FileCheck &sameFile = {});

/** Replaces the wrapped key, which must still be the current one, e.g. with the same key
 *  wrapped under a new pass phrase. */
Result replaceWrappedKey(sqlite3 *connection, const QByteArray &currentKey, const QByteArray &wrappedKey,
                         const FileCheck &sameFile = {});

} // namespace EntryConversion
