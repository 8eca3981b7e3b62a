#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/** The Windows-1252 code page, the program's single-byte (ANSI) character set. Every one of
 *  the 256 codes maps to one character; the five codes the code page leaves undefined map to
 *  the control characters of the same value, so that any byte string survives a round trip. */
namespace Windows1252 {

/** The character a code stands for. */
char16_t toUnicode(unsigned char code);

/** The code of a character, or nothing when the code page cannot hold it. */
std::optional<unsigned char> fromUnicode(char16_t character);

/** Decodes a byte string. */
QString decode(const QByteArray &bytes);

/** Encodes a text; nothing when any of its characters has no code in the code page, so that no
 *  character is ever replaced silently. */
std::optional<QByteArray> encode(const QString &text);

} // namespace Windows1252
