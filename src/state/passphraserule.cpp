/*
 * Turns a pass phrase into a digest that carries its own salt and limits, and tests typed text
 * against it. The prefix alone decides whether a stored value is treated as a digest or as clear
 * text, and both test and needsUpgrade branch on that. Every call into libsodium's hashing comes
 * after sodiumReady.
 */
#include "state/passphraserule.h"

#include <sodium.h>

namespace PassPhraseRule {
namespace {

const char DigestPrefix[] = "$argon2id$";

bool sodiumReady()
{
    // Initialised on first use and the outcome kept for the run; sodium_init gives 1 when already
    // done, so only a negative value is failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString make(const QString &passPhrase)
{
    if (!sodiumReady())
        return QString();
    const QByteArray secret = passPhrase.toUtf8();
    char digest[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(digest, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          crypto_pwhash_OPSLIMIT_MODERATE,
                          crypto_pwhash_MEMLIMIT_MODERATE) != 0)
        return QString();
    return QString::fromLatin1(digest);
}

bool needsUpgrade(const QString &stored)
{
    // Clear text gives false too, so a caller that wants to replace it must ask isDigest.
    if (!isDigest(stored) || !sodiumReady())
        return false;
    const QByteArray digest = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(digest.constData(), crypto_pwhash_OPSLIMIT_MODERATE,
                                          crypto_pwhash_MEMLIMIT_MODERATE) != 0;
}

bool isDigest(const QString &stored)
{
    return stored.startsWith(QLatin1String(DigestPrefix));
}

bool test(const QString &typed, const QString &stored)
{
    if (!isDigest(stored))
        return typed == stored;
    if (!sodiumReady())
        return false;
    const QByteArray digest = stored.toLatin1();
    const QByteArray secret = typed.toUtf8();
    // Salt and limits are read from the digest itself, so one made at other limits still matches.
    return crypto_pwhash_str_verify(digest.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

} // namespace PassPhraseRule
