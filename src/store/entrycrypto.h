#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

/** Authenticated encryption of entry texts under the diary's pass phrase (libsodium).
 *
 *  A diary has one random 32-byte master key. It is stored wrapped: sealed with
 *  XChaCha20-Poly1305 under a key derived from the pass phrase with Argon2id (its own random
 *  salt, moderate limits, the parameters stored beside it). Each entry is sealed under the
 *  master key with a random nonce and the record's id as associated data, and stored as text
 *  with a marker and a version, "QENC1:" followed by base64, so that other tools and later
 *  versions can tell it is encrypted. Keys live in locked memory that is wiped when freed. */
class EntryCrypto
{
public:
    /** The text every sealed entry begins with. */
    static QString marker();
    static bool isSealed(const QString &stored);
    static bool isSealed(QByteArrayView stored);

    /** A new diary key. Nothing when the secure memory could not be had. */
    static std::unique_ptr<EntryCrypto> create();

    /** The diary key unwrapped with the pass phrase; nothing when the pass phrase is wrong or
     *  the wrapped key is damaged. */
    static std::unique_ptr<EntryCrypto> unwrap(const QByteArray &wrapped, const QString &passPhrase);

    /** The same key in memory of its own, e.g. for work on another thread. */
    std::unique_ptr<EntryCrypto> copy() const;

    ~EntryCrypto();
    EntryCrypto(const EntryCrypto &) = delete;
    EntryCrypto &operator=(const EntryCrypto &) = delete;

    /** The diary key wrapped under a pass phrase, with a fresh salt: what the diary stores.
     *  Changing the pass phrase wraps the same key anew. */
    QByteArray wrap(const QString &passPhrase) const;

    /** An entry's text sealed for the record with that id. */
    QString seal(const QString &plainText, qint64 recordId) const;

    /** An entry's text opened; nothing when it was damaged, tampered with or moved to
     *  another record. */
    std::optional<QString> open(const QString &sealed, qint64 recordId) const;

    /** The same on UTF-8 text, for the work that goes through every entry of a diary. */
    QByteArray sealUtf8(QByteArrayView plainText, qint64 recordId) const;
    std::optional<QByteArray> openUtf8(QByteArrayView sealed, qint64 recordId) const;

    /** An entry's version token (16 bytes written as 32 hexadecimal digits) hidden under a key
     *  derived from the diary key, as 48 hexadecimal digits: the same token gives the same
     *  text, and nothing of the token can be learnt without the key. Any other text is given
     *  back as it is. */
    QByteArray hideToken(QByteArrayView token) const;
    /** The token that hideToken hid under this key; any other text as it is. */
    QByteArray showToken(QByteArrayView token) const;

private:
    EntryCrypto();
    /** The subkey that hides version tokens, derived when first needed. */
    const unsigned char *tokenKey() const;
    unsigned char *m_key = nullptr;
    mutable unsigned char *m_tokenKey = nullptr;
};
