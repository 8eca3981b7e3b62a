#include "platform/inisettingsstore.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString App = QStringLiteral("Quillo 96");
}

class IniSettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingKeyGivesDefault();
    void emptyTextIsNotTheDefault();
    void roundTrip_data();
    void roundTrip();
    void saveReachesDiskAtOnce();
    void fileIsPrivate();
    void unwritableStoreReportsFailure();

private:
    QTemporaryDir m_config;
};

void IniSettingsStoreTest::init()
{
    // Each test gets its own, empty configuration folder.
    m_config = QTemporaryDir();
    QVERIFY(m_config.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void IniSettingsStoreTest::missingKeyGivesDefault()
{
    IniSettingsStore store;
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Sound"),
                       QStringLiteral("True")),
             QStringLiteral("True"));
    const QString noDefault = store.get(App, QStringLiteral("Security"), QStringLiteral("UserName"));
    QVERIFY(noDefault.isEmpty());
}

void IniSettingsStoreTest::emptyTextIsNotTheDefault()
{
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("DataPath"), QString()));
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("DataPath"),
                       QStringLiteral("diary.mdb")),
             QString());
}

void IniSettingsStoreTest::roundTrip_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("text");
    QTest::newRow("nominal: plain path") << QStringLiteral("General") << QStringLiteral("diary.mdb");
    QTest::newRow("robustness: commas and equals")
        << QStringLiteral("General") << QStringLiteral("a,b=c;d");
    QTest::newRow("robustness: quotes and backslashes")
        << QStringLiteral("Security") << QStringLiteral("\"it's\" C:\\x\\y");
    QTest::newRow("robustness: newlines") << QStringLiteral("Security")
                                          << QStringLiteral("line one\r\nline two\n");
    QTest::newRow("robustness: non-ASCII") << QStringLiteral("General")
                                           << QStringLiteral("Tagebuch – Ærø ✓ 日記");
    QTest::newRow("robustness: very long") << QStringLiteral("General")
                                           << QString(20000, QLatin1Char('x'));
    QTest::newRow("robustness: digest text")
        << QStringLiteral("Security")
        << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$ZGlnZXN0");
}

void IniSettingsStoreTest::roundTrip()
{
    QFETCH(QString, section);
    QFETCH(QString, text);
    IniSettingsStore store;
    QVERIFY(store.save(App, section, QStringLiteral("Key"), text));
    QCOMPARE(store.get(App, section, QStringLiteral("Key")), text);
}

void IniSettingsStoreTest::saveReachesDiskAtOnce()
{
    // Another process must see the value as soon as save returns, with nothing flushed later.
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("Session"),
                       QStringLiteral("yes")));
    QFile file(IniSettingsStore::fileName(App));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains("Session=yes"), contents.constData());
    QVERIFY(IniSettingsStore::fileName(App).startsWith(m_config.path()));
}

void IniSettingsStoreTest::fileIsPrivate()
{
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("Security"), QStringLiteral("UserName"),
                       QStringLiteral("me")));
    const QFile::Permissions permissions = QFile::permissions(IniSettingsStore::fileName(App));
    QVERIFY(permissions & QFile::ReadOwner);
    QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                             QFile::WriteOther)));
}

void IniSettingsStoreTest::unwritableStoreReportsFailure()
{
    // A configuration "folder" that is a file cannot hold the settings.
    const QString blocker = m_config.filePath(QStringLiteral("blocked"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker);
    IniSettingsStore store;
    QVERIFY(!store.save(App, QStringLiteral("General"), QStringLiteral("Session"),
                        QStringLiteral("yes")));
}

QTEST_GUILESS_MAIN(IniSettingsStoreTest)
#include "inisettingsstore_test.moc"
