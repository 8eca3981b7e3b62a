/*
 * Feeds pairs of diary name and neighbouring file name to the recogniser of conflict copies, and
 * for the accepted ones checks the day read from the name. The rejected rows are near misses: each
 * shares some part of the pattern but must not be offered as a copy.
 */
#include "store/conflictcopies.h"

#include <QDate>
#include <QTest>

/** The names file-sync services give the conflict copies of a diary, told from every other
 *  file that may lie beside it. */
class ConflictCopiesTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

void ConflictCopiesTest::names_data()
{
    QTest::addColumn<QString>("diary");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isCopy");
    QTest::addColumn<QDate>("madeOn");
    const QDate day(2026, 12, 14);
    QTest::newRow("Syncthing") << "diary.mdb" << "diary.sync-conflict-20261214-190344-W2CR3ZG.mdb" << true << day;
    QTest::newRow("Nextcloud, ownCloud") << "diary.mdb" << "diary (conflicted copy 2026-12-14 190344).mdb" << true << day;
    QTest::newRow("ownCloud before") << "diary.mdb" << "diary_conflict-20261214-190344.mdb" << true << day;
    QTest::newRow("Dropbox") << "diary.mdb" << "diary (Ann's conflicted copy 2026-12-14).mdb" << true << day;
    // A second copy on one day puts "(1)" after the date, inside the outer parentheses; the date
    // must still be found.
    QTest::newRow("Dropbox, again that day") << "diary.mdb" << "diary (Ann's conflicted copy 2026-12-14 (1)).mdb" << true
                                             << day;
    // The conflict mark sits before the last dot only, so "My diary.2026" is the whole base name
    // and ".mdb" the extension.
    QTest::newRow("a name with dots and blanks") << "My diary.2026.mdb"
                                                 << "My diary.2026.sync-conflict-20261214-190344-W2CR3ZG.mdb" << true << day;
    QTest::newRow("a name without an extension") << "diary" << "diary.sync-conflict-20261214-190344-W2CR3ZG" << true
                                                 << day;
    QTest::newRow("the diary itself") << "diary.mdb" << "diary.mdb" << false << QDate();
    // The start matches a copy of the diary, but the ending is that of SQLite's shared memory
    // file, so the extension has to match in full.
    QTest::newRow("its journal's copy") << "diary.mdb" << "diary.sync-conflict-20261214-190344-W2CR3ZG.mdb-shm" << false
                                        << QDate();
    QTest::newRow("another diary's copy") << "diary.mdb" << "notes.sync-conflict-20261214-190344-W2CR3ZG.mdb" << false
                                          << QDate();
    QTest::newRow("a service's file being written") << "diary.mdb" << ".syncthing.diary.mdb.tmp" << false << QDate();
    // The words alone are not enough; without a date the name is refused.
    QTest::newRow("a name that only looks like one") << "diary.mdb" << "diary (conflicted copy).mdb" << false << QDate();
    QTest::newRow("a daily copy") << "diary.mdb" << "diary.mdb.2026-12-13T204500.backup" << false << QDate();
}

void ConflictCopiesTest::names()
{
    QFETCH(QString, diary);
    QFETCH(QString, name);
    QFETCH(bool, isCopy);
    QFETCH(QDate, madeOn);
    // No file is created under this folder, so the answers rest on the names alone.
    const QString path = QStringLiteral("/home/ann/Sync/") + diary;
    QCOMPARE(ConflictCopies::isCopyOf(path, name), isCopy);
    if (isCopy)
        QCOMPARE(ConflictCopies::madeOn(path, QStringLiteral("/home/ann/Sync/") + name), madeOn);
}

QTEST_GUILESS_MAIN(ConflictCopiesTest)
#include "conflictcopies_test.moc"
