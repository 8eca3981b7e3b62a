/*
 * Checks the strict decoder from two sides: whatever Qt encodes must come back unchanged, and
 * malformed texts must give no value at all.
 */
#include "text/base64.h"

#include <QRandomGenerator>
#include <QTest>

class Base64Test : public QObject
{
    Q_OBJECT

private slots:
    void decodesWhatIsEncoded();
    void refusesWhatIsNotStrictBase64_data();
    void refusesWhatIsNotStrictBase64();
};

void Base64Test::decodesWhatIsEncoded()
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(64);
    // Every remainder of the length, so every kind of padding, and every byte value.
    for (int length = 0; length < 300; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = static_cast<char>(random.bounded(256));
        // Length 0 is included: an empty text decodes to an empty array, which differs from
        // std::nullopt.
        QCOMPARE(Base64::decodeStrict(bytes.toBase64()), std::optional<QByteArray>(bytes));
    }
    QCOMPARE(Base64::decodeStrict("+/+/"), std::optional<QByteArray>(QByteArray::fromBase64("+/+/")));
}

void Base64Test::refusesWhatIsNotStrictBase64_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("length not a multiple of four") << QByteArray("QUJD" "QQ");
    QTest::newRow("padding inside") << QByteArray("QQ==QUJD");
    // The length is right here, but data follows the padding character.
    QTest::newRow("padding in the middle of a quartet") << QByteArray("QU=D");
    QTest::newRow("three padding characters") << QByteArray("Q===");
    QTest::newRow("character outside the alphabet") << QByteArray("QU!D");
    QTest::newRow("url-safe alphabet") << QByteArray("QU-_");
    QTest::newRow("blank") << QByteArray("QU D");
    QTest::newRow("line break") << QByteArray("QUJD\nQUJD");
    // The explicit length keeps the bytes from the NUL on. Without it the array would end after
    // "QU" and the row would test the length instead.
    QTest::newRow("NUL") << QByteArray("QU\0D", 4);
    // Two letters and two high bytes make four, so the length alone cannot be the reason for
    // refusal.
    QTest::newRow("byte above 127") << QByteArray("QU\xC3\xA9");
    QTest::newRow("bad character in the padded quartet") << QByteArray("QUJD!Q==");
}

void Base64Test::refusesWhatIsNotStrictBase64()
{
    QFETCH(QByteArray, text);
    QCOMPARE(Base64::decodeStrict(text), std::nullopt);
}

QTEST_GUILESS_MAIN(Base64Test)
#include "base64_test.moc"
