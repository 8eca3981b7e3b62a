/*
 * Pins the values a fresh program state starts with and the text form of its booleans. Reading
 * accepts the exact words "True" and "False" and otherwise returns the caller's fallback; writing
 * yields the same two words, so what is written can be read back.
 */
#include "state/programstate.h"
#include "state/settingscatalogue.h"

#include <QTest>

class SettingsCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void programStateStartsEmpty();
    void readBoolean_data();
    void readBoolean();
    void booleanText();
};

void SettingsCatalogueTest::programStateStartsEmpty()
{
    const ProgramState state;
    QCOMPARE(state.FirstSession, VbFalse);
    QCOMPARE(state.PasswordProtected, VbFalse);
    QVERIFY(state.PassPhrase.isEmpty());
    QVERIFY(state.UserName.isEmpty());
    QCOMPARE(state.EncryptEntries, VbFalse);
    QCOMPARE(state.Sound, VbFalse);
    QCOMPARE(state.AutoCompress, VbFalse);
    QCOMPARE(state.DaysSinceCompress, quint8(0));
    QVERIFY(state.DataPath.isEmpty());
    QCOMPARE(state.ScreenMode, ModeNone);
    // The sizes are checked while compiling, so a change of either field's type breaks the build
    // and not just a test run.
    static_assert(sizeof(state.FirstSession) == 2, "booleans are 16-bit");
    static_assert(sizeof(state.ScreenMode) == 1, "the screen mode is 8-bit");
    // True is -1, all sixteen bits set, and so differs from 1; compare with VbTrue or VbFalse and
    // not with a converted C++ bool.
    QCOMPARE(VbTrue, VbBoolean(-1));
}

void SettingsCatalogueTest::readBoolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<VbBoolean>("fallback");
    QTest::addColumn<VbBoolean>("expected");
    QTest::newRow("True") << QStringLiteral("True") << VbFalse << VbTrue;
    QTest::newRow("False") << QStringLiteral("False") << VbTrue << VbFalse;
    QTest::newRow("lower case is not a boolean") << QStringLiteral("true") << VbFalse << VbFalse;
    QTest::newRow("empty keeps the fallback") << QString() << VbTrue << VbTrue;
    // Although -1 is the numeric value of VbTrue, its digits are not accepted as text: the result
    // is the fallback, VbFalse.
    QTest::newRow("a number keeps the fallback") << QStringLiteral("-1") << VbFalse << VbFalse;
}

void SettingsCatalogueTest::readBoolean()
{
    QFETCH(QString, text);
    QFETCH(VbBoolean, fallback);
    QFETCH(VbBoolean, expected);
    QCOMPARE(SettingsCatalogue::readBoolean(text, fallback), expected);
}

void SettingsCatalogueTest::booleanText()
{
    QCOMPARE(SettingsCatalogue::booleanText(VbTrue), QStringLiteral("True"));
    QCOMPARE(SettingsCatalogue::booleanText(VbFalse), QStringLiteral("False"));
}

QTEST_GUILESS_MAIN(SettingsCatalogueTest)
#include "settingscatalogue_test.moc"
