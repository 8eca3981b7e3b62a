/*
 * Pins down both forms of the cipher: the raw form, in which each byte is XORed with a repeating
 * key, and the digit form, which writes each resulting byte as three decimal digits. Fixed
 * examples come first, then a table of edge cases, the differing meaning of the flag in encoding
 * and decoding, refused digit texts, and finally round trips over random data. A result without a
 * value means that the text was refused.
 */
#include "text/entrycipher.h"

#include <QRandomGenerator>
#include <QTest>

using namespace EntryCipher;

namespace {
// Takes the codes as int so that values above 127 can be written plainly; the cast keeps the byte.
// Zero bytes are kept as well, since each is appended on its own.
QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray result;
    for (const int code : codes)
        result.append(static_cast<char>(code));
    return result;
}
} // namespace

class EntryCipherTest : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void encode_data();
    void encode();
    void argumentsAreTakenByValue();
    void rawOneMismatch();
    void invalidDigitCodes_data();
    void invalidDigitCodes();
    void decodeInverts_data();
    void decodeInverts();
};

void EntryCipherTest::workedExample()
{
    // "a" is 97 and is padded to "097". The fixed width lets the digits be split again without
    // separators.
    QCOMPARE(DigitCode("abc", true), std::optional<QByteArray>("097098099"));
    QCOMPARE(DigitCode("097098099", false), std::optional<QByteArray>("abc"));
    // An empty key changes no byte, so these two lines show the flag alone: 0 gives digits, -1 the
    // raw bytes.
    QCOMPARE(EncodeText("abc", QByteArray(), 0), QByteArray("097098099"));
    QCOMPARE(EncodeText("abc", QByteArray(), -1), QByteArray("abc"));
    QCOMPARE(DigitCode(bytes({7, 97, 255}), true), std::optional<QByteArray>("007097255"));
}

void EntryCipherTest::encode_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<qint16>("raw");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty text, raw") << QByteArray() << QByteArray("key") << qint16(-1) << QByteArray();
    QTest::newRow("empty text, digits") << QByteArray() << QByteArray("key") << qint16(0) << QByteArray();
    QTest::newRow("empty key, raw keeps the text") << QByteArray("Hi!") << QByteArray() << qint16(-1)
                                                   << QByteArray("Hi!");
    QTest::newRow("empty key, digits") << QByteArray("Hi!") << QByteArray() << qint16(0)
                                       << QByteArray("072105033");
    // Only as many key bytes are used as the text has: 1 and 2 here, while 3 and 4 have no effect.
    QTest::newRow("key longer than the text") << QByteArray("ab") << QByteArray("\x01\x02\x03\x04")
                                              << qint16(-1) << bytes({97 ^ 1, 98 ^ 2});
    // The key starts again when it runs out. "a" is 97, so 97 ^ 1 = 96 and 97 ^ 2 = 99 take turns.
    QTest::newRow("positions 1,2,1,2,1") << QByteArray("aaaaa") << QByteArray("\x01\x02") << qint16(-1)
                                         << bytes({96, 99, 96, 99, 96});
    // Equal bytes cancel to 0, so a raw result can hold NUL and must be handled by its length, not
    // as a terminated string.
    QTest::newRow("character equal to its key gives code 0") << QByteArray("xy") << QByteArray("xz")
                                                             << qint16(-1) << bytes({0, 'y' ^ 'z'});
    QTest::newRow("code 0 in digits is 000") << QByteArray("x") << QByteArray("x") << qint16(0)
                                             << QByteArray("000");
    // 255 ^ 1 = 254 and 128 ^ 1 = 129. A char treated as signed would give wrong digits here.
    QTest::newRow("high codes") << bytes({255, 128}) << bytes({1}) << qint16(0) << QByteArray("254129");
    QTest::newRow("raw 1 gives the raw form") << QByteArray("a") << QByteArray() << qint16(1) << QByteArray("a");
}

void EntryCipherTest::encode()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, key);
    QFETCH(qint16, raw);
    QFETCH(QByteArray, expected);
    const QByteArray cipher = EncodeText(plain, key, raw);
    QCOMPARE(cipher, expected);
    // Any flag other than 0 keeps the length; the digit form is three times as long, also for an
    // empty text.
    QCOMPARE(cipher.size(), raw != 0 ? plain.size() : plain.size() * 3);
}

void EntryCipherTest::argumentsAreTakenByValue()
{
    // These are deliberately not const, so that a function altering its argument would compile and
    // then fail the comparisons.
    QByteArray plain("text");
    QByteArray key("k");
    const QByteArray digits = EncodeText(plain, key, 0);
    QCOMPARE(plain, QByteArray("text"));
    QCOMPARE(key, QByteArray("k"));
    QByteArray cipher = digits;
    QVERIFY(DecodeText(cipher, key, 0));
    QCOMPARE(cipher, digits);
}

void EntryCipherTest::rawOneMismatch()
{
    // Encoding takes 1 as "raw", decoding takes anything but -1 as "digits".
    const QByteArray cipher = EncodeText("abc", QByteArray(), 1);
    QCOMPARE(cipher, QByteArray("abc"));
    // "abc" has a length that fits the digit form, but its characters are not digits, so a text
    // encoded with 1 cannot be decoded with 1.
    QVERIFY(!DecodeText(cipher, QByteArray(), 1));
    QCOMPARE(DecodeText("097098099", QByteArray(), 1), std::optional<QByteArray>("abc"));
}

void EntryCipherTest::invalidDigitCodes_data()
{
    QTest::addColumn<QByteArray>("digits");
    // One above the largest byte value, 255.
    QTest::newRow("256") << QByteArray("256");
    // The first group is valid, yet one bad group refuses the whole text.
    QTest::newRow("999") << QByteArray("097999");
    QTest::newRow("length 4") << QByteArray("0970");
    QTest::newRow("length 5") << QByteArray("09709");
    QTest::newRow("letter in a group") << QByteArray("0a1");
    // A general number parser such as strtol would accept this row and the two with signs, so the
    // digits need a check of their own.
    QTest::newRow("blank in a group") << QByteArray(" 12");
    QTest::newRow("plus sign") << QByteArray("+12");
    QTest::newRow("minus sign") << QByteArray("-12");
    // The explicit length keeps the NUL as the third byte; otherwise this would be one more row
    // about length.
    QTest::newRow("NUL in a group") << QByteArray("01\0", 3);
}

void EntryCipherTest::invalidDigitCodes()
{
    QFETCH(QByteArray, digits);
    QVERIFY(!DigitCode(digits, false));
    QVERIFY(!DecodeText(digits, QByteArray("key"), 0));
    // The raw form takes any bytes.
    QVERIFY(DecodeText(digits, QByteArray("key"), -1));
}

void EntryCipherTest::decodeInverts_data()
{
    QTest::addColumn<qint16>("raw");
    QTest::newRow("raw form") << qint16(-1);
    QTest::newRow("three-digit form") << qint16(0);
}

void EntryCipherTest::decodeInverts()
{
    QFETCH(qint16, raw);
    QRandomGenerator random(1996);
    for (int round = 0; round < 500; ++round) {
        // The upper bound is excluded: texts have 0 to 63 bytes and keys 0 to 8, so empty ones and
        // keys longer than their text can occur.
        QByteArray plain(random.bounded(0, 64), Qt::Uninitialized);
        for (char &c : plain)
            c = static_cast<char>(random.bounded(256));
        QByteArray key(random.bounded(0, 9), Qt::Uninitialized);
        for (char &c : key)
            c = static_cast<char>(random.bounded(256));
        const QByteArray cipher = EncodeText(plain, key, raw);
        QCOMPARE(DecodeText(cipher, key, raw), std::optional<QByteArray>(plain));
    }
}

QTEST_GUILESS_MAIN(EntryCipherTest)
#include "entrycipher_test.moc"
