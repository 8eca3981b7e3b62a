/*
 * Combines text with a repeating key and, where asked, writes the result as three decimal digits a
 * byte. Encoding combines first and codes the digits last; decoding takes the digits back first.
 * Both directions share combine(), because the same exclusive or applied twice restores the text.
 */
#include "text/entrycipher.h"

namespace EntryCipher {
namespace {

// The repeating-key loop shared by both directions: the i-th character meets key character
// ((i - 1) mod L) + 1.
QByteArray combine(const QByteArray &text, const QByteArray &key)
{
    // Also keeps the modulo below from dividing by zero.
    if (key.isEmpty())
        return text;
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype index = 0; index < text.size(); ++index)
        result[index] = static_cast<char>(text[index] ^ key[index % key.size()]);
    return result;
}

} // namespace

QByteArray EncodeText(QByteArray plainText, QByteArray key, qint16 raw)
{
    const QByteArray combined = combine(plainText, key);
    if (raw != 0)
        return combined;
    // Text to digits cannot fail.
    return *DigitCode(combined, true);
}

std::optional<QByteArray> DecodeText(QByteArray cipherText, QByteArray key, qint16 raw)
{
    // Only 0 and -1 name the same form in both directions: 1 encodes to the raw form but is
    // decoded as digits.
    if (raw != -1) {
        const std::optional<QByteArray> decoded = DigitCode(cipherText, false);
        if (!decoded)
            return std::nullopt;
        cipherText = *decoded;
    }
    return combine(cipherText, key);
}

std::optional<QByteArray> DigitCode(QByteArray source, bool toDigits)
{
    if (toDigits) {
        QByteArray digits;
        digits.reserve(source.size() * 3);
        for (const char character : source) {
            // char may be signed, and a code above 127 would turn negative without the cast. 233
            // becomes '2', '3', '3'.
            const int code = static_cast<unsigned char>(character);
            digits.append(static_cast<char>('0' + code / 100));
            digits.append(static_cast<char>('0' + code / 10 % 10));
            digits.append(static_cast<char>('0' + code % 10));
        }
        return digits;
    }
    // An empty source passes and gives an empty text, not a failure.
    if (source.size() % 3 != 0)
        return std::nullopt;
    QByteArray text;
    text.reserve(source.size() / 3);
    for (qsizetype group = 0; group < source.size(); group += 3) {
        int value = 0;
        for (qsizetype index = group; index < group + 3; ++index) {
            const char digit = source[index];
            // Only the digits 0 to 9: no sign, no blank, nothing that would read as a number.
            if (digit < '0' || digit > '9')
                return std::nullopt;
            value = value * 10 + (digit - '0');
        }
        // Three digits reach 999, but a byte ends at 255: "065" gives 65, while "256" fails.
        if (value > 255)
            return std::nullopt;
        text.append(static_cast<char>(value));
    }
    return text;
}

} // namespace EntryCipher
