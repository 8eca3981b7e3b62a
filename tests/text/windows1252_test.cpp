/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions: a sweep over
 * all 256 byte values, a table of single characters, and texts for which encoding must give no
 * result. encode returns an optional, so a failed conversion shows as an optional without a value
 * and not as an empty byte array.
 */
#include "text/windows1252.h"

#include <QTest>

class Windows1252Test : public QObject
{
    Q_OBJECT

private slots:
    void everyCodeRoundTrips();
    void knownCharacters_data();
    void knownCharacters();
    void characterOutsideFails();
};

void Windows1252Test::everyCodeRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int code = 0; code < 256; ++code)
        all[code] = static_cast<char>(code);
    const QString text = Windows1252::decode(all);
    QCOMPARE(text.size(), 256);
    // Getting all 256 bytes back also proves that no two codes decode to the same text.
    QCOMPARE(Windows1252::encode(text), std::optional<QByteArray>(all));
}

void Windows1252Test::knownCharacters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("character");
    QTest::newRow("A") << 0x41 << QStringLiteral("A");
    QTest::newRow("euro") << 0x80 << QStringLiteral("€");
    QTest::newRow("left double quote") << 0x93 << QStringLiteral("“");
    QTest::newRow("em dash") << 0x97 << QStringLiteral("—");
    QTest::newRow("y diaeresis upper") << 0x9F << QStringLiteral("Ÿ");
    QTest::newRow("e acute") << 0xE9 << QStringLiteral("é");
    QTest::newRow("undefined 0x81 stays a control") << 0x81 << QString(QChar(0x81));
}

void Windows1252Test::knownCharacters()
{
    QFETCH(int, code);
    QFETCH(QString, character);
    QCOMPARE(Windows1252::decode(QByteArray(1, static_cast<char>(code))), character);
    QCOMPARE(Windows1252::encode(character), std::optional<QByteArray>(QByteArray(1, static_cast<char>(code))));
}

void Windows1252Test::characterOutsideFails()
{
    // One character without a code fails the whole text, although "abc " alone could be encoded.
    QVERIFY(!Windows1252::encode(QStringLiteral("abc Ж")));
    QVERIFY(!Windows1252::encode(QStringLiteral("😀")));
    // U+0080 has no code because byte 0x80 is the euro sign, whereas the unassigned byte 0x81 maps
    // to U+0081.
    QVERIFY(!Windows1252::encode(QString(QChar(0x0080))));
}

QTEST_GUILESS_MAIN(Windows1252Test)
#include "windows1252_test.moc"
