/*
 * Checks that settings written through the store come back unchanged, reach the disk at once, stay
 * private to the user and fail cleanly when they cannot be written. Values take two paths: save
 * writes one directly, while prepare collects several that take effect only at commit. Each test
 * works in a fresh temporary folder that QSettings is pointed at, so the user's real settings are
 * not involved. Several tests look at the file itself, past the store, to see what another process
 * would see.
 */
#include "platform/inisettingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Every call passes this same application name, so a test's saves, reads and fileName all refer to
// one file.
const QString App = QStringLiteral("Quillo 96");
}

// Qt Test calls init before every test function and before every data row, so no test sees values
// left by another.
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
    void preparedValuesTakeEffectTogetherAtCommit();
    void droppedPreparationLeavesTheStoreAsItWas();
    void unwritableStoreRefusesPreparation_data();
    void unwritableStoreRefusesPreparation();
    void committedValuesAreSeenAndKeptAtOnce();
    void linkedSettingsFileStaysALink();

private:
    // Owns the current test's folder. Assigning a new one in init removes the previous folder with
    // its contents.
    QTemporaryDir m_config;
};

void IniSettingsStoreTest::init()
{
    // Each test gets its own, empty configuration folder.
    m_config = QTemporaryDir();
    QVERIFY(m_config.isValid());
    // The path is global to the process and applies to QSettings objects created later, so it has
    // to be set before a test uses the store.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

// A key that was never saved gives the caller's default, or empty text when the caller names none.
void IniSettingsStoreTest::missingKeyGivesDefault()
{
    IniSettingsStore store;
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Sound"),
                       QStringLiteral("True")),
             QStringLiteral("True"));
    const QString noDefault = store.get(App, QStringLiteral("Security"), QStringLiteral("UserName"));
    QVERIFY(noDefault.isEmpty());
}

// A saved empty text counts as a value: the read must give it back and not fall through to
// "diary.mdb".
void IniSettingsStoreTest::emptyTextIsNotTheDefault()
{
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("DataPath"), QString()));
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("DataPath"),
                       QStringLiteral("diary.mdb")),
             QString());
}

// The rows pick characters that mean something in an INI file: commas separate list items, an
// equals sign ends the key, a semicolon starts a comment, a backslash escapes and a line break
// ends the entry. The digest row mixes dollar signs, commas and equals signs in one value.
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
    // Read with QFile because QSettings objects in one process share their cached values, which
    // could hide a write that had not reached the disk.
    QFile file(IniSettingsStore::fileName(App));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    QVERIFY2(contents.contains("Session=yes"), contents.constData());
    // Shows that the redirection in init took effect and the file lies inside the test folder.
    QVERIFY(IniSettingsStore::fileName(App).startsWith(m_config.path()));
}

// The owner must be able to read the file, and group and others get neither read nor write access.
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
    // Every path below the blocker is now impossible, since a plain file cannot contain a folder,
    // so save has to return false.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker);
    IniSettingsStore store;
    QVERIFY(!store.save(App, QStringLiteral("General"), QStringLiteral("Session"),
                        QStringLiteral("yes")));
}

namespace {

// Hidden files are listed too, so a temporary file left under a dotted name would be counted.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray bytesOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void IniSettingsStoreTest::preparedValuesTakeEffectTogetherAtCommit()
{
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("yes")));
    QVERIFY(store.save(App, QStringLiteral("Security"), QStringLiteral("UserName"), QStringLiteral("old")));
    const QString folder = QFileInfo(IniSettingsStore::fileName(App)).absolutePath();
    // Each entry is section, key and value. One replaces a stored value and the other adds a new
    // key, in two different sections.
    std::unique_ptr<PreparedSettings> prepared = store.prepare(
        App, {{QStringLiteral("Security"), QStringLiteral("UserName"), QStringLiteral("new")},
              {QStringLiteral("General"), QStringLiteral("Encrypt"), QStringLiteral("True")}});
    QVERIFY(prepared);
    // Prepared, nothing is in force yet, and nothing is left beside the store.
    QCOMPARE(store.get(App, QStringLiteral("Security"), QStringLiteral("UserName")), QStringLiteral("old"));
    // Encrypt has not been saved yet, so getting "none" back proves that the key is absent and not
    // merely empty.
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Encrypt"), QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(filesIn(folder).size(), 1);

    QVERIFY(prepared->commit());
    QCOMPARE(store.get(App, QStringLiteral("Security"), QStringLiteral("UserName")), QStringLiteral("new"));
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Encrypt")), QStringLiteral("True"));
    // Session was not among the prepared values; the commit must carry it over and not write a
    // file holding just the two new ones.
    QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Session")), QStringLiteral("yes"));
    // Destroying the prepared object first means that the listing below also covers whatever it
    // might leave behind.
    prepared.reset();
    QCOMPARE(filesIn(folder), QStringList{QFileInfo(IniSettingsStore::fileName(App)).fileName()});
    // Checked again after the commit, because a file put in place of the old one would bring its
    // own permissions.
    const QFile::Permissions permissions = QFile::permissions(IniSettingsStore::fileName(App));
    QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    // Another reader of the file sees the values as soon as commit returns.
    QSettings reader(IniSettingsStore::fileName(App), QSettings::IniFormat);
    // This reader opens the file by its path and names the key as section/key, so it does not go
    // through the store.
    QCOMPARE(reader.value(QStringLiteral("Security/UserName")).toString(), QStringLiteral("new"));
}

// Leaving the inner block destroys the prepared object without a commit. The file must then be the
// same byte for byte, with no second file beside it.
void IniSettingsStoreTest::droppedPreparationLeavesTheStoreAsItWas()
{
    IniSettingsStore store;
    QVERIFY(store.save(App, QStringLiteral("Security"), QStringLiteral("UserName"), QStringLiteral("old")));
    const QByteArray before = bytesOf(IniSettingsStore::fileName(App));
    {
        const std::unique_ptr<PreparedSettings> prepared =
            store.prepare(App, {{QStringLiteral("Security"), QStringLiteral("UserName"), QStringLiteral("new")}});
        QVERIFY(prepared);
    }
    QCOMPARE(bytesOf(IniSettingsStore::fileName(App)), before);
    QCOMPARE(filesIn(QFileInfo(IniSettingsStore::fileName(App)).absolutePath()).size(), 1);
    QCOMPARE(store.get(App, QStringLiteral("Security"), QStringLiteral("UserName")), QStringLiteral("old"));
}

// The two rows block writing at different levels: the folder cannot exist at all, or the file
// exists but may not be changed.
void IniSettingsStoreTest::unwritableStoreRefusesPreparation_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("the configuration folder is a file") << true;
    QTest::newRow("the settings file is read-only") << false;
}

// The refusal has to come from prepare itself, as a null result, so that a caller learns of it
// before anything depends on the commit.
void IniSettingsStoreTest::unwritableStoreRefusesPreparation()
{
    QFETCH(bool, folderIsAFile);
    IniSettingsStore store;
    if (folderIsAFile) {
        const QString blocker = m_config.filePath(QStringLiteral("blocked"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The store already exists here, so this row relies on the store finding its file when
        // prepare is called, not when it was constructed.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker);
    } else {
        QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("yes")));
        QVERIFY(QFile::setPermissions(IniSettingsStore::fileName(App), QFile::ReadOwner));
        // Root may write a file whatever its permission bits say, so this row would prove nothing
        // for such a user.
        if (QFileInfo(IniSettingsStore::fileName(App)).isWritable())
            QSKIP("This user may write any file.");
    }
    QVERIFY(!store.prepare(App, {{QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("no")}}));
    // In the other row the path now leads through a plain file, so there is no stored value or
    // folder to look at.
    if (!folderIsAFile) {
        QCOMPARE(store.get(App, QStringLiteral("General"), QStringLiteral("Session")), QStringLiteral("yes"));
        QCOMPARE(filesIn(QFileInfo(IniSettingsStore::fileName(App)).absolutePath()).size(), 1);
    }
}

// Round 7 saves A0007 and commits B0007. With equal lengths and nearly equal times, a cache that
// judged the file by size and timestamp alone could miss the change; fifty rounds make such a miss
// likely to show.
void IniSettingsStoreTest::committedValuesAreSeenAndKeptAtOnce()
{
    // Values of the same length, saved and committed within the same moment: each commit is
    // read back, and the next save keeps it.
    IniSettingsStore store;
    for (int round = 0; round < 50; ++round) {
        const QString saved = QStringLiteral("A%1").arg(round, 4, 10, QLatin1Char('0'));
        const QString committed = QStringLiteral("B%1").arg(round, 4, 10, QLatin1Char('0'));
        QVERIFY(store.save(App, QStringLiteral("Security"), QStringLiteral("PassPhrase"), saved));
        const std::unique_ptr<PreparedSettings> prepared =
            store.prepare(App, {{QStringLiteral("Security"), QStringLiteral("PassPhrase"), committed}});
        QVERIFY(prepared && prepared->commit());
        QCOMPARE(store.get(App, QStringLiteral("Security"), QStringLiteral("PassPhrase")), committed);
        // Saving an unrelated key may rewrite the whole file, so a stale copy in memory would
        // bring the A value back here.
        QVERIFY(store.save(App, QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("yes")));
        QCOMPARE(store.get(App, QStringLiteral("Security"), QStringLiteral("PassPhrase")), committed);
    }
}

void IniSettingsStoreTest::linkedSettingsFileStaysALink()
{
    // A settings file kept elsewhere and linked in (as a dotfiles folder does) is written through.
    IniSettingsStore store;
    const QString elsewhere = m_config.filePath(QStringLiteral("dotfiles.ini"));
    QFile file(elsewhere);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nSound=True\n");
    file.close();
    // Nothing has been saved in this test yet, so the folder that is to hold the link may not
    // exist.
    QDir().mkpath(QFileInfo(IniSettingsStore::fileName(App)).absolutePath());
    QVERIFY(QFile::link(elsewhere, IniSettingsStore::fileName(App)));
    const std::unique_ptr<PreparedSettings> prepared =
        store.prepare(App, {{QStringLiteral("General"), QStringLiteral("Sound"), QStringLiteral("False")}});
    QVERIFY(prepared && prepared->commit());
    // Renaming a new file over the link would replace the link and leave the target unchanged.
    // This check and the next catch both halves of that.
    QVERIFY(QFileInfo(IniSettingsStore::fileName(App)).isSymLink());
    QVERIFY(bytesOf(elsewhere).contains("Sound=False"));
}

// The settings need no window system, so the test runs with a plain core application.
QTEST_GUILESS_MAIN(IniSettingsStoreTest)
#include "inisettingsstore_test.moc"
