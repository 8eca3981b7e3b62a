/*
 * Converts between bytes and UTF-16 text in one code page, with a single 32-entry table serving
 * both directions: decoding indexes it, encoding searches it.
 */
#include "text/windows1252.h"

namespace Windows1252 {
namespace {

// Codes 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t toUnicode(unsigned char code)
{
    // For example 0x80 reads entry 0 and gives U+20AC, while 0xE9 skips the table and gives
    // U+00E9.
    if (code >= 0x80 && code <= 0x9F)
        return HighControls[code - 0x80];
    return code;
}

std::optional<unsigned char> fromUnicode(char16_t character)
{
    // U+0080 to U+009F go on to the search below: U+0081 is found at index 1, but U+0080 is not in
    // the table and has no code.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (int index = 0; index < 32; ++index) {
        if (HighControls[index] == character)
            return static_cast<unsigned char>(0x80 + index);
    }
    return std::nullopt;
}

QString decode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(toUnicode(static_cast<unsigned char>(byte)));
    return text;
}

std::optional<QByteArray> encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        // A character beyond U+FFFF arrives as two surrogates; neither has a code, so the whole
        // text is refused.
        const std::optional<unsigned char> code = fromUnicode(character.unicode());
        if (!code)
            return std::nullopt;
        bytes.append(static_cast<char>(*code));
    }
    return bytes;
}

} // namespace Windows1252
