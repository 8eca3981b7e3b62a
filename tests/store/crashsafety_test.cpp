/*
 * Kills a process that saves entries in a loop, again and again on the same diary, and checks that
 * no confirmed save is lost. The saver prints a number only after that entry was stored; the test
 * collects these numbers over all rounds. After each kill it opens the file directly with SQLite,
 * checks its integrity and compares every entry's text.
 */
#include "crashcontent.h"
#include "store/diarystore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QThread>

class CrashSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLosesNothingSaved();
};

void CrashSafetyTest::killedWhileSavingLosesNothingSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    const QString saver = QCoreApplication::applicationDirPath() + QStringLiteral("/crashsaver");
    QRandomGenerator random(20261213);
    QList<long> confirmed;
    long next = 1;
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    // A few hundred rounds, bounded to about a minute.
    while (rounds < 300 && clock.elapsed() < 60000) {
        ++rounds;
        QProcess child;
        child.start(saver, {path, QString::number(next)});
        QVERIFY(child.waitForStarted());
        // The delay is 20 to 119 ms, so a kill can fall during start-up, while the diary is being
        // made or in the middle of a save.
        QThread::msleep(random.bounded(20, 120));
        child.kill();
        child.waitForFinished();
        for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("saved "))
                confirmed << line.mid(6).toLong();
        // Leaves a wide gap between the rounds' numbers: 1, 100001, 200001 and so on, so that a
        // number points to the round that saved it.
        next += 100000;

        // Killed before the new diary was made, there is no diary yet, and no save returned.
        if (!QFile::exists(path)) {
            QVERIFY(confirmed.isEmpty());
            continue;
        }
        // Reopen: the file is sound and every save that returned is there, intact.
        const QString name = QStringLiteral("check%1").arg(rounds);
        {
            // The connection and its query live in this block because Qt requires both to be gone
            // before removeDatabase is called.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(path);
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(query.exec(QStringLiteral("SELECT \"Entry Date\", \"Entry\" FROM \"Date Sort\"")));
            QSet<long> present;
            while (query.next()) {
                const long number = static_cast<long>(query.value(0).toLongLong());
                // Covers unconfirmed entries too: a kill between the store and the printed line
                // leaves an entry that was never reported but must still be whole.
                QCOMPARE(query.value(1).toString(), crashContent(number));
                present.insert(number);
            }
            // The list is never cleared, so each round also proves that earlier rounds' saves
            // survived the latest kill.
            for (const long number : std::as_const(confirmed))
                QVERIFY2(present.contains(number), qPrintable(QStringLiteral("entry %1 was lost").arg(number)));
        }
        QSqlDatabase::removeDatabase(name);
    }
    qInfo("%d rounds, %lld confirmed saves, %lld ms", rounds, static_cast<long long>(confirmed.size()),
          static_cast<long long>(clock.elapsed()));
    // Without some confirmed saves the checks above would pass with nothing to check.
    QVERIFY(confirmed.size() > 10);
}

QTEST_GUILESS_MAIN(CrashSafetyTest)
#include "crashsafety_test.moc"
