#include "store/diarystore.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using RawDiary::fileBytes;
using RawDiary::sql;
using StoreTesting::addEntry;
using StoreTesting::Controls;
using StoreTesting::records;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

QStringList entriesOf(const QList<DiaryRecord> &all)
{
    QStringList texts;
    for (const DiaryRecord &record : all)
        texts << record.entry;
    return texts;
}

} // namespace

/** A file-sync service delivers the other machine's copy of the diary by writing it under a
 *  temporary name and renaming it over the diary; a person may move the file away or remove
 *  it. The store follows the file at the diary's path and never writes to one that lost its
 *  name there. */
class DiaryFollowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveAfterTheFileWasReplaced_data();
    void saveAfterTheFileWasReplaced();
    void replacedFileIsShownWhenNothingIsTyped();
    void entryFoundByItsIdentityUnderAnotherId();
    void removedFileIsWrittenAgain();
    void fileThatCannotBeWrittenAgainKeepsWritesOff();
    void replacementThatIsNoDiaryIsRefused();
    void encryptedDiaryReplaced_data();
    void encryptedDiaryReplaced();
    void deleteAfterTheFileWasReplaced();
    void writesOverAVersionNeverShownAreRefusedOnce_data();
    void writesOverAVersionNeverShownAreRefusedOnce();
    void conversionWhileTheFileIsReplacedChangesNothing();

private:
    // Puts a copy of the diary, changed by the SQL given, in place of the diary by rename, as a
    // file-sync service does; the file replaced is kept under another name, to check that
    // nothing more was written to it.
    void replaceWithCopy(const QString &changes);

    QTemporaryDir m_dir;
    QString m_path;
    QString m_replaced;
};

void DiaryFollowTest::init()
{
    m_dir = QTemporaryDir();
    m_path = m_dir.filePath(QStringLiteral("diary.mdb"));
    m_replaced = m_dir.filePath(QStringLiteral("replaced.mdb"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-01"), QStringLiteral("first")));
    QVERIFY(addEntry(store, QStringLiteral("2026-01-02"), QStringLiteral("second")));
}

void DiaryFollowTest::replaceWithCopy(const QString &changes)
{
    const QString incoming = m_dir.filePath(QStringLiteral(".syncthing.diary.mdb.tmp"));
    QFile::remove(incoming);
    QVERIFY(QFile::copy(m_path, incoming));
    if (!changes.isEmpty())
        sql(incoming, changes);
    // The open diary's file keeps its inode under the other name.
    QFile::remove(m_replaced);
    QVERIFY(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_replaced).constData()) == 0);
    QVERIFY(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(m_path).constData()) == 0);
}

void DiaryFollowTest::saveAfterTheFileWasReplaced_data()
{
    QTest::addColumn<QString>("changes");
    QTest::addColumn<bool>("refusedFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("the other machine added an entry") << QStringLiteral(
        "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-03', 'from the other machine')")
                                                      << false << QString()
                                                      << QStringList{QStringLiteral("first"), QStringLiteral("second, edited here"),
                                                                     QStringLiteral("from the other machine")};
    QTest::newRow("the other machine changed this entry")
        << QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'second, changed there' WHERE \"Entry\" = 'second'") << true
        << QStringLiteral("changed this entry")
        << QStringList{QStringLiteral("first"), QStringLiteral("second, edited here")};
    QTest::newRow("the other machine deleted this entry")
        << QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'second'") << true
        << QStringLiteral("deleted this entry")
        << QStringList{QStringLiteral("first"), QStringLiteral("second, edited here")};
}

void DiaryFollowTest::saveAfterTheFileWasReplaced()
{
    QFETCH(QString, changes);
    QFETCH(bool, refusedFirst);
    QFETCH(QString, message);
    QFETCH(QStringList, entries);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    Controls controls;
    store.setPendingEditSource(&controls);
    QList<DiaryStore::FileEvent::Kind> told;
    store.setFileObserver([&told](const DiaryStore::FileEvent &event) { told << event.kind; });
    QVERIFY(store.moveLast());
    controls.edit = PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("second, edited here")};
    replaceWithCopy(changes);
    const QByteArray replacedBefore = fileBytes(m_replaced);
    QCOMPARE(store.fileAtPath(), DiaryStore::FileAtPath::Replaced);

    Result saved = store.updateRecord(*controls.edit);
    QCOMPARE(told, QList<DiaryStore::FileEvent::Kind>{DiaryStore::FileEvent::Kind::Replaced});
    QCOMPARE(store.fileAtPath(), DiaryStore::FileAtPath::Same);
    QCOMPARE(bool(saved), !refusedFirst);
    if (refusedFirst) {
        QVERIFY2(saved.error.contains(message), qPrintable(saved.error));
        // Saving again stores the text typed here.
        saved = store.updateRecord(*controls.edit);
        QVERIFY2(saved, qPrintable(saved.error));
    }
    controls.edit.reset();
    // Nothing was written to the file that lost its name; the file at the path holds it all.
    QCOMPARE(fileBytes(m_replaced), replacedBefore);
    QStringList stored;
    for (const QStringList &row : sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Sort Key\"")))
        stored << row.value(0);
    QCOMPARE(stored, entries);
    QCOMPARE(entriesOf(records(store)), entries);
}

void DiaryFollowTest::replacedFileIsShownWhenNothingIsTyped()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.moveLast());
    replaceWithCopy(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'second, changed there' WHERE \"Entry\" = 'second';"
                                   "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-03', 'third')"));
    const quint64 generation = store.fileGeneration();
    QVERIFY(store.followFile());
    QCOMPARE(store.fileGeneration(), generation + 1);
    QCOMPARE(store.current()->entry, QStringLiteral("second, changed there"));
    QCOMPARE(store.currentPosition(), 1);
    QCOMPARE(store.recordCount(), 3);
    QVERIFY(store.moveNext());
    QCOMPARE(store.current()->entry, QStringLiteral("third"));
    // Nothing changed since: following again does nothing.
    QVERIFY(store.followFile());
    QCOMPARE(store.fileGeneration(), generation + 1);
}

void DiaryFollowTest::entryFoundByItsIdentityUnderAnotherId()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    Controls controls;
    store.setPendingEditSource(&controls);
    QVERIFY(store.moveFirst());
    // In the other copy, the first entry stands under another id, and its old id names another
    // entry: the save must reach the same entry, never the one with the same id.
    replaceWithCopy(QStringLiteral(
        "UPDATE \"Date Sort\" SET \"Id\" = 50, \"Sort Key\" = '' WHERE \"Id\" = 1;"
        "INSERT INTO \"Date Sort\" (\"Id\", \"Entry Date\", \"Entry\") VALUES (1, '2026-01-05', 'another entry')"));
    controls.edit = PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("first, edited here")};
    QVERIFY(store.updateRecord(*controls.edit));
    controls.edit.reset();
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Id\", \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("another entry")},
                                 {QStringLiteral("2"), QStringLiteral("second")},
                                 {QStringLiteral("50"), QStringLiteral("first, edited here")}}));
}

void DiaryFollowTest::removedFileIsWrittenAgain()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QString told;
    store.setFileObserver([&told](const DiaryStore::FileEvent &event) {
        if (event.kind == DiaryStore::FileEvent::Kind::WrittenAgain)
            told = event.message;
    });
    QVERIFY(QFile::remove(m_path));
    QCOMPARE(store.fileAtPath(), DiaryStore::FileAtPath::Missing);
    QVERIFY(addEntry(store, QStringLiteral("2026-01-03"), QStringLiteral("third")));
    QVERIFY2(told.contains(m_path), qPrintable(told));
    QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")),
             (QList<QStringList>{{QStringLiteral("first")}, {QStringLiteral("second")}, {QStringLiteral("third")}}));
    QCOMPARE(sql(m_path, QStringLiteral("PRAGMA integrity_check")).value(0).value(0), QStringLiteral("ok"));
    // Moved away with its folder: the folder is made again.
    const QString folder = m_dir.filePath(QStringLiteral("Diaries"));
    const QString inFolder = folder + QStringLiteral("/diary.mdb");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_path, inFolder));
    DiaryStore moved;
    QVERIFY(moved.open(inFolder));
    QVERIFY(QDir().rename(folder, m_dir.filePath(QStringLiteral("Elsewhere"))));
    QVERIFY(addEntry(moved, QStringLiteral("2026-01-04"), QStringLiteral("fourth")));
    QCOMPARE(sql(inFolder, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("4"));
}

void DiaryFollowTest::fileThatCannotBeWrittenAgainKeepsWritesOff()
{
    const QString folder = m_dir.filePath(QStringLiteral("Diaries"));
    const QString path = folder + QStringLiteral("/diary.mdb");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_path, path));
    DiaryStore store;
    QVERIFY(store.open(path));
    QString told;
    store.setFileObserver([&told](const DiaryStore::FileEvent &event) {
        if (event.kind == DiaryStore::FileEvent::Kind::Lost)
            told = event.message;
    });
    // The folder goes, and a file takes its name: the diary cannot be written there again.
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result added = addEntry(store, QStringLiteral("2026-01-03"), QStringLiteral("third"));
    QVERIFY(!added);
    QVERIFY2(added.error.contains(QStringLiteral("could not be written again")), qPrintable(added.error));
    QCOMPARE(told, added.error);
    QVERIFY(store.isNewRecord());
    // Once it can be written, the next save writes the diary again, with the new entry.
    QVERIFY(QFile::remove(folder));
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-03"), QStringLiteral("third")}));
    QCOMPARE(sql(path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("3"));
}

void DiaryFollowTest::replacementThatIsNoDiaryIsRefused()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.moveFirst());
    const QByteArray diary = fileBytes(m_path);
    QFile::remove(m_replaced);
    QVERIFY(QFile::rename(m_path, m_replaced));
    QFile junk(m_path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("half a file");
    junk.close();
    const Result saved = store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("first, edited")});
    QVERIFY(!saved);
    QVERIFY2(saved.error.contains(QStringLiteral("cannot be used")), qPrintable(saved.error));
    QCOMPARE(fileBytes(m_path), QByteArray("half a file"));
    QCOMPARE(fileBytes(m_replaced), diary);
    // The service puts a whole diary there again: the next save goes into it.
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QFile::copy(m_replaced, m_path));
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("first, edited")}));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")).value(0).value(0),
             QStringLiteral("first, edited"));
}

void DiaryFollowTest::encryptedDiaryReplaced_data()
{
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("a copy under the same key") << true;
    QTest::newRow("a copy encrypted anew under another key") << false;
}

void DiaryFollowTest::encryptedDiaryReplaced()
{
    QFETCH(bool, sameKey);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.encryptEntries(PassPhrase));
    QVERIFY(store.moveFirst());
    // The other machine's copy, made from this one; under another key it was decrypted and
    // encrypted again there.
    const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
    QVERIFY(QFile::copy(m_path, other));
    {
        DiaryStore there;
        QVERIFY(there.open(other));
        QVERIFY(there.unlock(PassPhrase));
        QVERIFY(addEntry(there, QStringLiteral("2026-01-03"), QStringLiteral("third")));
        if (!sameKey) {
            QVERIFY(there.decryptEntries());
            QVERIFY(there.encryptEntries(QStringLiteral("Another Pass Phrase")));
        }
    }
    QFile::remove(m_replaced);
    QVERIFY(QFile::rename(m_path, m_replaced));
    QVERIFY(QFile::rename(other, m_path));
    const Result saved = store.updateRecord(PendingEdit{QStringLiteral("2026-01-01"), QStringLiteral("first, edited")});
    QCOMPARE(bool(saved), sameKey);
    QCOMPARE(store.isLocked(), !sameKey);
    QCOMPARE(store.recordCount(), 3);
    // Nothing is ever in the clear in the file.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\" WHERE \"Entry\" NOT LIKE 'QENC1:%'"))
                 .value(0)
                 .value(0),
             QStringLiteral("0"));
    if (sameKey) {
        DiaryStore reopened;
        QVERIFY(reopened.open(m_path));
        QVERIFY(reopened.unlock(PassPhrase));
        QCOMPARE(entriesOf(records(reopened)),
                 (QStringList{QStringLiteral("first, edited"), QStringLiteral("second"), QStringLiteral("third")}));
    }
}

void DiaryFollowTest::deleteAfterTheFileWasReplaced()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.moveFirst());
    // Gone in the copy now at the path: nothing else is deleted in its stead.
    replaceWithCopy(QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Entry\" = 'first';"
                                   "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-03', 'third')"));
    QVERIFY(!store.deleteCurrent());
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\"")).value(0).value(0), QStringLiteral("2"));
    QVERIFY(store.moveFirst());
    QCOMPARE(store.current()->entry, QStringLiteral("second"));
    QVERIFY(store.deleteCurrent());
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\"")), QList<QStringList>{{QStringLiteral("third")}});
}

void DiaryFollowTest::writesOverAVersionNeverShownAreRefusedOnce_data()
{
    QTest::addColumn<bool>("deletion");
    QTest::newRow("a save of the entry as shown") << false;
    QTest::newRow("a deletion") << true;
}

void DiaryFollowTest::writesOverAVersionNeverShownAreRefusedOnce()
{
    QFETCH(bool, deletion);
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(store.moveLast());
    // Nothing typed; the other machine's copy, with this entry changed, arrives before the
    // person's next command.
    replaceWithCopy(QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'second, changed there' WHERE \"Entry\" = 'second'"));
    const Result first = deletion ? store.deleteCurrent()
                                  : store.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("second, kept")});
    QVERIFY(!first);
    QVERIFY2(first.error.contains(QStringLiteral("changed this entry")), qPrintable(first.error));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")).value(1).value(0),
             QStringLiteral("second, changed there"));
    // Now shown as it is there; the person's next command goes through.
    QCOMPARE(store.current()->entry, QStringLiteral("second, changed there"));
    QVERIFY(deletion ? store.deleteCurrent()
                     : store.updateRecord(PendingEdit{QStringLiteral("2026-01-02"), QStringLiteral("second, kept")}));
}

void DiaryFollowTest::conversionWhileTheFileIsReplacedChangesNothing()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    // The other machine's copy arrives while every entry is being encrypted.
    bool replaced = false;
    const Result encrypted = store.encryptEntries(QStringLiteral("Blue Sky at Night"), [&](qint64, qint64) {
        if (!replaced) {
            replaceWithCopy(QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-03', 'third')"));
            replaced = true;
        }
        return true;
    });
    QVERIFY(replaced);
    QVERIFY(!encrypted);
    QVERIFY2(encrypted.error.contains(QStringLiteral("was put in its place")), qPrintable(encrypted.error));
    QVERIFY(!store.isEncrypted());
    // The diary at the path is as the other machine left it, and the store follows it.
    QVERIFY(store.followFile());
    QCOMPARE(store.recordCount(), 3);
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Date Sort\" WHERE \"Entry\" LIKE 'QENC1:%'")).value(0).value(0),
             QStringLiteral("0"));
    QVERIFY(store.encryptEntries(QStringLiteral("Blue Sky at Night")));
}

QTEST_GUILESS_MAIN(DiaryFollowTest)
#include "diaryfollow_test.moc"
