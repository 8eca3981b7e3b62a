/*
 * Exercises EntryCrypto end to end: text is sealed for a record number, opened again, and refused
 * once anything about it differs. Each test creates its own key, so none depends on another or on
 * their order. A refusal shows as an empty result from open or unwrap, which the checks read as
 * false.
 */
#include "store/entrycrypto.h"

#include <QTest>

class EntryCryptoTest : public QObject
{
    Q_OBJECT

private slots:
    void sealedEntriesOpenOnlyForTheirRecord();
    void tamperedEntriesAreDamaged_data();
    void tamperedEntriesAreDamaged();
    void keyIsWrappedUnderThePassPhrase();
};

void EntryCryptoTest::sealedEntriesOpenOnlyForTheirRecord()
{
    const auto crypto = EntryCrypto::create();
    QVERIFY(crypto);
    const QString text = QStringLiteral("{\\rtf1 Dear diary, today I met Ann. Grüße ✓}");
    const QString sealed = crypto->seal(text, 42);
    QVERIFY(EntryCrypto::isSealed(sealed));
    QVERIFY(sealed.startsWith(QLatin1String("QENC1:")));
    QVERIFY(!sealed.contains(QLatin1String("diary")));
    QVERIFY(!sealed.contains(QLatin1String("Ann")));
    QCOMPARE(crypto->open(sealed, 42), std::optional<QString>(text));
    // Each sealing has its own nonce.
    QVERIFY(crypto->seal(text, 42) != sealed);
    // Moved to another record, it is damaged.
    QVERIFY(!crypto->open(sealed, 43));
    // An entry without words must come back as an optional holding an empty string; an empty
    // optional would mean damage.
    QCOMPARE(crypto->open(crypto->seal(QString(), 1), 1), std::optional<QString>(QString()));
    QVERIFY(!EntryCrypto::isSealed(text));
}

// Positions index the decoded bytes, not the base64 text; a negative one counts from the end.
void EntryCryptoTest::tamperedEntriesAreDamaged_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("in the nonce") << 8;
    QTest::newRow("in the text") << 50;
    QTest::newRow("in the tag") << -3;
}

void EntryCryptoTest::tamperedEntriesAreDamaged()
{
    QFETCH(int, position);
    const auto crypto = EntryCrypto::create();
    const QString sealed = crypto->seal(QStringLiteral("a text long enough to reach past the nonce"), 7);
    // Skips the six characters of "QENC1:" and decodes the rest, so the flip below hits one raw
    // byte.
    QByteArray bytes = QByteArray::fromBase64(sealed.mid(6).toLatin1());
    // With 80 bytes, -3 becomes 77.
    const int at = position < 0 ? int(bytes.size()) + position : position;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    // The prefix is put back so that only the flipped bit can cause the refusal.
    QVERIFY(!crypto->open(QStringLiteral("QENC1:") + QString::fromLatin1(bytes.toBase64()), 7));
    QVERIFY(!crypto->open(QStringLiteral("QENC1:not base64!"), 7));
    QVERIFY(!crypto->open(QStringLiteral("QENC1:"), 7));
}

void EntryCryptoTest::keyIsWrappedUnderThePassPhrase()
{
    const auto crypto = EntryCrypto::create();
    const QString sealed = crypto->seal(QStringLiteral("secret words"), 3);
    const QByteArray wrapped = crypto->wrap(QStringLiteral("Blue Sky"));
    QVERIFY(!wrapped.isEmpty());
    // Only the case of the letters differs, and that must be enough to fail.
    QVERIFY(!EntryCrypto::unwrap(wrapped, QStringLiteral("blue sky")));
    const auto unwrapped = EntryCrypto::unwrap(wrapped, QStringLiteral("Blue Sky"));
    QVERIFY(unwrapped);
    // Opening text sealed before the wrapping shows that the same key came back.
    QCOMPARE(unwrapped->open(sealed, 3), std::optional<QString>(QStringLiteral("secret words")));
    QByteArray damaged = wrapped;
    // Changes a copy, as the truncation check below still needs the intact bytes.
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x40);
    QVERIFY(!EntryCrypto::unwrap(damaged, QStringLiteral("Blue Sky")));
    QVERIFY(!EntryCrypto::unwrap(wrapped.left(20), QStringLiteral("Blue Sky")));
}

QTEST_GUILESS_MAIN(EntryCryptoTest)
#include "entrycrypto_test.moc"
