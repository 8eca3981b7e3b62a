#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

/** The entry cipher and the three-digit text code. Texts are byte strings of single-byte codes
 *  0 to 255 (the ANSI code page; Windows1252 converts to and from QString without losing a
 *  character). Every argument is taken by value. A failure is an invalid-argument error: the
 *  result is then empty (std::nullopt), never a partial text. */
namespace EntryCipher {

/** Combines each character's code with the code of the key character it meets by exclusive
 *  or, the key repeating from its start; the empty key leaves the text as it is. The result is
 *  the raw form when raw is nonzero, its three-digit code when raw is 0. */
QByteArray EncodeText(QByteArray plainText, QByteArray key, qint16 raw);

/** Undoes EncodeText: the cipher text is taken in the raw form when raw is exactly -1 and in
 *  the three-digit form for any other value. Fails when the three-digit form is invalid. */
std::optional<QByteArray> DecodeText(QByteArray cipherText, QByteArray key, qint16 raw);

/** With toDigits, the three-digit code of the text: each code in decimal, three places with
 *  leading zeros. Without, the text a three-digit code stands for; fails when the length is
 *  not a multiple of three, when a group is not three decimal digits, or when its value is
 *  above 255. */
std::optional<QByteArray> DigitCode(QByteArray source, bool toDigits);

} // namespace EntryCipher
