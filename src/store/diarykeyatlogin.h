#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class DiaryStore;
class EntryCrypto;

/** The key of an encrypted diary, opened from the diary's file at the login, before the diary
 *  itself opens. Checking the typed pass phrase by opening the key costs one key derivation
 *  instead of two (the stored digest's and the key's), and the diary takes the opened key as it
 *  opens, so a login into an encrypted diary takes as long as one guess. */
class DiaryKeyAtLogin
{
public:
    DiaryKeyAtLogin();
    ~DiaryKeyAtLogin();
    DiaryKeyAtLogin(const DiaryKeyAtLogin &) = delete;
    DiaryKeyAtLogin &operator=(const DiaryKeyAtLogin &) = delete;

    /** The diary file whose key is tried. */
    void setPath(const QString &path);

    /** Whether the pass phrase opens the diary's key, which is then kept; nothing when the file
     *  holds no key to try (its entries are not encrypted, or it cannot be read). */
    std::optional<bool> tryPassPhrase(const QString &passPhrase);

    /** Drops a kept key, e.g. after a login that failed on its name. */
    void forget();

    /** Unlocks the opened diary with the kept key, which is given up. Whether it is unlocked:
     *  false when no key is kept or the diary's key is another one now. */
    bool unlock(DiaryStore &diary);

    /** The wrapped key stored in a diary file: empty when its entries are not encrypted,
     *  nothing when it cannot be read. */
    static std::optional<QByteArray> storedKeyOf(const QString &path);

private:
    QString m_path;
    QByteArray m_wrapped;
    std::unique_ptr<EntryCrypto> m_crypto;
};
