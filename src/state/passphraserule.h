#pragma once

#include <QString>

/** How the pass phrase is stored and tested. The stored value is a salted Argon2id digest in
 *  libsodium's self-describing text form ("$argon2id$..."); any other stored value is a pass
 *  phrase left in the clear by an earlier release. */
namespace PassPhraseRule {

/** The value to store for a pass phrase: a fresh salt and its digest, at the same (moderate)
 *  cost the diary's key is wrapped at, so that a guess costs as much either way. Empty when the
 *  digest could not be computed (out of memory): never store that. */
QString make(const QString &passPhrase);

/** Whether a stored digest was made at other limits than make() uses now (an earlier, cheaper
 *  one), and should be made anew once the pass phrase is at hand. */
bool needsUpgrade(const QString &stored);

/** Whether the typed text matches the stored value: by the digest when the value is one,
 *  otherwise letter for letter. */
bool test(const QString &typed, const QString &stored);

/** Whether a stored value is in the digest form. */
bool isDigest(const QString &stored);

} // namespace PassPhraseRule
