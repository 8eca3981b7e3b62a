/*
 * Checks the daily copies of a diary: when one is due, what it is called, who may read it, how
 * many are kept and what is reported on failure. Each test starts with a new folder and a diary of
 * three entries. The time is passed in rather than taken from the clock, so days go by without
 * waiting. The copies are then inspected as files, through the store, or with SQLite directly.
 */
#include "store/diarybackup.h"
#include "store/diarystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class DiaryBackupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstOpenWritesACopyThenDaily();
    void keepsSevenAndOnlyDeletesItsOwn();
    void copyIsADiaryWithTheSameEntries();
    void copyIsConsistentWhileAnotherConnectionWrites();
    void unwritableFolderIsReported();
    void existingFolderKeepsItsMode();

private:
    // Counts from 1 December 2026, 08:00: at(23) is 07:00 the next morning and at(24) is 08:00,
    // exactly one day later.
    QDateTime at(int hours) const { return QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(hours * 3600); }
    QTemporaryDir m_dir;
    QString m_path;
};

void DiaryBackupTest::init()
{
    // Runs before each test. Assigning a new directory removes the old one with its diary and
    // copies, so no earlier copy can make the next one seem not yet due.
    m_dir = QTemporaryDir();
    m_path = m_dir.filePath(QStringLiteral("diary.mdb"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(store.addNew());
        QVERIFY(store.updateRecord(PendingEdit{QString::number(i), QStringLiteral("entry %1").arg(i)}));
    }
}

void DiaryBackupTest::firstOpenWritesACopyThenDaily()
{
    QString written;
    QVERIFY(DiaryBackup::makeIfDue(m_path, at(0), &written));
    QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("diary.mdb.2026-12-01T080000.backup"));
    QCOMPARE(QFileInfo(written).absolutePath(), QDir(m_dir.path()).filePath(QStringLiteral("backups")));
    // The mask keeps the user, group and other bits and drops Qt's separate owner bits. What
    // remains must be read and write for the user alone, mode 0600.
    QCOMPARE(QFile::permissions(written) & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFile::permissions(DiaryBackup::folderOf(m_path)) & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Not again within a day.
    written.clear();
    // Succeeding with the name left empty is how a call says that no copy was due, which is why
    // the name is cleared beforehand.
    QVERIFY(DiaryBackup::makeIfDue(m_path, at(23), &written));
    QVERIFY(written.isEmpty());
    QCOMPARE(DiaryBackup::copiesOf(m_path).size(), 1);
    // The limit is inclusive: 23 hours after the last copy is too early, 24 hours is due.
    QVERIFY(DiaryBackup::makeIfDue(m_path, at(24), &written));
    QVERIFY(!written.isEmpty());
    QCOMPARE(DiaryBackup::copiesOf(m_path).size(), 2);
    // The list runs from newest to oldest.
    QCOMPARE(DiaryBackup::copiesOf(m_path).first(), written);
}

void DiaryBackupTest::keepsSevenAndOnlyDeletesItsOwn()
{
    QDir().mkpath(DiaryBackup::folderOf(m_path));
    // None of these may be deleted or counted: one has no matching pattern, one has "old" where
    // the time belongs, and one is a well-formed copy of another diary, older than all the copies
    // made here.
    const QStringList foreign = {QStringLiteral("notes.txt"), QStringLiteral("diary.mdb.old.backup"),
                                 QStringLiteral("other.mdb.2020-01-01T000000.backup")};
    for (const QString &name : foreign) {
        QFile file(QDir(DiaryBackup::folderOf(m_path)).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Ten daily copies, 1 to 10 December, of which the seven newest stay: 4 to 10 December.
    for (int day = 0; day < 10; ++day)
        QVERIFY(DiaryBackup::makeIfDue(m_path, at(24 * day)));
    const QStringList copies = DiaryBackup::copiesOf(m_path);
    QCOMPARE(copies.size(), 7);
    QVERIFY(copies.first().endsWith(QLatin1String("2026-12-10T080000.backup")));
    QVERIFY(copies.last().endsWith(QLatin1String("2026-12-04T080000.backup")));
    for (const QString &name : foreign)
        QVERIFY(QFile::exists(QDir(DiaryBackup::folderOf(m_path)).filePath(name)));
}

void DiaryBackupTest::copyIsADiaryWithTheSameEntries()
{
    QString written;
    QVERIFY(DiaryBackup::makeIfDue(m_path, at(0), &written));
    DiaryStore copy;
    QVERIFY(copy.open(written));
    QCOMPARE(copy.recordCount(), 3);
    QStringList entries;
    // Reads before it moves, so it depends on open having placed the store on the first record.
    do
        entries << copy.current()->entry;
    while (copy.moveNext() && copy.hasCurrent());
    QCOMPARE(entries, (QStringList{QStringLiteral("entry 0"), QStringLiteral("entry 1"), QStringLiteral("entry 2")}));
}

void DiaryBackupTest::copyIsConsistentWhileAnotherConnectionWrites()
{
    QString written;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        database.setDatabaseName(m_path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        // Takes SQLite's write lock at once, so the copy below is made while another connection is
        // in the middle of a write.
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                                          "VALUES ('x', 'not committed', 'x')")));
        // Must succeed despite the open transaction, and must not contain its row.
        QVERIFY(DiaryBackup::makeIfDue(m_path, at(0), &written));
        // Committed only after the copy was made: the diary now has four entries, while the copy
        // is expected to have three.
        QVERIFY(query.exec(QStringLiteral("COMMIT")));
        database.close();
    }
    // Called after the block, once the connection object and its query are destroyed, as Qt
    // requires.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        copy.setDatabaseName(written);
        QVERIFY(copy.open());
        QSqlQuery query(copy);
        QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
        QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM \"Date Sort\"")) && query.next());
        QCOMPARE(query.value(0).toInt(), 3);
        copy.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
}

void DiaryBackupTest::unwritableFolderIsReported()
{
    // A file where the folder should be: the copy cannot be written.
    QFile blocker(DiaryBackup::folderOf(m_path));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result result = DiaryBackup::makeIfDue(m_path, at(0));
    QVERIFY(!result);
    // The message has to name the folder, so that the person can tell what is in the way.
    QVERIFY2(result.error.contains(DiaryBackup::folderOf(m_path)), qPrintable(result.error));
    // The file in the way must be left as it is, neither deleted nor replaced by a folder.
    QVERIFY(QFileInfo(DiaryBackup::folderOf(m_path)).isFile());
}

void DiaryBackupTest::existingFolderKeepsItsMode()
{
    // A "backups" folder of the person's own, e.g. ~/backups beside a diary in the home folder.
    const QString folder = DiaryBackup::folderOf(m_path);
    QVERIFY(QDir().mkpath(folder));
    // This is mode 0755. Qt reports a file's owner bits and, for the current user, the user bits
    // separately, so both sets are listed to let the comparison below be exact.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                    QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder, mode));
    QString written;
    QVERIFY(DiaryBackup::makeIfDue(m_path, at(0), &written));
    QVERIFY(!written.isEmpty());
    QCOMPARE(QFile::permissions(folder), mode);
    // The copy itself is private all the same.
    QCOMPARE(QFile::permissions(written) & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
}

QTEST_GUILESS_MAIN(DiaryBackupTest)
#include "diarybackup_test.moc"
