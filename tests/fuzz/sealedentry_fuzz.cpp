// Fuzz target for reading a stored entry that claims to be sealed: the strict base64 decoder
// agrees with Qt's wherever it accepts a text and gives back what Qt's encoder wrote, an
// arbitrary sealed text never opens under a diary key, and whatever is sealed opens again.
#include "store/entrycrypto.h"
#include "text/base64.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<EntryCrypto> &key()
{
    static std::unique_ptr<EntryCrypto> crypto;
    return crypto;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    key() = EntryCrypto::create();
    return key() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<QByteArray> decoded = Base64::decodeStrict(input)) {
        const auto qt = QByteArray::fromBase64Encoding(input, QByteArray::AbortOnBase64DecodingErrors);
        if (!qt || qt.decoded != *decoded)
            std::abort();
    }
    if (Base64::decodeStrict(input.toBase64()) != input)
        std::abort();
    // Nothing but a key's own sealing authenticates.
    if (key()->openUtf8(QByteArray("QENC1:") + input, 1))
        std::abort();
    const qint64 record = static_cast<qint64>(size) * 7919;
    const QByteArray sealed = key()->sealUtf8(input, record);
    if (key()->openUtf8(sealed, record) != input || key()->openUtf8(sealed, record + 1))
        std::abort();
    return 0;
}
