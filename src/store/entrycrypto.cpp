/*
 * Encrypts diary texts with libsodium and looks after the key they depend on. An object comes from
 * create, unwrap or copy, which hand it out once its key is filled in; wrap turns that key into
 * the bytes unwrap reads back. seal and open convert to and from QString around sealUtf8 and
 * openUtf8. hideToken and showToken use a subkey that tokenKey derives on first use, in a const
 * method without a lock, so work on another thread needs a copy of its own.
 */
#include "store/entrycrypto.h"

#include "text/base64.h"

#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char WrappedVersion = 1;
constexpr qsizetype KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype SaltBytes = crypto_pwhash_SALTBYTES;
// The wrapped key: version, operations limit (8 bytes), memory limit (8 bytes), salt, nonce,
// then the sealed key with its tag.
constexpr qsizetype WrappedBytes = 1 + 8 + 8 + SaltBytes + NonceBytes + KeyBytes + TagBytes;

// sodium_init gives 0 the first time, 1 when it has run before and -1 on failure. The static asks
// once, and a failure stands until the program ends.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Ties a sealed text to its record. Big-endian bytes are the same on every machine: id 258 gives
// 00 00 00 00 00 00 01 02. With another order or width, entries already sealed would no longer
// open.
QByteArray associatedData(qint64 recordId)
{
    QByteArray data(8, Qt::Uninitialized);
    qToBigEndian(recordId, data.data());
    return data;
}

// The key that wraps the diary key, derived from the pass phrase into locked memory.
struct DerivedKey
{
    DerivedKey() : bytes(static_cast<unsigned char *>(sodium_malloc(KeyBytes))) {}
    // Wipes the key on every way out of the caller, and accepts null. Pass the struct by
    // reference, as its pointer must be freed once.
    ~DerivedKey() { sodium_free(bytes); }
    unsigned char *bytes;
};

// The same pass phrase, salt and limits give the same key, which is how unwrap arrives at the one
// wrap used. False never means a wrong pass phrase; that shows when the tag is checked.
bool derive(DerivedKey &key, const QString &passPhrase, const unsigned char *salt,
            unsigned long long operations, size_t memory)
{
    QByteArray secret = passPhrase.toUtf8();
    const bool derived = key.bytes &&
                         crypto_pwhash(key.bytes, KeyBytes, secret.constData(), static_cast<unsigned long long>(secret.size()),
                                       salt, operations, memory, crypto_pwhash_ALG_ARGON2ID13) == 0;
    // The copy of the pass phrase made here does not outlive its use.
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    return derived;
}

QByteArray markerBytes()
{
    return QByteArrayLiteral("QENC1:");
}

// Version tokens: 16 bytes, and hidden ones: an 8-byte check of the token, then the token
// enciphered with a nonce made of that check. The key is a subkey of the diary key, of its own.
constexpr qsizetype TokenBytes = 16;
constexpr qsizetype CheckBytes = 8;

// A keyed hash cut to its first 8 bytes, as libsodium's shortest digest is 16. It is both the
// nonce for xorWithStream and showToken's proof that the key fits.
QByteArray checkOf(const unsigned char *raw, const unsigned char *key)
{
    unsigned char check[crypto_generichash_BYTES_MIN];
    crypto_generichash(check, sizeof check, raw, TokenBytes, key, KeyBytes);
    return QByteArray(reinterpret_cast<const char *>(check), CheckBytes);
}

// The 24-byte nonce is the 8 check bytes and 16 zeros. XOR with the same stream undoes itself, so
// this both hides and shows.
QByteArray xorWithStream(const unsigned char *data, const QByteArray &check, const unsigned char *key)
{
    unsigned char nonce[crypto_stream_xchacha20_NONCEBYTES] = {};
    std::memcpy(nonce, check.constData(), CheckBytes);
    QByteArray out(TokenBytes, Qt::Uninitialized);
    crypto_stream_xchacha20_xor(reinterpret_cast<unsigned char *>(out.data()), data, TokenBytes, nonce, key);
    return out;
}

// Capital digits are refused: toHex writes small ones, so such a token would not come back letter
// for letter.
bool isHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

} // namespace

QString EntryCrypto::marker()
{
    return QString::fromLatin1(markerBytes());
}

bool EntryCrypto::isSealed(const QString &stored)
{
    return stored.startsWith(marker());
}

bool EntryCrypto::isSealed(QByteArrayView stored)
{
    return stored.startsWith(markerBytes());
}

// The memory holds no key yet, or is null: whoever calls this checks for null and fills it.
EntryCrypto::EntryCrypto() : m_key(static_cast<unsigned char *>(sodium_malloc(KeyBytes)))
{
}

EntryCrypto::~EntryCrypto()
{
    // sodium_free wipes the key before it gives the memory back.
    sodium_free(m_key);
    sodium_free(m_tokenKey);
}

std::unique_ptr<EntryCrypto> EntryCrypto::copy() const
{
    std::unique_ptr<EntryCrypto> crypto(new EntryCrypto);
    if (!crypto->m_key || !m_key)
        return nullptr;
    // The token subkey is left out: it follows from this key, so the copy derives the same one
    // when needed.
    std::memcpy(crypto->m_key, m_key, KeyBytes);
    return crypto;
}

std::unique_ptr<EntryCrypto> EntryCrypto::create()
{
    if (!sodiumReady())
        return nullptr;
    std::unique_ptr<EntryCrypto> crypto(new EntryCrypto);
    if (!crypto->m_key)
        return nullptr;
    crypto_aead_xchacha20poly1305_ietf_keygen(crypto->m_key);
    return crypto;
}

// Empty when the key cannot be derived, so check the result before storing it. By offset: version
// 0, operations 1, memory 9, salt 17, nonce 33, sealed key with its tag 57 to 104.
QByteArray EntryCrypto::wrap(const QString &passPhrase) const
{
    const unsigned long long operations = crypto_pwhash_OPSLIMIT_MODERATE;
    const size_t memory = crypto_pwhash_MEMLIMIT_MODERATE;
    QByteArray wrapped(WrappedBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(wrapped.data());
    out[0] = WrappedVersion;
    qToBigEndian<quint64>(operations, out + 1);
    qToBigEndian<quint64>(memory, out + 9);
    unsigned char *salt = out + 17;
    unsigned char *nonce = salt + SaltBytes;
    randombytes_buf(salt, SaltBytes);
    randombytes_buf(nonce, NonceBytes);
    DerivedKey key;
    if (!derive(key, passPhrase, salt, operations, memory))
        return QByteArray();
    // The first 17 bytes, version and limits, go in as associated data, so changing them fails the
    // tag. A changed salt or nonce makes the decryption fail by itself.
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceBytes, nullptr, m_key, KeyBytes, out, 17, nullptr,
                                               nonce, key.bytes);
    return wrapped;
}

std::unique_ptr<EntryCrypto> EntryCrypto::unwrap(const QByteArray &wrapped, const QString &passPhrase)
{
    // The size must be exactly 1 + 8 + 8 + 16 + 24 + 32 + 16 = 105 bytes, since the reads below
    // use fixed offsets.
    if (!sodiumReady() || wrapped.size() != WrappedBytes || wrapped[0] != WrappedVersion)
        return nullptr;
    const auto *in = reinterpret_cast<const unsigned char *>(wrapped.constData());
    const quint64 operations = qFromBigEndian<quint64>(in + 1);
    const quint64 memory = qFromBigEndian<quint64>(in + 9);
    // Limits from the file are bounded, so that a damaged file cannot ask for all memory.
    if (operations < crypto_pwhash_OPSLIMIT_MIN || operations > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        memory < crypto_pwhash_MEMLIMIT_MIN || memory > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return nullptr;
    const unsigned char *salt = in + 17;
    const unsigned char *nonce = salt + SaltBytes;
    DerivedKey key;
    if (!derive(key, passPhrase, salt, operations, static_cast<size_t>(memory)))
        return nullptr;
    std::unique_ptr<EntryCrypto> crypto(new EntryCrypto);
    if (!crypto->m_key)
        return nullptr;
    unsigned long long length = 0;
    // Decrypts straight into locked memory, so the diary key never passes through an ordinary
    // buffer.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(crypto->m_key, &length, nullptr, nonce + NonceBytes,
                                                   KeyBytes + TagBytes, in, 17, nonce, key.bytes) != 0 ||
        length != KeyBytes)
        return nullptr;
    return crypto;
}

QString EntryCrypto::seal(const QString &plainText, qint64 recordId) const
{
    return QString::fromLatin1(sealUtf8(plainText.toUtf8(), recordId));
}

std::optional<QString> EntryCrypto::open(const QString &sealed, qint64 recordId) const
{
    if (!isSealed(sealed))
        return std::nullopt;
    const std::optional<QByteArray> plain = openUtf8(sealed.toLatin1(), recordId);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

// The nonce is fresh on each call, so the same text sealed twice differs and sealed texts cannot
// be compared to find a change. 5 bytes become 24 + 5 + 16 = 45, which is 60 in base64 and 66 with
// the marker.
QByteArray EntryCrypto::sealUtf8(QByteArrayView plainText, qint64 recordId) const
{
    const QByteArray data = associatedData(recordId);
    QByteArray sealed(NonceBytes + plainText.size() + TagBytes, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, NonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceBytes, nullptr,
                                               reinterpret_cast<const unsigned char *>(plainText.data()),
                                               static_cast<unsigned long long>(plainText.size()),
                                               reinterpret_cast<const unsigned char *>(data.constData()),
                                               static_cast<unsigned long long>(data.size()), nullptr, nonce, m_key);
    return markerBytes() + sealed.toBase64();
}

std::optional<QByteArray> EntryCrypto::openUtf8(QByteArrayView sealed, qint64 recordId) const
{
    if (!isSealed(sealed))
        return std::nullopt;
    const std::optional<QByteArray> decoded = Base64::decodeStrict(sealed.sliced(markerBytes().size()));
    // With fewer than 24 + 16 = 40 bytes the size of the plain text below would be negative.
    // Exactly 40 is an empty text, a result and not nullopt.
    if (!decoded || decoded->size() < NonceBytes + TagBytes)
        return std::nullopt;
    const QByteArray &bytes = *decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(bytes.constData());
    const QByteArray data = associatedData(recordId);
    QByteArray plain(bytes.size() - NonceBytes - TagBytes, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plain.data()), &length, nullptr,
                                                   nonce + NonceBytes,
                                                   static_cast<unsigned long long>(bytes.size() - NonceBytes),
                                                   reinterpret_cast<const unsigned char *>(data.constData()),
                                                   static_cast<unsigned long long>(data.size()), nonce, m_key) != 0)
        return std::nullopt;
    plain.resize(static_cast<qsizetype>(length));
    return plain;
}

const unsigned char *EntryCrypto::tokenKey() const
{
    if (!m_tokenKey && m_key) {
        auto *key = static_cast<unsigned char *>(sodium_malloc(KeyBytes));
        // libsodium wants a context of 8 characters. If it or the number 1 changed, another subkey
        // would come out and showToken would no longer recognise tokens hidden before.
        if (key && crypto_kdf_derive_from_key(key, KeyBytes, 1, "qversion", m_key) == 0)
            m_tokenKey = key;
        else
            sodium_free(key);
    }
    return m_tokenKey;
}

// 32 digits are 16 bytes, 24 with the check, so 48 digits. A hidden token has the wrong length for
// a second round and passes unchanged, so hiding twice does no harm.
QByteArray EntryCrypto::hideToken(QByteArrayView token) const
{
    if (token.size() != 2 * TokenBytes || !isHex(token))
        return token.toByteArray();
    const unsigned char *key = tokenKey();
    if (!key)
        return token.toByteArray();
    const QByteArray raw = QByteArray::fromHex(token.toByteArray());
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    const QByteArray check = checkOf(bytes, key);
    return (check + xorWithStream(bytes, check, key)).toHex();
}

// The check was made from the plain token, so the token is recovered first and its check computed
// anew to compare. A plain token of 32 digits passes unchanged.
QByteArray EntryCrypto::showToken(QByteArrayView token) const
{
    if (token.size() != 2 * (CheckBytes + TokenBytes) || !isHex(token))
        return token.toByteArray();
    const unsigned char *key = tokenKey();
    if (!key)
        return token.toByteArray();
    const QByteArray hidden = QByteArray::fromHex(token.toByteArray());
    const QByteArray check = hidden.first(CheckBytes);
    const QByteArray raw =
        xorWithStream(reinterpret_cast<const unsigned char *>(hidden.constData()) + CheckBytes, check, key);
    // Hidden under another key, or no hidden token at all: as it is.
    if (checkOf(reinterpret_cast<const unsigned char *>(raw.constData()), key) != check)
        return token.toByteArray();
    return raw.toHex();
}
