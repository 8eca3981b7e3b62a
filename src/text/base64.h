#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

/** Strict decoding of standard base64 ("A-Z a-z 0-9 + /", padded with "=" to a multiple of
 *  four characters), written for speed: every step through an encrypted diary decodes an
 *  entry, and the general decoder of Qt takes three times as long. */
namespace Base64 {

/** The bytes, or nothing when the text is not exactly such base64: a character outside the
 *  alphabet, a length that is not a multiple of four, or padding anywhere but at the end. */
std::optional<QByteArray> decodeStrict(QByteArrayView text);

} // namespace Base64
