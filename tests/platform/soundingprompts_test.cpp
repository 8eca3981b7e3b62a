/*
 * Checks a wrapper around message and input prompts that beeps for some message box styles. Each
 * data row sends one message box through the wrapper, counts beeps with an injected callback, and
 * confirms that the inner scripted prompts got the message and that their answers come back
 * unchanged.
 */
#include "platform/soundingprompts.h"

#include "support/scriptedprompts.h"

#include <QTest>

class SoundingPromptsTest : public QObject
{
    Q_OBJECT

private slots:
    void beeps_data();
    void beeps();
};

void SoundingPromptsTest::beeps_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("beeps");
    QTest::newRow("failure, sound on") << true << 48 << 1;
    QTest::newRow("wrong login, sound on") << true << 0 << 1;
    QTest::newRow("failure, sound off") << false << 48 << 0;
    QTest::newRow("information stays silent") << true << 64 << 0;
}

void SoundingPromptsTest::beeps()
{
    QFETCH(bool, soundOn);
    QFETCH(int, style);
    QFETCH(int, beeps);
    ScriptedPrompts inner;
    int count = 0;
    SoundingPrompts prompts(inner, [soundOn] { return soundOn; }, [&count] { ++count; });
    prompts.messageBox(nullptr, QStringLiteral("text"), style);
    QCOMPARE(count, beeps);
    QCOMPARE(inner.messages.size(), 1);
    QCOMPARE(inner.messages[0].style, style);
    inner.answers << QStringLiteral("typed");
    QCOMPARE(prompts.inputBox(nullptr, QStringLiteral("p"), QStringLiteral("t"), QString()), QStringLiteral("typed"));
    inner.passwordAnswers << QStringLiteral("secret");
    QCOMPARE(prompts.passwordBox(nullptr, QStringLiteral("p"), QStringLiteral("t")), std::optional<QString>(QStringLiteral("secret")));
    // The one scripted password went to the call before. With none left, the missing answer must
    // come through as nullopt, which differs from an empty password.
    QCOMPARE(prompts.passwordBox(nullptr, QStringLiteral("p"), QStringLiteral("t")), std::nullopt);
    // Input and password boxes must add no beep, so the count is still what the message box left.
    QCOMPARE(count, beeps);
}

QTEST_GUILESS_MAIN(SoundingPromptsTest)
#include "soundingprompts_test.moc"
