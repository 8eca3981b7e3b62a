/*
 * Kills a separate converter process at random moments while it encrypts or decrypts a diary, then
 * checks that the diary is wholly in one form or the other. The main test fills a diary, times two
 * undisturbed conversions, and then repeats rounds of start, wait, kill and inspect. Each round
 * inspects the raw file first and then reads every entry back through the store.
 */
#include "crashcontent.h"
#include "store/diarystore.h"
#include "support/rawdiary.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString PassPhrase = QStringLiteral("kill me softly");
// Numbers 0 to 2999 give filler texts of 500 to 3499 characters, about six million characters in
// all to convert.
constexpr int Entries = 3000;

// Starts the converter and waits until it works on the entries.
bool startConverting(QProcess &child, const QString &path)
{
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/entryconverter"), {path, PassPhrase});
    if (!child.waitForStarted())
        return false;
    // Waits for a complete line, not just some bytes. If the child ends without printing one, the
    // loop stops too and the comparison below fails.
    while (child.state() == QProcess::Running && !child.canReadLine())
        child.waitForReadyRead(50);
    return child.readLine().trimmed() == "converting";
}

} // namespace

class ConversionSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void killedDuringConversionLeavesTheDiaryWhole();
};

void ConversionSafetyTest::killedDuringConversionLeavesTheDiaryWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        for (int number = 0; number < Entries; ++number) {
            QVERIFY(store.addNew());
            QVERIFY(store.updateRecord(PendingEdit{QString::number(number), crashContent(number)}));
        }
    }
    // One whole conversion there and back, to know how long the work on the entries takes.
    qint64 longest = 0;
    for (int pass = 0; pass < 2; ++pass) {
        QProcess child;
        QVERIFY(startConverting(child, path));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        // The two directions may take different times; the longer one sets the range for the
        // random kills.
        longest = std::max(longest, timer.elapsed());
    }

    // The fixed seed repeats the same delays for the same measured time, though where a kill lands
    // still depends on the machine.
    QRandomGenerator random(20261213);
    QElapsedTimer clock;
    clock.start();
    int rounds = 0;
    int before = 0;
    int after = 0;
    while (rounds < 12 && clock.elapsed() < 60000) {
        ++rounds;
        // Read anew each round, since the previous kill may have left the diary in either form.
        // The key's row is what tells an encrypted diary from a plain one.
        const bool wasEncrypted =
            !RawDiary::sql(path, QStringLiteral("SELECT 1 FROM \"Diary Info\" WHERE \"Name\" = 'Entry Key'")).isEmpty();
        QProcess child;
        QVERIFY(startConverting(child, path));
        // The upper bound is exclusive, so with a longest time of 800 ms the delay is 0 to 800 ms.
        // It counts from the converter's "converting" line, not from the start of the process.
        QThread::msleep(random.bounded(static_cast<quint32>(longest) + 1));
        child.kill();
        child.waitForFinished();

        QCOMPARE(RawDiary::sql(path, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
        const bool holdsKey =
            !RawDiary::sql(path, QStringLiteral("SELECT 1 FROM \"Diary Info\" WHERE \"Name\" = 'Entry Key'")).isEmpty();
        (holdsKey == wasEncrypted ? before : after) += 1;
        // Every entry is in the form the key says: all sealed with the key, all plain without.
        const QList<QStringList> sealed = RawDiary::sql(
            path, QStringLiteral("SELECT count(*) FROM \"Date Sort\" WHERE \"Entry\" LIKE 'QENC1:%'"));
        QCOMPARE(sealed.value(0).value(0).toInt(), holdsKey ? Entries : 0);

        DiaryStore store;
        QVERIFY(store.open(path));
        if (holdsKey)
            QVERIFY(store.unlock(PassPhrase));
        QCOMPARE(store.recordCount(), Entries);
        QVERIFY(store.moveFirst());
        int number = 0;
        do {
            QCOMPARE(store.current()->state, EntryState::Readable);
            // The date field holds the entry's number, so each record tells which text it must
            // have, whatever order the records come in.
            QCOMPARE(store.current()->entry, crashContent(store.current()->entryDate.toLong()));
            ++number;
        } while (store.moveNext() && store.hasCurrent());
        QCOMPARE(number, Entries);
    }
    qInfo("%d rounds: %d left as before, %d as after; a conversion takes about %lld ms", rounds, before, after,
          static_cast<long long>(longest));
}

QTEST_GUILESS_MAIN(ConversionSafetyTest)
#include "conversionsafety_test.moc"
