#pragma once

#include <QString>

/** How the pass phrase is stored and tested. The stored value is a salted Argon2id digest in
 *  libsodium's self-describing text form ("$argon2id$..."); any other stored value is a pass
 *  phrase left in the clear by an earlier release. */
namespace PassPhraseRule {

/** The value to store for a pass phrase: a fresh salt and its digest. Empty when the digest
 *  could not be computed (out of memory). */
QString make(const QString &passPhrase);

/** Whether the typed text matches the stored value: by the digest when the value is one,
 *  otherwise letter for letter. */
bool test(const QString &typed, const QString &stored);

/** Whether a stored value is in the digest form. */
bool isDigest(const QString &stored);

} // namespace PassPhraseRule
