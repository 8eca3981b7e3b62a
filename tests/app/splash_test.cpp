/*
 * Runs the start-up sequence of the splash window against test doubles and checks what it leaves
 * behind: the program state, the order of settings reads and writes, and which window is showing.
 * A test fills the settings store first, then calls StartUp::run(), then compares; settings made
 * after run() would come too late to count. The tests with a _data slot repeat this for each row
 * of their table.
 */
#include "app/splash.h"

#include "platform/databar.h"
#include "platform/transparentlabel.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/dialogs/login.h"
#include "ui/main/main.h"

#include <QLineEdit>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

// Runs the start-up sequence against a scripted settings store; the pause is logged instead of
// waited.
struct StartUp
{
    // The doubles and the state are declared before the main window that is built on them. Members
    // are destroyed in reverse order, so the window goes first; keep this order.
    TestServices doubles;
    ProgramState state;
    std::unique_ptr<Main> mainWindow;
    // Guarded pointers turn null once their window is deleted, so a test can ask whether a window
    // still exists without touching freed memory.
    QPointer<Splash> splash;
    QPointer<Login> login;
    // Both flags start at the opposite of what firstStartWithEmptyStore expects, so a start-up
    // that never pauses fails there instead of passing by default.
    bool splashVisibleDuringPause = false;
    bool mainVisibleDuringPause = true;

    void run()
    {
        splash = new Splash(
            state, doubles.services,
            [this] {
                // The marks go into the same log as the store's reads and saves, which lets
                // stepOrder compare the whole start-up as one sequence.
                doubles.settings.mark(QStringLiteral("load Main"));
                mainWindow = std::make_unique<Main>(state, doubles.services);
                return mainWindow.get();
            },
            [this](double delay) {
                // For the delay 2.5 this logs "pause 2.5". The main window is read below without a
                // null check, so the load callback must have run before the pause.
                doubles.settings.mark(QStringLiteral("pause %1").arg(delay));
                splashVisibleDuringPause = splash && splash->isVisible();
                mainVisibleDuringPause = mainWindow->isVisible();
            });
        splash->Form_Load();
        // The splash may be gone by the time Form_Load returns, hence the check before asking it
        // for the login window.
        login = splash ? splash->loginWindow() : nullptr;
    }
};

} // namespace

class SplashTest : public QObject
{
    Q_OBJECT

private slots:
    void firstStartWithEmptyStore();
    void stepOrder_data();
    void stepOrder();
    void sessionValues_data();
    void sessionValues();
    void securityValues_data();
    void securityValues();
    void emptyDataPathStaysEmpty();
    void protectedStartShowsLoginOnly();
    void splashLabels();
    void oddSettingsStillStart_data();
    void oddSettingsStillStart();
};

// With nothing stored, every setting falls back to its default, and the start counts as the first
// one: "Session" is saved as "yes" and the main window opens on its welcome page.
void SplashTest::firstStartWithEmptyStore()
{
    StartUp startUp;
    startUp.run();
    QCOMPARE(startUp.state.AutoCompress, VbFalse);
    QCOMPARE(startUp.state.Sound, VbTrue);
    QCOMPARE(startUp.state.EncryptEntries, VbFalse);
    QCOMPARE(startUp.state.DataPath, QStringLiteral("diary.mdb"));
    QCOMPARE(startUp.state.FirstSession, VbTrue);
    QCOMPARE(startUp.state.PasswordProtected, VbFalse);
    QVERIFY(startUp.state.PassPhrase.isEmpty());
    QVERIFY(startUp.state.UserName.isEmpty());
    QCOMPARE(startUp.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Session")),
             QStringLiteral("yes"));
    QCOMPARE(startUp.state.ScreenMode, ModeWelcome);
    QVERIFY(startUp.mainWindow->isVisible());
    QVERIFY(startUp.mainWindow->Label5->isVisibleTo(startUp.mainWindow.get()));
    QVERIFY(!startUp.login);
    QVERIFY(startUp.splashVisibleDuringPause);
    QVERIFY(!startUp.mainVisibleDuringPause);
    QCOMPARE(startUp.mainWindow->Data1->databaseName(), QStringLiteral("diary.mdb"));
}

void SplashTest::stepOrder_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QStringList>("expected");
    // The steps all three starts share. Main is loaded after the data path is read and before
    // "Session" is, so moving either read changes the expected log.
    const QStringList reads = {
        QStringLiteral("get General/AutoCompress"), QStringLiteral("get General/Sound"),
        QStringLiteral("get General/Encrypt"),      QStringLiteral("get General/DataPath"),
        QStringLiteral("load Main"),                QStringLiteral("get General/Session")};
    // Null strings mean that stepOrder leaves the key out of the store altogether.
    QTest::newRow("first start") << QString() << QString()
                                 << reads + QStringList{QStringLiteral("save General/Session=yes"),
                                                        QStringLiteral("pause 2.5"),
                                                        QStringLiteral("get General/Security")};
    QTest::newRow("later start") << QStringLiteral("yes") << QStringLiteral("0x0")
                                 << reads + QStringList{QStringLiteral("pause 2.5"),
                                                        QStringLiteral("get General/Security")};
    // The pass phrase and the user name are read only in this row; the other two end with the read
    // of "Security".
    QTest::newRow("protected start")
        << QStringLiteral("yes") << QStringLiteral("0x01A")
        << reads + QStringList{QStringLiteral("pause 2.5"), QStringLiteral("get General/Security"),
                               QStringLiteral("get Security/PassPhrase"),
                               QStringLiteral("get Security/UserName")};
}

void SplashTest::stepOrder()
{
    QFETCH(QString, session);
    QFETCH(QString, security);
    QFETCH(QStringList, expected);
    StartUp startUp;
    if (!session.isNull())
        startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Session"), session);
    if (!security.isNull())
        startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"),
                                     security);
    startUp.run();
    // The whole log must match, so an extra, missing or reordered access fails. The values preset
    // above are not part of the expected steps.
    QCOMPARE(startUp.doubles.settings.log(), expected);
}

void SplashTest::sessionValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("firstStart");
    // Only the exact text "no" marks a first start. Case and blanks count, so "No" and "no " are
    // treated as later starts.
    QTest::newRow("exactly no") << QStringLiteral("no") << true;
    QTest::newRow("yes") << QStringLiteral("yes") << false;
    QTest::newRow("capital No") << QStringLiteral("No") << false;
    QTest::newRow("no with a blank") << QStringLiteral("no ") << false;
    QTest::newRow("empty text") << QString(QLatin1String("")) << false;
}

void SplashTest::sessionValues()
{
    QFETCH(QString, stored);
    QFETCH(bool, firstStart);
    StartUp startUp;
    startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Session"), stored);
    startUp.run();
    QCOMPARE(startUp.state.FirstSession, toVbBoolean(firstStart));
    // A first start makes one save, which sets "Session" to "yes"; a later start writes nothing.
    QCOMPARE(startUp.doubles.settings.saves().size(), firstStart ? 1 : 0);
    QCOMPARE(startUp.state.ScreenMode, firstStart ? ModeWelcome : ModeMenu);
}

void SplashTest::securityValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("protectedOn");
    // The value is compared as text, not as a number: 0x01a, 0x1A and 26 all equal 26, yet none of
    // them turns protection on.
    QTest::newRow("exactly 0x01A") << QStringLiteral("0x01A") << true;
    QTest::newRow("0x0") << QStringLiteral("0x0") << false;
    QTest::newRow("lower-case a") << QStringLiteral("0x01a") << false;
    QTest::newRow("no leading zero") << QStringLiteral("0x1A") << false;
    QTest::newRow("same number in decimal") << QStringLiteral("26") << false;
    QTest::newRow("empty text") << QString(QLatin1String("")) << false;
}

void SplashTest::securityValues()
{
    QFETCH(QString, stored);
    QFETCH(bool, protectedOn);
    StartUp startUp;
    startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Session"),
                                 QStringLiteral("yes"));
    startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"), stored);
    // The name is stored for every row, so an empty UserName in the state shows that an
    // unprotected start did not take it up.
    startUp.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("UserName"),
                                 QStringLiteral("me"));
    startUp.run();
    QCOMPARE(startUp.state.PasswordProtected, toVbBoolean(protectedOn));
    QCOMPARE(startUp.state.UserName, protectedOn ? QStringLiteral("me") : QString());
    // Exactly one of the two windows comes up: the login when protected, the main window
    // otherwise.
    QCOMPARE(bool(startUp.login), protectedOn);
    QCOMPARE(startUp.mainWindow->isVisible(), !protectedOn);
}

void SplashTest::emptyDataPathStaysEmpty()
{
    StartUp startUp;
    startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("DataPath"),
                                 QString(QLatin1String("")));
    startUp.run();
    QVERIFY(startUp.state.DataPath.isEmpty());
}

void SplashTest::protectedStartShowsLoginOnly()
{
    StartUp startUp;
    startUp.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"),
                                 QStringLiteral("0x01A"));
    // The store holds what PassPhraseRule::make derives from "pw", while the login box below is
    // given "pw" itself.
    startUp.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("PassPhrase"),
                                 PassPhraseRule::make(QStringLiteral("pw")));
    startUp.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("UserName"),
                                 QStringLiteral("Ann"));
    startUp.run();
    // First start and protected: the hidden main window waits on its welcome page.
    QVERIFY(startUp.login);
    QVERIFY(startUp.login->isVisible());
    // The splash may be either deleted or merely hidden by now; both are accepted.
    QVERIFY(!startUp.splash || !startUp.splash->isVisible());
    QVERIFY(!startUp.mainWindow->isVisible());
    QCOMPARE(startUp.state.ScreenMode, ModeWelcome);
    // The first start is recorded before anybody has logged in, so a login that is abandoned still
    // uses it up.
    QCOMPARE(startUp.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Session")),
             QStringLiteral("yes"));

    // The stored name is "Ann"; the login is expected to accept it in other case.
    startUp.login->Userinput->setText(QStringLiteral("ann"));
    startUp.login->PassInput->setText(QStringLiteral("pw"));
    startUp.login->Command1_Click();
    // The main window must be visible as soon as the click handler returns, with no events
    // processed in between.
    QVERIFY(startUp.mainWindow->isVisible());
    QCOMPARE(startUp.state.ScreenMode, ModeWelcome);
    // The login window may be deleted later, through the event loop, so this check retries while
    // events are processed.
    QTRY_VERIFY(!startUp.login);
}

void SplashTest::splashLabels()
{
    TestServices doubles;
    ProgramState state;
    // The callbacks can be empty because Form_Load is not called; only the constructed layout is
    // checked.
    Splash splash(state, doubles.services, [] { return nullptr; }, [](double) {});
    QCOMPARE(splash.Label1->text(), QStringLiteral("Beta User"));
    QCOMPARE(splash.Label2->text(), QStringLiteral("Please see beta.txt for more information"));
    QCOMPARE(splash.Label3->text(), QStringLiteral("Please wait, loading"));
    // The client area, inside a fixed single border and no title bar.
    QWidget *client = splash.Label3->parentWidget();
    // The one-pixel border accounts for the offset of 1 and for the outer size below: 407 + 2 =
    // 409 and 271 + 2 = 273.
    QCOMPARE(client->geometry(), QRect(1, 1, 407, 271));
    QCOMPARE(splash.size(), QSize(409, 273));
    // Measured from the client area, not the window: the label ends at 232 + 169 = 401 and 248 +
    // 17 = 265, inside 407 by 271.
    QCOMPARE(splash.Label3->geometry(), QRect(232, 248, 169, 17));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    const QImage shot = splash.grab().toImage();
    // Two opposite corners and the middles of the top and left edges. In a 409 by 273 window the
    // last pixel is (408, 272). Image and window coordinates agree only at a device pixel ratio of
    // 1.
    for (const QPoint corner : {QPoint(0, 0), QPoint(408, 272), QPoint(204, 0), QPoint(0, 136)})
        QCOMPARE(shot.pixelColor(corner), QColor(Qt::black));
}

void SplashTest::oddSettingsStillStart_data()
{
    QTest::addColumn<QString>("odd");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("very long") << QString(100000, QLatin1Char('z'));
    QTest::newRow("non-ASCII") << QStringLiteral("Tagebuch ✓ 日記");
    QTest::newRow("commas, equals and quotes") << QStringLiteral("a,b=\"c\";d");
    QTest::newRow("newlines") << QStringLiteral("one\r\ntwo\n");
}

void SplashTest::oddSettingsStillStart()
{
    QFETCH(QString, odd);
    StartUp startUp;
    // The same odd text goes into every general key, so one run covers the parsing of all six.
    for (const char *key : {"AutoCompress", "Sound", "Encrypt", "DataPath", "Session", "Security"})
        startUp.doubles.settings.set(QStringLiteral("General"), QLatin1String(key), odd);
    startUp.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("PassPhrase"), odd);
    startUp.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("UserName"), odd);
    startUp.run();
    // Booleans that read as neither "True" nor "False" keep their defaults.
    QCOMPARE(startUp.state.AutoCompress, VbFalse);
    QCOMPARE(startUp.state.Sound, VbTrue);
    QCOMPARE(startUp.state.EncryptEntries, VbFalse);
    // The data path is taken over unchanged, whatever characters it holds and however long it is.
    QCOMPARE(startUp.state.DataPath, odd);
    // The odd text is neither "no" nor "0x01A", so this is a later, unprotected start that opens
    // the main window on its menu.
    QCOMPARE(startUp.state.FirstSession, VbFalse);
    QCOMPARE(startUp.state.PasswordProtected, VbFalse);
    QVERIFY(startUp.mainWindow->isVisible());
    QCOMPARE(startUp.state.ScreenMode, ModeMenu);
}

QTEST_MAIN(SplashTest)
#include "splash_test.moc"
