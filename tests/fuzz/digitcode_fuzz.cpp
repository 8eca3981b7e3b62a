// Fuzz target for the three-digit code: any input either fails as an invalid argument or
// decodes to a text whose code gives the input back; the cipher round trip always holds.
#include "text/entrycipher.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto text = EntryCipher::DigitCode(input, false)) {
        if (EntryCipher::DigitCode(*text, true) != input)
            std::abort();
    }
    const QByteArray key = input.left(static_cast<qsizetype>(size % 7));
    for (const qint16 raw : {qint16(-1), qint16(0)}) {
        if (EntryCipher::DecodeText(EntryCipher::EncodeText(input, key, raw), key, raw) != input)
            std::abort();
    }
    return 0;
}
