/*
 * Decodes base64 four characters at a time through a table built at compile time. Whole quartets
 * go through one loop, and a padded last quartet is handled after it. Invalid characters do not
 * stop the work: they are gathered on the way, and a single test at the end decides whether the
 * bytes are returned.
 */
#include "text/base64.h"

#include <array>
#include <cstdint>

namespace Base64 {
namespace {

// Valid values end at 63, so the top bit is free to mark invalid ones. '=' is marked as well,
// which refuses padding inside the text.
constexpr std::uint8_t Invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto &value : table)
        value = Invalid;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::uint8_t index = 0; index < 64; ++index)
        table[static_cast<unsigned char>(alphabet[index])] = index;
    return table;
}

constexpr std::array<std::uint8_t, 256> Table = makeTable();

} // namespace

std::optional<QByteArray> decodeStrict(QByteArrayView text)
{
    const qsizetype length = text.size();
    if (length % 4 != 0)
        return std::nullopt;
    if (length == 0)
        return QByteArray();
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    // One "=" or two end the text; the quartet they are in gives fewer bytes.
    const int padding = in[length - 1] != '=' ? 0 : in[length - 2] != '=' ? 1 : 2;
    // Eight characters with one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    QByteArray bytes(length / 4 * 3 - padding, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    const qsizetype whole = padding ? length - 4 : length;
    std::uint8_t invalid = 0;
    for (qsizetype at = 0; at < whole; at += 4) {
        const std::uint8_t a = Table[in[at]], b = Table[in[at + 1]], c = Table[in[at + 2]], d = Table[in[at + 3]];
        // An invalid character has its top bit set; they are gathered and tested once.
        invalid |= a | b | c | d;
        const std::uint32_t group = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    if (padding) {
        const unsigned char *last = in + length - 4;
        const std::uint8_t a = Table[last[0]], b = Table[last[1]];
        // With two '=' the third character is padding, so 0 stands in for its value.
        const std::uint8_t c = padding == 2 ? 0 : Table[last[2]];
        invalid |= a | b | c;
        // "TWE=" gives 19, 22 and 4, which make 0x4D6100: the bytes 'M' and 'a', with the low byte
        // left out.
        const std::uint32_t group = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
        *out++ = static_cast<unsigned char>(group >> 16);
        if (padding == 1)
            *out++ = static_cast<unsigned char>(group >> 8);
    }
    if (invalid & 0x80)
        return std::nullopt;
    return bytes;
}

} // namespace Base64
