/*
 * Checks the drafts a diary keeps of text that is typed but not yet saved. Each store acts as one
 * program run, known by its owner name, and has at most one draft in the shared file. The tests
 * follow a draft until a save, deletion or discard removes it, until another run takes it over, or
 * until encryption changes its form. Results are read both through the store and from the raw
 * file, since sealed text must not be found there in the clear.
 */
#include "store/diarystore.h"
#include "support/rawdiary.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using RawDiary::sql;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky");

// One diary file in a temporary folder, which several stores may open at once as different runs.
// Declare it before the stores that use it, so that they are closed before the folder is removed.
struct Diary
{
    Diary() { path = directory.filePath(QStringLiteral("diary.mdb")); }

    // A store of this diary for the run with that owner, on its first record.
    std::unique_ptr<DiaryStore> open(const QString &owner)
    {
        // Gives null if the diary can't be opened. An encrypted diary is unlocked with the shared
        // pass phrase, a plain one skips that step, so callers need not know which it is.
        auto store = std::make_unique<DiaryStore>();
        if (!store->open(path))
            return nullptr;
        store->setDraftOwner(owner);
        if (store->isLocked())
            store->unlock(PassPhrase);
        store->moveFirst();
        return store;
    }

    void addEntries(const QStringList &texts, bool encrypted = false)
    {
        // This store is closed on return; the runs opened later read the entries from the file.
        DiaryStore store;
        QVERIFY(store.open(path));
        for (const QString &text : texts) {
            QVERIFY(store.addNew());
            QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("01-01-2026"), text}));
        }
        if (encrypted)
            QVERIFY(store.encryptEntries(PassPhrase));
    }

    // The drafts as another program sees them: owner, record and date.
    QList<QStringList> rows() const
    {
        // Sorting by owner gives a fixed order for comparisons. All values come back as text, so
        // record 1 appears as "1".
        return sql(path, QStringLiteral("SELECT \"Owner\", \"Record\", \"Entry Date\" FROM \"Drafts\" ORDER BY \"Owner\""));
    }

    QTemporaryDir directory;
    QString path;
};

} // namespace

class DiaryDraftsTest : public QObject
{
    Q_OBJECT

private slots:
    void draftIsDroppedByEveryWriteAndDiscard_data();
    void draftIsDroppedByEveryWriteAndDiscard();
    void otherRunsSeeDraftsAndTakeThemOver();
    void draftOfAnEncryptedDiaryIsSealed();
    void busyDiaryRefusesTheDraftAtOnce();
    void draftsFollowTheEntriesIntoAndOutOfEncryption();
    void noDraftInTheClearIntoADiaryEncryptedElsewhere();
};

void DiaryDraftsTest::draftIsDroppedByEveryWriteAndDiscard_data()
{
    // The text in "end" selects the branch that finishes the edit, and "draftsLeft" is the number
    // of draft rows expected afterwards.
    QTest::addColumn<bool>("newEntry");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("draftsLeft");
    QTest::newRow("saved") << false << QStringLiteral("save") << 0;
    QTest::newRow("deleted") << false << QStringLiteral("delete") << 0;
    QTest::newRow("dropped, as Exit does") << false << QStringLiteral("drop") << 0;
    QTest::newRow("moved away, which writes it") << false << QStringLiteral("move") << 0;
    QTest::newRow("a new entry saved") << true << QStringLiteral("save") << 0;
    QTest::newRow("a new entry discarded") << true << QStringLiteral("cancel") << 0;
    QTest::newRow("a save refused: the draft stays") << false << QStringLiteral("refused") << 1;
}

void DiaryDraftsTest::draftIsDroppedByEveryWriteAndDiscard()
{
    QFETCH(bool, newEntry);
    QFETCH(QString, end);
    QFETCH(int, draftsLeft);
    Diary diary;
    // The second entry gives the "move" case somewhere to go from the first.
    diary.addEntries({QStringLiteral("{\\rtf1 one}"), QStringLiteral("{\\rtf1 two}")});
    const std::unique_ptr<DiaryStore> store = diary.open(QStringLiteral("run A"));
    QVERIFY(store);
    if (newEntry)
        QVERIFY(store->addNew());
    const PendingEdit edit{QStringLiteral("02-02-2026"), QStringLiteral("{\\rtf1 typed}")};
    QVERIFY(store->writeDraft(PendingEdit{QStringLiteral("02-02-2026"), QStringLiteral("{\\rtf1 ty}")}));
    QVERIFY(store->writeDraft(edit));
    // One draft a run, replaced as typing goes on.
    QCOMPARE(diary.rows(), (QList<QStringList>{{QStringLiteral("run A"), newEntry ? QStringLiteral("0") : QStringLiteral("1"),
                                                QStringLiteral("02-02-2026")}}));
    if (end == QLatin1String("save")) {
        QVERIFY(store->updateRecord(edit));
    } else if (end == QLatin1String("delete")) {
        QVERIFY(store->deleteCurrent());
    } else if (end == QLatin1String("drop")) {
        QVERIFY(store->dropDraft());
    } else if (end == QLatin1String("move")) {
        // Stands in for the editor: the store asks it for the pending text when moving away, and
        // so writes the edit without an explicit save.
        struct Source : PendingEditSource
        {
            PendingEdit edit;
            std::optional<PendingEdit> pendingEdit() override { return edit; }
            void pendingEditWritten() override {}
        } source;
        source.edit = edit;
        store->setPendingEditSource(&source);
        QVERIFY(store->moveNext());
        // The source is a local of this branch, so the store must let go of it before the branch
        // ends.
        store->setPendingEditSource(nullptr);
    } else if (end == QLatin1String("cancel")) {
        store->cancelNew();
    } else {
        // Changes the record behind the store's back. What the store read is now out of date, so
        // its save is refused, and the draft has to stay as the typed text was not written.
        sql(diary.path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'changed elsewhere' WHERE rowid = 1"));
        QVERIFY(!store->updateRecord(edit));
    }
    QCOMPARE(diary.rows().size(), draftsLeft);
}

void DiaryDraftsTest::otherRunsSeeDraftsAndTakeThemOver()
{
    Diary diary;
    diary.addEntries({QStringLiteral("{\\rtf1 one}")});
    {
        // Both stores close at the end of this block with their drafts unsaved, like runs that
        // ended abruptly, and the rows stay for the next run to find.
        const std::unique_ptr<DiaryStore> a = diary.open(QStringLiteral("run A"));
        QVERIFY(a->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 one and more}")}));
        const std::unique_ptr<DiaryStore> c = diary.open(QStringLiteral("run C"));
        QVERIFY(c->addNew());
        // Sets the two drafts' times apart, so that the newest-first order checked below is
        // certain.
        QTest::qWait(5);
        QVERIFY(c->writeDraft(PendingEdit{QStringLiteral("03-03-2026"), QStringLiteral("{\\rtf1 brand new}")}));
        // A run sees its own draft nowhere among the others'.
        QCOMPARE(a->draftsOfOthers().size(), 1);
    }
    const std::unique_ptr<DiaryStore> b = diary.open(QStringLiteral("run B"));
    const QList<Draft> drafts = b->draftsOfOthers();
    QCOMPARE(drafts.size(), 2);
    // Newest first; the entry itself is untouched by any draft.
    QCOMPARE(drafts[0].owner, QStringLiteral("run C"));
    // Record 0 marks a draft of a new entry, which has no record in the diary yet; the other draft
    // belongs to record 1.
    QCOMPARE(drafts[0].recordId, 0);
    QCOMPARE(drafts[0].entry, QStringLiteral("{\\rtf1 brand new}"));
    QCOMPARE(drafts[1].recordId, 1);
    QCOMPARE(drafts[1].entryDate, QStringLiteral("01-01-2026"));
    QCOMPARE(drafts[1].entry, QStringLiteral("{\\rtf1 one and more}"));
    QVERIFY(drafts[1].written.isValid());
    QCOMPARE(b->current()->entry, QStringLiteral("{\\rtf1 one}"));

    // Taking over changes the owner and keeps the record and date, while dropping removes the row.
    // Only the draft that was run A's is left, now under run B.
    QVERIFY(b->adoptDraft(QStringLiteral("run A")));
    QVERIFY(b->dropDraftOf(QStringLiteral("run C")));
    QCOMPARE(diary.rows(), (QList<QStringList>{{QStringLiteral("run B"), QStringLiteral("1"), QStringLiteral("01-01-2026")}}));
    QVERIFY(b->draftsOfOthers().isEmpty());
    // The draft taken over is the run's own now: its save drops it.
    QVERIFY(b->updateRecord(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 one and more}")}));
    QVERIFY(diary.rows().isEmpty());
}

void DiaryDraftsTest::draftOfAnEncryptedDiaryIsSealed()
{
    Diary diary;
    diary.addEntries({QStringLiteral("{\\rtf1 one}")}, true);
    {
        const std::unique_ptr<DiaryStore> a = diary.open(QStringLiteral("run A"));
        QVERIFY(!a->isLocked());
        QVERIFY(a->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 Marigold}")}));
        // Moves what is still in SQLite's write-ahead log into the database file, so that the byte
        // search below covers the draft.
        a->checkpoint();
    }
    const QList<QStringList> stored = sql(diary.path, QStringLiteral("SELECT \"Entry\" FROM \"Drafts\""));
    QCOMPARE(stored.size(), 1);
    // This prefix marks sealed text; the second check makes sure the typed word is not left
    // anywhere in the bytes read.
    QVERIFY(stored[0][0].startsWith(QLatin1String("QENC1:")));
    QVERIFY(!RawDiary::fileBytes(diary.path).contains("Marigold"));
    // Unlocked, another run reads it; locked, there is nothing it can offer.
    const std::unique_ptr<DiaryStore> b = diary.open(QStringLiteral("run B"));
    // If there were no draft, value(0) would give a default one, so the comparison fails instead
    // of reading past the end of the list.
    QCOMPARE(b->draftsOfOthers().value(0).entry, QStringLiteral("{\\rtf1 Marigold}"));
    // Opened directly and not through the helper, which would unlock it.
    DiaryStore locked;
    QVERIFY(locked.open(diary.path));
    locked.setDraftOwner(QStringLiteral("run C"));
    QVERIFY(locked.draftsOfOthers().isEmpty());
    QVERIFY(locked.moveFirst());
    // Without the key the text can't be sealed, so the draft is refused rather than stored in the
    // clear.
    QVERIFY(!locked.writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("x")}));
}

void DiaryDraftsTest::busyDiaryRefusesTheDraftAtOnce()
{
    Diary diary;
    diary.addEntries({QStringLiteral("{\\rtf1 one}")});
    const std::unique_ptr<DiaryStore> store = diary.open(QStringLiteral("run A"));
    // A plain SQLite connection plays the other program and holds the write lock from BEGIN
    // IMMEDIATE to ROLLBACK.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(diary.path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!store->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 typed}")}));
    // It did not wait the five seconds the store's own writes wait for another program.
    QVERIFY(waited.elapsed() < 4000);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The refusal has no lasting effect: once the lock is gone, the same draft is accepted.
    QVERIFY(store->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 typed}")}));
}

void DiaryDraftsTest::draftsFollowTheEntriesIntoAndOutOfEncryption()
{
    Diary diary;
    diary.addEntries({QStringLiteral("{\\rtf1 one}")});
    const std::unique_ptr<DiaryStore> store = diary.open(QStringLiteral("run A"));
    QVERIFY(store->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 Marigold}")}));
    // The draft was written in the clear before this call, so encrypting has to convert the drafts
    // along with the entries.
    QVERIFY(store->encryptEntries(PassPhrase));
    QVERIFY(store->checkpoint());
    QVERIFY(sql(diary.path, QStringLiteral("SELECT \"Entry\" FROM \"Drafts\"")).value(0).value(0).startsWith(QLatin1String("QENC1:")));
    // Searching the bytes goes further than the query above: SQLite can leave old content in pages
    // or parts of pages that no row uses any more.
    QVERIFY(!RawDiary::fileBytes(diary.path).contains("Marigold"));
    {
        const std::unique_ptr<DiaryStore> other = diary.open(QStringLiteral("run B"));
        QCOMPARE(other->draftsOfOthers().value(0).entry, QStringLiteral("{\\rtf1 Marigold}"));
    }
    // Decrypting must turn the drafts back as well; a sealed draft would be unreadable once the
    // diary has no key.
    QVERIFY(store->decryptEntries());
    QCOMPARE(sql(diary.path, QStringLiteral("SELECT \"Entry\" FROM \"Drafts\"")).value(0).value(0),
             QStringLiteral("{\\rtf1 Marigold}"));
    const std::unique_ptr<DiaryStore> other = diary.open(QStringLiteral("run B"));
    QCOMPARE(other->draftsOfOthers().value(0).entry, QStringLiteral("{\\rtf1 Marigold}"));
}

void DiaryDraftsTest::noDraftInTheClearIntoADiaryEncryptedElsewhere()
{
    Diary diary;
    diary.addEntries({QStringLiteral("{\\rtf1 one}")});
    // Opened while the diary is still plain, so this store holds no key when the other run
    // encrypts the file.
    const std::unique_ptr<DiaryStore> plain = diary.open(QStringLiteral("run A"));
    {
        const std::unique_ptr<DiaryStore> other = diary.open(QStringLiteral("run B"));
        QVERIFY(other->encryptEntries(PassPhrase));
    }
    // The store has to notice the change made by the other run when it writes, and refuse; going
    // by what it knew at opening would put clear text into an encrypted diary.
    QVERIFY(!plain->writeDraft(PendingEdit{QStringLiteral("01-01-2026"), QStringLiteral("{\\rtf1 Marigold}")}));
    QVERIFY(plain->checkpoint());
    // The earlier checkpoint brings logged writes into the file, so a trace of the refused draft
    // would show here.
    QVERIFY(!RawDiary::fileBytes(diary.path).contains("Marigold"));
}

QTEST_GUILESS_MAIN(DiaryDraftsTest)
#include "diarydrafts_test.moc"
