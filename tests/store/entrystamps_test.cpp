#include "store/diarystore.h"
#include "store/entrystamps.h"
#include "store/storetesting.h"
#include "support/rawdiary.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using RawDiary::sql;
using StoreTesting::addEntry;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// A diary as the release before stamps wrote it, created on 2026-01-10.
void makeVersionThreeDiary(const QString &path, const QStringList &entries)
{
    QString statements = QStringLiteral(
        "CREATE TABLE \"Date Sort\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Entry Date\" TEXT NOT NULL DEFAULT '', "
        "\"Entry\" TEXT NOT NULL DEFAULT '', \"Sort Key\" TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX \"Date Sort Order\" ON \"Date Sort\" (\"Sort Key\", \"Entry Date\");"
        "CREATE TABLE \"Diary Info\" (\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT NOT NULL);"
        "INSERT INTO \"Diary Info\" VALUES ('Created', '2026-01-10');"
        "PRAGMA user_version = 3;");
    for (int at = 0; at < entries.size(); ++at)
        statements += QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-%1', '%2');")
                          .arg(at + 11)
                          .arg(entries[at]);
    sql(path, statements);
}

// The stamps of every row, by id: key, version, history, changed.
QList<QStringList> stamps(const QString &path)
{
    return sql(path, QStringLiteral("SELECT \"Entry Key\", \"Version\", \"History\", \"Changed\" FROM \"Date Sort\" "
                                    "ORDER BY \"Id\""));
}

QList<QStringList> tombstones(const QString &path)
{
    return sql(path, QStringLiteral("SELECT \"Entry Key\", \"Version\", \"History\" FROM \"Deleted Entries\" "
                                    "ORDER BY \"Deleted\""));
}

const QRegularExpression Token(QStringLiteral("^[0-9a-f]{32}$"));
const QRegularExpression Time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));

} // namespace

/** Every entry carries an identity shared by the copies of its diary, a version given anew at
 *  each change, the versions it had before and the time of its last change; a deletion is
 *  recorded. Whoever writes the diary, this program or another tool. */
class EntryStampsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savesAreStamped();
    void otherToolsAreStamped_data();
    void otherToolsAreStamped();
    void encryptionKeepsVersions();
    void copiesBroughtToThisVersionApartAgree();
    void historyKeepsTheLastVersions();
    void droppedTriggersComeBack();
    void knowsAndJoinsHistories();
    void rowCopiedByAnotherToolIsAnEntryOfItsOwn();
    void diaryWithoutACreationDayDerivesAlike();
    void encryptedDiaryKeepsNoVersionMadeFromItsWords();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void EntryStampsTest::init()
{
    m_path = m_dir.filePath(QStringLiteral("diary-%1.mdb").arg(QString::fromLatin1(QTest::currentTestFunction())) +
                            QString::fromLatin1(QTest::currentDataTag()));
    QFile::remove(m_path);
}

void EntryStampsTest::savesAreStamped()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("first words")));
    const QStringList created = stamps(m_path).value(0);
    QVERIFY2(Token.match(created.value(0)).hasMatch(), qPrintable(created.value(0)));
    QVERIFY(Token.match(created.value(1)).hasMatch());
    QCOMPARE(created.value(2), QString());
    QVERIFY2(Time.match(created.value(3)).hasMatch(), qPrintable(created.value(3)));

    // Saved unchanged: no new version.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-05"), QStringLiteral("first words")}));
    QCOMPARE(stamps(m_path).value(0), created);
    // The date and the words changed in one save are one new version.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-06"), QStringLiteral("second words")}));
    const QStringList changed = stamps(m_path).value(0);
    QCOMPARE(changed.value(0), created.value(0));
    QVERIFY(changed.value(1) != created.value(1));
    QCOMPARE(changed.value(2), created.value(1));
    QVERIFY(changed.value(3) >= created.value(3));
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-06"), QStringLiteral("third words")}));
    const QStringList third = stamps(m_path).value(0);
    QCOMPARE(third.value(2), created.value(1) + QLatin1Char(' ') + changed.value(1));

    // Deleted: the version deleted and its history are recorded.
    QVERIFY(store.deleteCurrent());
    QCOMPARE(tombstones(m_path), (QList<QStringList>{{third.value(0), third.value(1), third.value(2)}}));
    // An import stamps each entry as a new one.
    int given = 0;
    DiaryStore::ImportCount count;
    QVERIFY(store.importEntries(
        [&given]() -> std::optional<DiaryStore::ImportedEntry> {
            if (given++ < 2)
                return DiaryStore::ImportedEntry{QStringLiteral("2026-04-0%1").arg(given), QStringLiteral("imported %1").arg(given)};
            return std::nullopt;
        },
        2, {}, &count));
    const QList<QStringList> imported = stamps(m_path);
    QCOMPARE(imported.size(), 2);
    QVERIFY(imported[0].value(0) != imported[1].value(0));
    QCOMPARE(imported[0].value(2), QString());
}

void EntryStampsTest::otherToolsAreStamped_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

void EntryStampsTest::otherToolsAreStamped()
{
    QFETCH(bool, encrypted);
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("ours")));
        if (encrypted)
            QVERIFY(store.encryptEntries(PassPhrase));
    }
    const QStringList ours = stamps(m_path).value(0);
    sql(m_path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-03-06', 'theirs')"));
    const QStringList theirs = stamps(m_path).value(1);
    QVERIFY(Token.match(theirs.value(0)).hasMatch());
    QVERIFY(Token.match(theirs.value(1)).hasMatch());
    QVERIFY(Time.match(theirs.value(3)).hasMatch());
    // A change of the date alone is a change of the entry; one of another column is not.
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry Date\" = '2026-03-07' WHERE \"Id\" = 1"));
    const QStringList redated = stamps(m_path).value(0);
    QVERIFY(redated.value(1) != ours.value(1));
    QCOMPARE(redated.value(2), ours.value(1));
    sql(m_path, QStringLiteral("UPDATE \"Date Sort\" SET \"Sort Key\" = '' WHERE \"Id\" = 1"));
    QCOMPARE(stamps(m_path).value(0), redated);
    sql(m_path, QStringLiteral("DELETE FROM \"Date Sort\" WHERE \"Id\" = 2"));
    QCOMPARE(tombstones(m_path), (QList<QStringList>{{theirs.value(0), theirs.value(1), QString()}}));
    // Our store reads what the tools stamped, and its save takes the tool's change as known.
    DiaryStore store;
    QVERIFY(store.open(m_path));
    if (encrypted)
        QVERIFY(store.unlock(PassPhrase));
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-07"), QStringLiteral("ours again")}));
    QCOMPARE(stamps(m_path).value(0).value(2), ours.value(1) + QLatin1Char(' ') + redated.value(1));
}

void EntryStampsTest::encryptionKeepsVersions()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("one")));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-06"), QStringLiteral("two")));
    QVERIFY(store.moveFirst());
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-05"), QStringLiteral("one, again")}));
    const QList<QStringList> before = stamps(m_path);
    // Sealed, an entry says the same: it keeps its version, hidden under the diary's key so that
    // nothing of the entry's words can be learnt from it; opened, it shows it again.
    QVERIFY(store.encryptEntries(PassPhrase));
    const QList<QStringList> hidden = stamps(m_path);
    for (int row = 0; row < before.size(); ++row) {
        QCOMPARE(hidden[row].value(0), before[row].value(0));
        QCOMPARE(hidden[row].value(1).size(), 48);
        QVERIFY(!hidden[row].value(2).contains(before[row].value(2).section(QLatin1Char(' '), 0, 0)) ||
                before[row].value(2).isEmpty());
    }
    QVERIFY(store.decryptEntries());
    QCOMPARE(stamps(m_path), before);
    // The triggers are all back.
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Stamp Entry (%'")),
             QList<QStringList>{{QStringLiteral("5")}});
    QVERIFY(store.moveFirst());
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-05"), QStringLiteral("one, changed")}));
    QCOMPARE(stamps(m_path).value(0).value(2).split(QLatin1Char(' ')).last(), before.value(0).value(1));
}

void EntryStampsTest::copiesBroughtToThisVersionApartAgree()
{
    // One diary of the earlier release, copied to two machines; on one, an entry is changed and
    // one is added before this version opens either.
    const QString desk = m_dir.filePath(QStringLiteral("desk.mdb"));
    const QString laptop = m_dir.filePath(QStringLiteral("laptop.mdb"));
    QFile::remove(desk);
    QFile::remove(laptop);
    makeVersionThreeDiary(desk, {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    QVERIFY(QFile::copy(desk, laptop));
    sql(laptop, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'beta, changed' WHERE \"Id\" = 2;"
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-20', 'delta')"));
    for (const QString &path : {desk, laptop}) {
        DiaryStore store;
        QVERIFY(store.open(path));
    }
    const QList<QStringList> onDesk = stamps(desk);
    const QList<QStringList> onLaptop = stamps(laptop);
    QCOMPARE(onDesk.size(), 3);
    QCOMPARE(onLaptop.size(), 4);
    // The same entries have the same identity; unchanged ones the same version.
    for (int at = 0; at < 3; ++at)
        QCOMPARE(onLaptop[at].value(0), onDesk[at].value(0));
    QCOMPARE(onLaptop[0].value(1), onDesk[0].value(1));
    QCOMPARE(onLaptop[2].value(1), onDesk[2].value(1));
    QVERIFY(onLaptop[1].value(1) != onDesk[1].value(1));
    QCOMPARE(onDesk[0].value(0), QString::fromLatin1(EntryStamps::derivedKey("2026-01-10", 1)));
    QVERIFY(Token.match(onLaptop[3].value(1)).hasMatch());
}

void EntryStampsTest::historyKeepsTheLastVersions()
{
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("0")));
    QStringList versions{stamps(m_path).value(0).value(1)};
    for (int change = 1; change <= EntryStamps::KeptVersions + 5; ++change) {
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-05"), QString::number(change)}));
        versions << stamps(m_path).value(0).value(1);
    }
    const QStringList history = stamps(m_path).value(0).value(2).split(QLatin1Char(' '));
    QCOMPARE(history.size(), EntryStamps::KeptVersions);
    QCOMPARE(history, versions.mid(versions.size() - 1 - EntryStamps::KeptVersions, EntryStamps::KeptVersions));
}

void EntryStampsTest::droppedTriggersComeBack()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
    }
    // Another tool drops the triggers and adds rows without stamps.
    sql(m_path, QStringLiteral("DROP TRIGGER \"Stamp Entry (insert)\"; DROP TRIGGER \"Stamp Entry (update)\";"
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-01', 'a');"
                               "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2026-01-02', 'b')"));
    QCOMPARE(stamps(m_path).value(0).value(0), QString());
    DiaryStore store;
    QVERIFY(store.open(m_path));
    const QList<QStringList> stamped = stamps(m_path);
    QVERIFY(Token.match(stamped.value(0).value(0)).hasMatch());
    QVERIFY(Token.match(stamped.value(1).value(1)).hasMatch());
    QVERIFY(stamped.value(0).value(0) != stamped.value(1).value(0));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'Stamp Entry (%'")),
             QList<QStringList>{{QStringLiteral("5")}});
}

void EntryStampsTest::knowsAndJoinsHistories()
{
    QVERIFY(EntryStamps::knows("b", "b", "a"));
    QVERIFY(EntryStamps::knows("a", "b", "x a"));
    QVERIFY(!EntryStamps::knows("c", "b", "a"));
    QVERIFY(!EntryStamps::knows("", "b", "a"));
    QVERIFY(!EntryStamps::knows("a", "b", "aa"));
    QCOMPARE(EntryStamps::joinedHistory("a b", "b c"), QByteArray("a b c"));
    QCOMPARE(EntryStamps::joinedHistory("", "c"), QByteArray("c"));
    QByteArray many;
    for (int at = 0; at < EntryStamps::KeptVersions + 3; ++at)
        many += (many.isEmpty() ? "" : " ") + QByteArray::number(at);
    QCOMPARE(EntryStamps::joinedHistory(many, "x").split(' ').size(), EntryStamps::KeptVersions);
    QVERIFY(EntryStamps::joinedHistory(many, "x").endsWith(" x"));
    QCOMPARE(EntryStamps::splitKey("k", "v"), EntryStamps::splitKey("k", "v"));
    QVERIFY(EntryStamps::splitKey("k", "v") != EntryStamps::splitKey("k", "w"));
}

void EntryStampsTest::rowCopiedByAnotherToolIsAnEntryOfItsOwn()
{
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        QVERIFY(addEntry(store, QStringLiteral("2026-03-05"), QStringLiteral("original")));
    }
    // A database browser's "duplicate record": every column but the id.
    sql(m_path, QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\", \"Entry Key\", \"Version\", "
                               "\"History\", \"Changed\") SELECT \"Entry Date\", \"Entry\", \"Sort Key\", \"Entry Key\", "
                               "\"Version\", \"History\", \"Changed\" FROM \"Date Sort\""));
    const QList<QStringList> rows = stamps(m_path);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].value(0) != rows[1].value(0));
    QVERIFY(Token.match(rows[1].value(0)).hasMatch());
}

void EntryStampsTest::diaryWithoutACreationDayDerivesAlike()
{
    // Made by another tool: no "Diary Info", so no day of creation. Every copy of it derives the
    // same identities, on whatever day it is brought to this version.
    sql(m_path, QStringLiteral("CREATE TABLE \"Date Sort\" (\"Entry Date\" TEXT, \"Entry\" TEXT);"
                               "INSERT INTO \"Date Sort\" VALUES ('2026-01-01', 'one')"));
    DiaryStore store;
    QVERIFY(store.open(m_path));
    QCOMPARE(stamps(m_path).value(0).value(0), QString::fromLatin1(EntryStamps::derivedKey("", 1)));
}

void EntryStampsTest::encryptedDiaryKeepsNoVersionMadeFromItsWords()
{
    // Brought to this version in the clear, its entries' versions come from their words; once
    // encrypted, no such version is left in the file, in the entries or their deletions.
    makeVersionThreeDiary(m_path, {QStringLiteral("I told Ann the truth"), QStringLiteral("second")});
    QByteArray derived;
    {
        DiaryStore store;
        QVERIFY(store.open(m_path));
        derived = sql(m_path, QStringLiteral("SELECT \"Version\" FROM \"Date Sort\" WHERE \"Id\" = 1")).value(0).value(0).toLatin1();
        QCOMPARE(derived, EntryStamps::derivedVersion(EntryStamps::derivedKey("2026-01-10", 1), "2026-01-11",
                                                      "I told Ann the truth"));
        QVERIFY(store.moveLast());
        QVERIFY(store.deleteCurrent());
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    QVERIFY(!RawDiary::fileBytes(m_path).contains(derived));
    QCOMPARE(sql(m_path, QStringLiteral("SELECT count(*) FROM \"Deleted Entries\" WHERE length(\"Version\") = 48"))
                 .value(0)
                 .value(0),
             QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(EntryStampsTest)
#include "entrystamps_test.moc"
