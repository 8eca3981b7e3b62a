/*
 * Checks the login window against a ProgramState that holds the expected name and pass phrase.
 * LoginFixture fills that state, then builds and shows the window with doubles for message prompts
 * and program exit, and with a plain QWidget as the main window. The tests enter text, trigger the
 * login and read the outcome from these objects: a visible main window means accepted, a recorded
 * message means refused, and the exit counter tells how often the end of the program was
 * requested.
 */
#include "ui/dialogs/login.h"

#include "state/passphraserule.h"
#include "state/programstate.h"
#include "support/testservices.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Compared character by character, so the \r\n line breaks are part of the expected message.
const QString WrongLogin = QStringLiteral(
    "Notice! Your Login Name or Password was incorrect!\r\nPlease try again\r\nError 53");

// The login window is handed the other members, so it is created last, and the destructor body
// deletes it before they are destroyed.
struct LoginFixture
{
    explicit LoginFixture(const QString &userName, const QString &storedPassPhrase)
    {
        state.PasswordProtected = VbTrue;
        state.UserName = userName;
        state.PassPhrase = storedPassPhrase;
        login = new Login(state, doubles.prompts, doubles.exit, mainWindow);
        // Closing may now destroy the window by itself. The QPointer then becomes null and the
        // delete in the destructor does nothing.
        login->setAttribute(Qt::WA_DeleteOnClose);
        login->Form_Load();
        login->show();
    }
    ~LoginFixture() { delete login.data(); }

    TestServices doubles;
    ProgramState state;
    QWidget mainWindow;
    QPointer<Login> login;
};

} // namespace

class LoginTest : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void check_data();
    void check();
    void tenFailuresThenSuccess();
    void enterInEitherBoxLogsIn_data();
    void enterInEitherBoxLogsIn();
    void escapeDoesNothing();
    void exitAndCloseBoxEndTheProgram();
};

void LoginTest::layout()
{
    LoginFixture f(QStringLiteral("a"), QString());
    QCOMPARE(f.login->windowTitle(), QStringLiteral("Quillo 96 Login"));
    QCOMPARE(f.login->size(), QSize(391, 232));
    QCOMPARE(f.login->Command1->text(), QStringLiteral("&Login"));
    QCOMPARE(f.login->Command2->text(), QStringLiteral("Exit"));
    QVERIFY(f.login->Command1->isDefault());
    QCOMPARE(f.login->PassInput->echoMode(), QLineEdit::Password);
    // A star for each character, whatever the style's own mask.
    QTest::keyClicks(f.login->PassInput, QStringLiteral("passe"));
    QCOMPARE(f.login->PassInput->displayText(), QStringLiteral("*****"));
    f.login->PassInput->clear();
    QCOMPARE(f.login->Userinput->geometry(), QRect(161, 106, 179, 19));
    // Tab must lead from the name directly to the pass phrase.
    QCOMPARE(f.login->Userinput->nextInFocusChain(), f.login->PassInput);
    QVERIFY(f.login->Userinput->text().isEmpty());
    QVERIFY(!(f.login->windowFlags() & Qt::WindowMaximizeButtonHint));
}

void LoginTest::check_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("passPhrase");
    // True stores the digest made from passPhrase, false stores the text itself, as in the legacy
    // rows.
    QTest::addColumn<bool>("digest");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPass");
    QTest::addColumn<bool>("passes");

    const QString ann = QStringLiteral("Ann");
    const QString pw = QStringLiteral("Pass Word");
    QTest::newRow("right values") << ann << pw << true << ann << pw << true;
    // The name ignores case and the pass phrase does not: "aNN" passes for "Ann", but "pass word"
    // fails for "Pass Word". Blanks are never trimmed in either, so " Ann" is a different name.
    QTest::newRow("name in another case") << ann << pw << true << QStringLiteral("aNN") << pw
                                          << true;
    QTest::newRow("pass phrase in another case")
        << ann << pw << true << ann << QStringLiteral("pass word") << false;
    QTest::newRow("leading blank in the name")
        << ann << pw << true << QStringLiteral(" Ann") << pw << false;
    QTest::newRow("trailing blank in the pass phrase")
        << ann << pw << true << ann << QStringLiteral("Pass Word ") << false;
    QTest::newRow("stored blanks typed the same") << QStringLiteral(" Ann ") << pw << true
                                                  << QStringLiteral(" ann ") << pw << true;
    QTest::newRow("wrong name") << ann << pw << true << QStringLiteral("Bob") << pw << false;
    // With nothing stored, two empty boxes count as a match and open the program.
    QTest::newRow("both stored values empty")
        << QString() << QString() << false << QString() << QString() << true;
    QTest::newRow("legacy clear pass phrase") << ann << pw << false << ann << pw << true;
    QTest::newRow("legacy clear pass phrase, other case")
        << ann << pw << false << ann << QStringLiteral("PASS WORD") << false;
}

void LoginTest::check()
{
    QFETCH(QString, userName);
    QFETCH(QString, passPhrase);
    QFETCH(bool, digest);
    QFETCH(QString, typedName);
    QFETCH(QString, typedPass);
    QFETCH(bool, passes);
    LoginFixture f(userName, digest ? PassPhraseRule::make(passPhrase) : passPhrase);
    QTest::keyClicks(f.login->Userinput, typedName);
    QTest::keyClicks(f.login->PassInput, typedPass);
    f.login->Command1_Click();
    QCOMPARE(f.mainWindow.isVisible(), passes);
    if (passes) {
        QVERIFY(f.doubles.prompts.messages.isEmpty());
        // After a success the window may be hidden or already deleted, so the pointer is tested
        // before it is used.
        QVERIFY(!f.login || !f.login->isVisible());
    } else {
        QCOMPARE(f.doubles.prompts.messages.size(), 1);
        QCOMPARE(f.doubles.prompts.messages[0].prompt, WrongLogin);
        QCOMPARE(f.doubles.prompts.messages[0].style, 0);
        QCOMPARE(f.doubles.prompts.messages[0].title, QStringLiteral("Quillo 96"));
        QVERIFY(f.login->isVisible());
        // What the user typed stays for the next try.
        QCOMPARE(f.login->Userinput->text(), typedName);
        QCOMPARE(f.login->PassInput->text(), typedPass);
    }
    // Neither a right nor a wrong login may end the program.
    QCOMPARE(f.doubles.exit.calls, 0);
}

void LoginTest::tenFailuresThenSuccess()
{
    LoginFixture f(QStringLiteral("me"), PassPhraseRule::make(QStringLiteral("right")));
    f.login->Userinput->setText(QStringLiteral("me"));
    for (int attempt = 0; attempt < 10; ++attempt) {
        f.login->PassInput->setText(QStringLiteral("wrong %1").arg(attempt));
        f.login->Command1_Click();
    }
    QCOMPARE(f.doubles.prompts.messages.size(), 10);
    for (const auto &message : f.doubles.prompts.messages)
        QCOMPARE(message.prompt, WrongLogin);
    // There is no limit on attempts: after "wrong 0" to "wrong 9" the same window still accepts
    // the right pass phrase, and the message count stays at 10.
    f.login->PassInput->setText(QStringLiteral("right"));
    f.login->Command1_Click();
    QVERIFY(f.mainWindow.isVisible());
    QCOMPARE(f.doubles.prompts.messages.size(), 10);
}

void LoginTest::enterInEitherBoxLogsIn_data()
{
    QTest::addColumn<bool>("inPassBox");
    QTest::newRow("Userinput") << false;
    QTest::newRow("PassInput") << true;
}

void LoginTest::enterInEitherBoxLogsIn()
{
    QFETCH(bool, inPassBox);
    // The pass phrase is stored in the clear here, which the login accepts as a legacy value, so
    // no digest has to be made.
    LoginFixture f(QStringLiteral("me"), QStringLiteral("pw"));
    f.login->Userinput->setText(QStringLiteral("me"));
    f.login->PassInput->setText(QStringLiteral("pw"));
    // Both boxes are already filled, so the two rows differ only in which box receives the Enter
    // key.
    QLineEdit *box = inPassBox ? f.login->PassInput : f.login->Userinput;
    f.login->activateWindow();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(f.mainWindow.isVisible());
}

void LoginTest::escapeDoesNothing()
{
    LoginFixture f(QStringLiteral("me"), QStringLiteral("pw"));
    // Escape must leave the window open without logging in or ending the program, so a protected
    // diary cannot be reached or left this way.
    QTest::keyClick(f.login->Userinput, Qt::Key_Escape);
    QVERIFY(f.login->isVisible());
    QVERIFY(!f.mainWindow.isVisible());
    QCOMPARE(f.doubles.exit.calls, 0);
}

void LoginTest::exitAndCloseBoxEndTheProgram()
{
    LoginFixture f(QStringLiteral("me"), QStringLiteral("pw"));
    QTest::mouseClick(f.login->Command2, Qt::LeftButton);
    QCOMPARE(f.doubles.exit.calls, 1);
    // The exit double only counts, so the window still exists after the button click and can be
    // closed in the same test. Closing it must make a second request, raising the count from 1 to
    // 2.
    f.login->close();
    QCOMPARE(f.doubles.exit.calls, 2);
    QVERIFY(!f.mainWindow.isVisible());
}

QTEST_MAIN(LoginTest)
#include "login_test.moc"
