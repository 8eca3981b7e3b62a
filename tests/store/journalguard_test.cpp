#include "store/diarystore.h"
#include "store/entrycrypto.h"
#include "store/entrystamps.h"
#include "store/journalguard.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using RawDiary::sql;
using StoreTesting::addEntry;
using StoreTesting::records;

namespace {

QStringList entriesOf(const QString &path)
{
    DiaryStore store;
    if (!store.open(path))
        return {QStringLiteral("cannot be opened")};
    QStringList texts;
    for (const DiaryRecord &record : records(store))
        texts << record.entry;
    return texts;
}

// A large write left halfway, with a cache too small to hold it: pages reach the file before
// the commit, and the journal holds what they were. The files are copied as they are then to
// `crashed`, which is the diary and its journal as a program that ended there leaves them.
template<typename Write>
bool leaveHalfWritten(const QString &path, const QString &crashed, Write write)
{
    sqlite3 *connection = nullptr;
    bool copied = false;
    if (sqlite3_open(QFile::encodeName(path).constData(), &connection) == SQLITE_OK &&
        sqlite3_exec(connection, "PRAGMA cache_size = 2; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
        write(connection) && QFileInfo(path + QStringLiteral("-journal")).size() > 0)
        copied = QFile::copy(path, crashed) &&
                 QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal"));
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return copied;
}

} // namespace

/** A journal that a program ending in the middle of a write left beside a diary is played back
 *  when it is the diary's own, and set aside when it is not: one a sync service carried from
 *  another machine's copy, which has moved on from this one. */
class JournalGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownJournalIsPlayedBack_data();
    void ownJournalIsPlayedBack();
    void journalOfAnotherCopyIsSetAside();

private:
    QTemporaryDir m_dir;
    QString m_desk;
    // The laptop's copy as a program left it when it ended in the middle of a write: its file
    // half written, and its journal.
    QString m_crashed;
    QStringList m_laptopEntries;
};

void JournalGuardTest::initTestCase()
{
    m_desk = m_dir.filePath(QStringLiteral("desk/diary.mdb"));
    QVERIFY(QDir().mkpath(QFileInfo(m_desk).absolutePath()));
    {
        DiaryStore store;
        QVERIFY(store.open(m_desk));
        for (int at = 0; at < 200; ++at)
            QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("entry %1 ").arg(at).repeated(20)));
    }
    const QString laptop = m_dir.filePath(QStringLiteral("laptop.mdb"));
    QVERIFY(QFile::copy(m_desk, laptop));
    // The two copies go apart.
    sql(m_desk, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'desk ' || \"Entry\" WHERE \"Id\" % 3 = 0"));
    sql(laptop, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'laptop ' || \"Entry\" WHERE \"Id\" % 2 = 0"));
    m_laptopEntries = entriesOf(laptop);
    // A large write on the laptop, stopped halfway.
    m_crashed = m_dir.filePath(QStringLiteral("crashed.mdb"));
    QVERIFY(leaveHalfWritten(laptop, m_crashed, [](sqlite3 *connection) {
        return sqlite3_exec(connection, "UPDATE \"Date Sort\" SET \"Entry\" = \"Entry\" || \"Entry\"", nullptr,
                            nullptr, nullptr) == SQLITE_OK;
    }));
}

void JournalGuardTest::ownJournalIsPlayedBack_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("entries rewritten") << QString();
    // An encryption hides every version under the key: halfway, some versions the file holds
    // are no longer in the form the journal gives back.
    QTest::newRow("versions hidden") << QStringLiteral("hide");
    // Another tool's copies of a row share its identity until the next open tells them apart.
    QTest::newRow("identity held twice") << QStringLiteral("twice");
    // Another tool blanked a version while the stamping was gone; the open after keeps it so.
    QTest::newRow("version blanked") << QStringLiteral("blank");
}

void JournalGuardTest::ownJournalIsPlayedBack()
{
    QFETCH(QString, write);
    const QString path = m_dir.filePath(QStringLiteral("own-%1/diary.mdb").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QStringList expected = m_laptopEntries;
    if (write.isEmpty()) {
        QVERIFY(QFile::copy(m_crashed, path));
        QVERIFY(QFile::copy(m_crashed + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
    } else {
        const QString whole = m_dir.filePath(QStringLiteral("whole-%1.mdb").arg(QLatin1String(QTest::currentDataTag())));
        QVERIFY(QFile::copy(m_desk, whole));
        if (write == QLatin1String("blank")) {
            sql(whole, QStringLiteral("DROP TRIGGER \"Stamp Entry (version)\"; "
                                      "UPDATE \"Date Sort\" SET \"Version\" = '' WHERE \"Id\" % 7 = 0"));
            QVERIFY(!entriesOf(whole).isEmpty());
        }
        if (write == QLatin1String("twice")) {
            sql(whole, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Key\" = (SELECT \"Entry Key\" FROM \"Date Sort\" "
                                      "WHERE \"Id\" = 1) WHERE \"Id\" % 5 = 0"));
        }
        // Read from a copy: opening the diary tells the rows that share an identity apart.
        QVERIFY(QFile::copy(whole, whole + QStringLiteral(".read")));
        expected = entriesOf(whole + QStringLiteral(".read"));
        const std::unique_ptr<EntryCrypto> key = EntryCrypto::create();
        QVERIFY(leaveHalfWritten(whole, path, [&](sqlite3 *connection) {
            if (write == QLatin1String("hide"))
                return bool(EntryStamps::hideAll(connection, *key, true));
            if (write == QLatin1String("blank"))
                return sqlite3_exec(connection, "DELETE FROM \"Date Sort\" WHERE \"Id\" = 2", nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
            // The copies are given identities of their own, and their words change.
            return sqlite3_exec(connection,
                                "UPDATE \"Date Sort\" SET \"Entry Key\" = lower(hex(randomblob(16))), "
                                "\"Entry\" = \"Entry\" || \"Entry\" WHERE \"Id\" % 5 = 0",
                                nullptr, nullptr, nullptr) == SQLITE_OK;
        }));
    }
    QCOMPARE(sql(path, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
    QCOMPARE(entriesOf(path), expected);
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    QVERIFY(JournalGuard::takeSetAside().isEmpty());
}

void JournalGuardTest::journalOfAnotherCopyIsSetAside()
{
    const QStringList deskEntries = entriesOf(m_desk);
    // The service carries the laptop's journal beside the desk's diary.
    QVERIFY(QFile::copy(m_crashed + QStringLiteral("-journal"), m_desk + QStringLiteral("-journal")));
    QCOMPARE(entriesOf(m_desk), deskEntries);
    QCOMPARE(sql(m_desk, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
    QVERIFY(!QFile::exists(m_desk + QStringLiteral("-journal")));
    const QStringList setAside = JournalGuard::takeSetAside();
    QCOMPARE(setAside.size(), 1);
    QVERIFY2(setAside.value(0).contains(QStringLiteral("/backups/diary.mdb-journal.")), qPrintable(setAside.value(0)));
}

QTEST_GUILESS_MAIN(JournalGuardTest)
#include "journalguard_test.moc"
