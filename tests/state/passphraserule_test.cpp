/*
 * Exercises how a pass phrase is turned into a digest, how typed text is tested against it, and
 * how values stored as clear text are treated. Digests carry a random salt, so the cases compare
 * through the rule's own test function and not by text. Stored values that are no digest are
 * compared literally, and digests made with cheaper limits still pass but ask for an upgrade.
 */
#include "state/passphraserule.h"

#include <QTest>

#include <sodium.h>

class PassPhraseRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void digestIsSaltedAndMarked();
    void digestTest_data();
    void digestTest();
    void clearLegacyValue_data();
    void clearLegacyValue();
    void digestsOfTheCheaperLimitsAreUpgraded();
};

void PassPhraseRuleTest::digestIsSaltedAndMarked()
{
    const QString first = PassPhraseRule::make(QStringLiteral("open sesame"));
    const QString second = PassPhraseRule::make(QStringLiteral("open sesame"));
    QVERIFY(first.startsWith(QLatin1String("$argon2id$")));
    QVERIFY(PassPhraseRule::isDigest(first));
    // Because of the salt, making a digest of the typed text and comparing it with the stored one
    // for equality can't work.
    QVERIFY2(first != second, "each digest must carry a fresh salt");
    QVERIFY(!first.contains(QLatin1String("open sesame")));
}

void PassPhraseRuleTest::digestTest_data()
{
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    QTest::newRow("nominal: same text") << QStringLiteral("Secret 1") << QStringLiteral("Secret 1")
                                        << true;
    QTest::newRow("case counts") << QStringLiteral("Secret 1") << QStringLiteral("secret 1")
                                 << false;
    QTest::newRow("trailing blank counts") << QStringLiteral("Secret 1")
                                           << QStringLiteral("Secret 1 ") << false;
    QTest::newRow("empty pass phrase") << QString() << QString() << true;
    QTest::newRow("empty typed against a pass phrase") << QStringLiteral("x") << QString()
                                                       << false;
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße ✓") << QStringLiteral("Grüße ✓") << true;
}

void PassPhraseRuleTest::digestTest()
{
    QFETCH(QString, passPhrase);
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    QCOMPARE(PassPhraseRule::test(typed, PassPhraseRule::make(passPhrase)), passes);
}

void PassPhraseRuleTest::clearLegacyValue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    QTest::newRow("same text") << QStringLiteral("hunter2") << QStringLiteral("hunter2") << true;
    QTest::newRow("other case") << QStringLiteral("hunter2") << QStringLiteral("HUNTER2") << false;
    QTest::newRow("missing value: empty typed passes") << QString() << QString() << true;
    QTest::newRow("missing value: anything else fails") << QString() << QStringLiteral(" ")
                                                        << false;
    // The prefix here is "$argon2i$", while a made digest starts with "$argon2id$". The value
    // therefore counts as clear text, and typing exactly the same characters passes.
    QTest::newRow("looks like a digest but typed literally")
        << QStringLiteral("$argon2i$abc") << QStringLiteral("$argon2i$abc") << true;
}

void PassPhraseRuleTest::clearLegacyValue()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    // Makes sure the row takes the clear text path; a value recognised as a digest would be
    // verified by hash instead.
    QVERIFY(!PassPhraseRule::isDigest(stored));
    QCOMPARE(PassPhraseRule::test(typed, stored), passes);
}

void PassPhraseRuleTest::digestsOfTheCheaperLimitsAreUpgraded()
{
    // A digest of an earlier release, at the interactive limits, still lets its pass phrase in
    // and asks to be made anew; one made now is at the moderate limits the diary's key wrap uses.
    QVERIFY(sodium_init() >= 0);
    // The string libsodium writes here is NUL-terminated ASCII and holds its own salt and limits,
    // so it can be tested later without any other stored parameter.
    char interactive[crypto_pwhash_STRBYTES];
    QVERIFY(crypto_pwhash_str(interactive, "pw", 2, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0);
    const QString old = QString::fromLatin1(interactive);
    QVERIFY(PassPhraseRule::test(QStringLiteral("pw"), old));
    QVERIFY(PassPhraseRule::needsUpgrade(old));
    const QString made = PassPhraseRule::make(QStringLiteral("pw"));
    // Argon2 counts memory in KiB: m=262144 is 256 MiB, used with three passes.
    QVERIFY2(made.contains(QStringLiteral("$m=262144,t=3,")), qPrintable(made));
    QVERIFY(!PassPhraseRule::needsUpgrade(made));
    QVERIFY(PassPhraseRule::test(QStringLiteral("pw"), made));
    // Clear text and a null value report no upgrade either, so a false result alone does not mean
    // that the value is a current digest.
    QVERIFY(!PassPhraseRule::needsUpgrade(QStringLiteral("left in the clear")));
    QVERIFY(!PassPhraseRule::needsUpgrade(QString()));
}

QTEST_GUILESS_MAIN(PassPhraseRuleTest)
#include "passphraserule_test.moc"
