#include "app/splash.h"
#include "platform/richtextbox.h"
#include "platform/transparentlabel.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "store/diarystore.h"
#include "store/diarybackup.h"
#include "support/rawdiary.h"
#include "support/testservices.h"
#include "ui/dialogs/encryptionchange.h"
#include "ui/dialogs/login.h"
#include "ui/dialogs/options.h"
#include "ui/main/entrybinding.h"
#include "ui/main/main.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <sodium.h>

namespace {

const QString Ann = QStringLiteral("Ann");

// One run of the program over the settings and diary that the runs share: start-up, and a
// login when protection is on.
struct Run
{
    explicit Run(TestServices &doubles)
    {
        auto *splash = new Splash(
            state, doubles.services,
            [this, &doubles] {
                main = std::make_unique<Main>(state, doubles.services);
                return main.get();
            },
            // Start-up waits with the events running, so the diary opens before the login.
            [](double) { QCoreApplication::processEvents(); });
        splash->Form_Load();
        login = splash->loginWindow();
    }

    void logIn(const QString &passPhrase)
    {
        QVERIFY(login);
        login->Userinput->setText(Ann);
        login->PassInput->setText(passPhrase);
        login->Command1_Click();
        QVERIFY(main->isVisible());
    }

    bool optionsOpen() const { return main->optionsWindow() && main->optionsWindow()->isVisible(); }

    Options &options()
    {
        main->mnuOptions_Click();
        return *main->optionsWindow();
    }

    // Saves the options with the boxes set so; a null password leaves the box empty.
    void saveOptions(bool protection, bool encrypt, const QString &passPhrase = QString())
    {
        Options &window = options();
        window.chkPasswordProtection->setChecked(protection);
        window.chkPasswordProtection_Click();
        window.UserName->setText(Ann);
        window.Password->setText(passPhrase);
        window.chkUseEncrypt->setChecked(encrypt);
        window.Command2_Click();
    }

    void addEntry(const QString &date, const QString &text)
    {
        main->Command1_Click();
        main->binding().setDateCaption(date);
        main->Entry->setPlainText(text);
        main->Command3_Click();
    }

    // The texts of every entry as the entry view shows them, in the diary's order.
    QStringList shownEntries()
    {
        QStringList texts;
        main->mnuOpenEntry_Click();
        DiaryStore &diary = main->diary();
        if (!diary.moveFirst())
            return texts;
        do {
            main->binding().showCurrent();
            texts << main->Entry->toPlainText();
        } while (diary.moveNext() && diary.hasCurrent());
        return texts;
    }

    ProgramState state;
    std::unique_ptr<Main> main;
    QPointer<Login> login;
};

struct Fixture
{
    Fixture()
    {
        doubles.settings.set(QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("yes"));
        doubles.settings.set(QStringLiteral("General"), QStringLiteral("DataPath"), path());
    }

    QString path() const { return directory.filePath(QStringLiteral("diary.mdb")); }

    QStringList stored() const
    {
        QStringList entries;
        for (const QStringList &row : RawDiary::sql(path(), QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY rowid")))
            entries << row[0];
        return entries;
    }

    bool allSealed() const
    {
        const QStringList entries = stored();
        return !entries.isEmpty() &&
               std::all_of(entries.begin(), entries.end(), [](const QString &e) { return e.startsWith(QLatin1String("QENC1:")); });
    }

    // A diary whose two entries are encrypted under the pass phrase, or plain without one.
    void makeEncryptedDiary(const QString &passPhrase)
    {
        DiaryStore diary;
        QVERIFY(diary.open(path()));
        for (const QString &text : {QStringLiteral("{\\rtf1 first}"), QStringLiteral("{\\rtf1 second}")}) {
            QVERIFY(diary.addNew());
            QVERIFY(diary.updateRecord(PendingEdit{QStringLiteral("01-01-2026"), text}));
        }
        if (!passPhrase.isEmpty())
            QVERIFY(diary.encryptEntries(passPhrase));
    }

    // Protection on with this pass phrase, as an earlier Options save leaves it.
    void protectWith(const QString &passPhrase, bool encrypt)
    {
        doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"), QStringLiteral("0x01A"));
        doubles.settings.set(QStringLiteral("Security"), QStringLiteral("PassPhrase"), PassPhraseRule::make(passPhrase));
        doubles.settings.set(QStringLiteral("Security"), QStringLiteral("UserName"), Ann);
        doubles.settings.set(QStringLiteral("General"), QStringLiteral("Encrypt"),
                             encrypt ? QStringLiteral("True") : QStringLiteral("False"));
    }

    // The prompts of the messages shown so far.
    QStringList messages() const
    {
        QStringList prompts;
        for (const auto &message : doubles.prompts.messages)
            prompts << message.prompt;
        return prompts;
    }

    // The words of the entries written in these tests that stand in the clear in our copies.
    QStringList wordsInCopies() const
    {
        QStringList found;
        for (const QString &copy : DiaryBackup::copiesOf(path())) {
            QFile file(copy);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            for (const char *word : {"Marigold", "lighthouse"})
                if (bytes.contains(word) && !found.contains(QLatin1String(word)))
                    found << QLatin1String(word);
        }
        return found;
    }

    QTemporaryDir directory;
    TestServices doubles;
};

} // namespace

class EncryptionTest : public QObject
{
    Q_OBJECT

private slots:
    void onNewPassPhraseAndOffAcrossRestarts();
    void encryptWithoutProtectionIsToldAndEncryptsNothing();
    void storedPassPhraseIsAskedForToEncrypt();
    void wrongDiaryPassPhraseLeavesTheDiaryLocked();
    void diaryPassPhraseAskedAfterLoginOpensIt();
    void unprotectedEncryptedDiaryAsksAtOpen();
    void newDiaryIsEncryptedAtLoginWhenAsked();
    void damagedEntryShowsNoticeAndIsKeptUntilWrittenOver();
    void failedDecryptionKeepsTheOptionsUnsaved();
    void copiesAreReplacedWhenEntriesBecomeEncrypted_data();
    void copiesAreReplacedWhenEntriesBecomeEncrypted();
    void unsealedRowIsToldAndSealedWhenSaved();
    void unsealedFirstRowWaitsForTheEntryView();
    void loginIntoAnEncryptedDiaryOpensItsKeyOnce();
    void settingTheDiaryBackCannotBeCancelled();
    void failedSettingsWriteKeepsDiaryAndSettingsTogether_data();
    void failedSettingsWriteKeepsDiaryAndSettingsTogether();
};

void EncryptionTest::onNewPassPhraseAndOffAcrossRestarts()
{
    Fixture f;
    {
        Run run(f.doubles);
        run.addEntry(QStringLiteral("01-01-2026"), QStringLiteral("Marigold by the lighthouse"));
        run.addEntry(QStringLiteral("02-01-2026"), QStringLiteral("quarry"));
        run.saveOptions(true, true, QStringLiteral("Blue Sky"));
        QVERIFY(!run.optionsOpen());
        QVERIFY(run.main->diary().isEncrypted());
        QVERIFY(f.allSealed());
        // Entries written afterwards are encrypted as well.
        run.addEntry(QStringLiteral("03-01-2026"), QStringLiteral("pomegranate"));
        QVERIFY(f.allSealed());
    }
    const QStringList texts = {QStringLiteral("Marigold by the lighthouse"), QStringLiteral("quarry"),
                               QStringLiteral("pomegranate")};
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Blue Sky"));
        QVERIFY(!run.main->diary().isLocked());
        QCOMPARE(run.shownEntries(), texts);
        run.saveOptions(true, true, QStringLiteral("Red Sky"));
        QVERIFY(f.allSealed());
    }
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Red Sky"));
        QVERIFY(!run.main->diary().isLocked());
        QCOMPARE(run.shownEntries(), texts);
        // Unticking the box with protection still on decrypts every entry.
        run.saveOptions(true, false);
        QVERIFY(!run.main->diary().isEncrypted());
    }
    QCOMPARE(f.stored().size(), 3);
    QVERIFY(f.stored().at(0).contains(QLatin1String("Marigold by the lighthouse")));
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Red Sky"));
        QCOMPARE(run.shownEntries(), texts);
        QVERIFY(f.doubles.prompts.passwordPrompts.isEmpty());
        // Only the first encryption replaced the copy taken at the first start.
        QCOMPARE(f.messages(), QStringList{EncryptionChange::copiesReplacedText()});
    }
}

void EncryptionTest::encryptWithoutProtectionIsToldAndEncryptsNothing()
{
    Fixture f;
    Run run(f.doubles);
    run.addEntry(QStringLiteral("01-01-2026"), QStringLiteral("words"));
    run.saveOptions(false, true);
    QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Encrypt")), QStringLiteral("True"));
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QCOMPARE(f.doubles.prompts.messages[0].prompt, Options::encryptionNeedsProtectionText());
    QCOMPARE(f.doubles.prompts.messages[0].style, MessageStyle::Information);
    QVERIFY(!run.main->diary().isEncrypted());
    QVERIFY(!f.allSealed());
}

void EncryptionTest::storedPassPhraseIsAskedForToEncrypt()
{
    Fixture f;
    f.protectWith(QStringLiteral("Blue Sky"), false);
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    run.addEntry(QStringLiteral("01-01-2026"), QStringLiteral("words"));
    // The password box is left empty, so only its digest is at hand: the password is asked for.
    f.doubles.prompts.passwordAnswers = {QStringLiteral("blue sky")};
    run.saveOptions(true, true);
    QCOMPARE(f.doubles.prompts.passwordPrompts.size(), 1);
    QVERIFY(run.optionsOpen());
    QVERIFY(!run.main->diary().isEncrypted());
    QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Encrypt")), QStringLiteral("False"));
    // Cancel keeps the window open too.
    run.main->optionsWindow()->Command2_Click();
    QVERIFY(run.optionsOpen());
    QVERIFY(!run.main->diary().isEncrypted());

    f.doubles.prompts.passwordAnswers = {QStringLiteral("Blue Sky")};
    run.main->optionsWindow()->Command2_Click();
    QVERIFY(!run.optionsOpen());
    QVERIFY(run.main->diary().isEncrypted());
    QVERIFY(f.allSealed());
    QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Encrypt")), QStringLiteral("True"));
}

void EncryptionTest::wrongDiaryPassPhraseLeavesTheDiaryLocked()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Old Diary"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    const QStringList before = f.stored();
    Run run(f.doubles);
    // The login's pass phrase is not the diary's; a wrong answer, then Cancel.
    f.doubles.prompts.passwordAnswers = {QStringLiteral("Old diary")};
    run.logIn(QStringLiteral("Blue Sky"));
    QCOMPARE(f.doubles.prompts.passwordPrompts.size(), 2);
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QVERIFY(run.main->diary().isLocked());

    run.main->Label40_Click(2);
    QCOMPARE(run.main->Entry->toPlainText(), QString());
    QCOMPARE(run.main->Entry->placeholderText(), EntryBinding::lockedNotice());
    QVERIFY(run.main->Entry->isReadOnly());
    QCOMPARE(run.main->entrydate->text(), QStringLiteral("01-01-2026"));
    f.doubles.prompts.messages.clear();
    run.main->Command3_Click();
    run.main->Command1_Click();
    run.main->Command2_Click();
    run.main->entrydate_DblClick();
    QCOMPARE(f.doubles.prompts.messages.size(), 4);
    for (const auto &message : std::as_const(f.doubles.prompts.messages))
        QCOMPARE(message.prompt, DiaryStore::lockedMessage());
    // The options change nothing in it either.
    run.saveOptions(false, false);
    QVERIFY(run.main->diary().isLocked());
    QCOMPARE(f.stored(), before);
}

void EncryptionTest::diaryPassPhraseAskedAfterLoginOpensIt()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Old Diary"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    Run run(f.doubles);
    f.doubles.prompts.passwordAnswers = {QStringLiteral("Old Diary")};
    run.logIn(QStringLiteral("Blue Sky"));
    QVERIFY(!run.main->diary().isLocked());
    QCOMPARE(run.shownEntries(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QVERIFY(!run.main->Entry->isReadOnly());
}

void EncryptionTest::unprotectedEncryptedDiaryAsksAtOpen()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Old Diary"));
    f.doubles.prompts.passwordAnswers = {QStringLiteral("Old Diary")};
    Run run(f.doubles);
    QVERIFY(!run.login);
    QCOMPARE(f.doubles.prompts.passwordPrompts.size(), 1);
    QVERIFY(!run.main->diary().isLocked());
    QCOMPARE(run.shownEntries(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

void EncryptionTest::newDiaryIsEncryptedAtLoginWhenAsked()
{
    Fixture f;
    f.protectWith(QStringLiteral("Blue Sky"), true);
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Blue Sky"));
        QVERIFY(run.main->diary().isEncrypted());
        run.addEntry(QStringLiteral("01-01-2026"), QStringLiteral("words"));
    }
    QVERIFY(f.allSealed());
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    QCOMPARE(run.shownEntries(), QStringList{QStringLiteral("words")});
    QCOMPARE(f.messages(), QStringList{EncryptionChange::copiesReplacedText()});
}

void EncryptionTest::copiesAreReplacedWhenEntriesBecomeEncrypted_data()
{
    QTest::addColumn<bool>("atLogin");
    QTest::newRow("saving the options") << false;
    QTest::newRow("the login that encrypts a plain diary") << true;
}

void EncryptionTest::copiesAreReplacedWhenEntriesBecomeEncrypted()
{
    QFETCH(bool, atLogin);
    Fixture f;
    // The program's clock, which dated the copy it takes at the start.
    const QDateTime now = f.doubles.clock.now();
    {
        Run run(f.doubles);
        run.addEntry(QStringLiteral("01-01-2026"), QStringLiteral("Marigold by the lighthouse"));
        run.main->waitForBackup();
    }
    // Copies of earlier days that hold the entry in the clear, and a file of another kind.
    for (int days = 3; days >= 1; --days)
        QVERIFY(DiaryBackup::makeIfDue(f.path(), now.addDays(-days)));
    const QString foreign = DiaryBackup::folderOf(f.path()) + QStringLiteral("/notes.txt");
    QFile notes(foreign);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Marigold");
    notes.close();
    QCOMPARE(DiaryBackup::copiesOf(f.path()).size(), 4);
    QVERIFY(f.wordsInCopies().contains(QStringLiteral("Marigold")));
    {
        if (atLogin)
            f.protectWith(QStringLiteral("Blue Sky"), true);
        Run run(f.doubles);
        if (atLogin)
            run.logIn(QStringLiteral("Blue Sky"));
        else
            run.saveOptions(true, true, QStringLiteral("Blue Sky"));
        QVERIFY(run.main->diary().isEncrypted());
    }
    QVERIFY(f.allSealed());
    // One copy is left, of the encrypted diary; no word of an entry is in any of our files.
    const QStringList copies = DiaryBackup::copiesOf(f.path());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(f.wordsInCopies(), QStringList());
    QVERIFY(QFile::exists(foreign));
    QCOMPARE(f.messages(), QStringList{EncryptionChange::copiesReplacedText()});
    // The copy is a whole diary that opens with the password.
    DiaryStore copy;
    QVERIFY(copy.open(copies.first()));
    QVERIFY(copy.isLocked());
    QVERIFY(copy.unlock(QStringLiteral("Blue Sky")));

    // Decrypting removes no copy.
    f.protectWith(QStringLiteral("Blue Sky"), true);
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Blue Sky"));
        run.saveOptions(true, false);
        QVERIFY(!run.main->diary().isEncrypted());
    }
    QVERIFY(DiaryBackup::copiesOf(f.path()).contains(copies.first()));
}

void EncryptionTest::damagedEntryShowsNoticeAndIsKeptUntilWrittenOver()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Blue Sky"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    // The second entry's text is the first's, moved: it does not open for its own record.
    RawDiary::sql(f.path(), QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = "
                                           "(SELECT \"Entry\" FROM \"Date Sort\" WHERE rowid = 1) WHERE rowid = 2"));
    const QString damaged = f.stored().at(1);
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    run.main->Label40_Click(2);
    QCOMPARE(run.main->Entry->toPlainText(), QStringLiteral("first"));
    QCOMPARE(run.main->Entry->placeholderText(), QString());
    QVERIFY(run.main->diary().moveNext());
    run.main->binding().showCurrent();
    QCOMPARE(run.main->Entry->toPlainText(), QString());
    QCOMPARE(run.main->Entry->placeholderText(), EntryBinding::damagedNotice());
    QVERIFY(!run.main->Entry->isReadOnly());
    // Saved unedited, and with a new date, it stays as it is stored.
    run.main->Command3_Click();
    run.main->binding().setDateCaption(QStringLiteral("02-02-2026"));
    run.main->Command3_Click();
    QCOMPARE(f.stored().at(1), damaged);
    // Written over, it is replaced.
    QTest::keyClicks(run.main->Entry, QStringLiteral("written anew"));
    run.main->Command3_Click();
    QVERIFY(f.stored().at(1) != damaged);
    QCOMPARE(run.shownEntries(), (QStringList{QStringLiteral("first"), QStringLiteral("written anew")}));
    QVERIFY(f.doubles.prompts.messages.isEmpty());
}

void EncryptionTest::failedDecryptionKeepsTheOptionsUnsaved()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Blue Sky"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    RawDiary::sql(f.path(), QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = 'QENC1:AAAA' WHERE rowid = 2"));
    const QStringList before = f.stored();
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    run.saveOptions(true, false);
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QVERIFY(f.doubles.prompts.messages[0].prompt.contains(QLatin1String("could not be decrypted")));
    QVERIFY(run.optionsOpen());
    QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Encrypt")), QStringLiteral("True"));
    QCOMPARE(f.stored(), before);
    QVERIFY(run.main->diary().isEncrypted());
}

void EncryptionTest::unsealedRowIsToldAndSealedWhenSaved()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Blue Sky"));
    // Another program (or someone with the file) adds a row in the clear.
    RawDiary::sql(f.path(), QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                                           "VALUES ('03-01-2026', '{\\rtf1 planted}', '')"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Blue Sky"));
        QCOMPARE(run.shownEntries(), (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                                  QStringLiteral("planted")}));
        QCOMPARE(f.messages(), QStringList{EntryBinding::unsealedNotice()});
        // Shown again in the same run, it is not told again.
        run.shownEntries();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(!f.allSealed());
        // Saved as it is, it is sealed.
        DiaryStore &diary = run.main->diary();
        QVERIFY(diary.moveLast());
        run.main->binding().showCurrent();
        run.main->Command3_Click();
        QVERIFY(f.allSealed());
    }
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    QCOMPARE(run.shownEntries().last(), QStringLiteral("planted"));
    QCOMPARE(f.messages().size(), 1);
}

void EncryptionTest::unsealedFirstRowWaitsForTheEntryView()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Blue Sky"));
    // The row in the clear comes first: the data bar reads it when the main window loads.
    RawDiary::sql(f.path(), QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                                           "VALUES ('01-01-2020', '{\\rtf1 planted}', '')"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    Run run(f.doubles);
    // Start-up shows its own windows only: the splash, then the login.
    QVERIFY(run.login && run.login->isVisible());
    QVERIFY(f.messages().isEmpty());
    run.logIn(QStringLiteral("Blue Sky"));
    QVERIFY(f.messages().isEmpty());
    // The entry view shows it: now it is told, once.
    run.main->mnuOpenEntry_Click();
    QCOMPARE(run.main->Entry->toPlainText(), QStringLiteral("planted"));
    QCOMPARE(f.messages(), QStringList{EntryBinding::unsealedNotice()});
    run.main->mnuOpenEntry_Click();
    QCOMPARE(f.messages().size(), 1);
}

void EncryptionTest::loginIntoAnEncryptedDiaryOpensItsKeyOnce()
{
    Fixture f;
    f.makeEncryptedDiary(QStringLiteral("Blue Sky"));
    f.protectWith(QStringLiteral("Blue Sky"), true);
    // A digest of the cheaper limits of an earlier release, of another pass phrase than the
    // diary's: the login checks the pass phrase by the diary's key, and the digest is not made
    // anew from a pass phrase it does not hold.
    QVERIFY(sodium_init() >= 0);
    char interactive[crypto_pwhash_STRBYTES];
    QVERIFY(crypto_pwhash_str(interactive, "Grey Sky", 8, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0);
    const QString oldDigest = QString::fromLatin1(interactive);
    f.doubles.settings.set(QStringLiteral("Security"), QStringLiteral("PassPhrase"), oldDigest);
    Run run(f.doubles);
    // The right pass phrase with a wrong name is refused, and the key opened for it is dropped.
    run.login->Userinput->setText(QStringLiteral("Bob"));
    run.login->PassInput->setText(QStringLiteral("Blue Sky"));
    run.login->Command1_Click();
    QVERIFY(!run.main->isVisible());
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QVERIFY(!run.main->diaryKeyAtLogin().unlock(run.main->diary()));
    f.doubles.prompts.messages.clear();
    run.logIn(QStringLiteral("Blue Sky"));
    QVERIFY(!run.main->diary().isLocked());
    QVERIFY(f.doubles.prompts.passwordPrompts.isEmpty());
    QVERIFY(f.doubles.prompts.messages.isEmpty());
    QCOMPARE(run.shownEntries(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(f.doubles.settings.value(QStringLiteral("Security"), QStringLiteral("PassPhrase")), oldDigest);
}

void EncryptionTest::settingTheDiaryBackCannotBeCancelled()
{
    // Entries encrypted for options that then could not be saved are decrypted again; closing
    // the progress window of that (it shows once the work takes half a second) does not stop it.
    Fixture f;
    f.makeEncryptedDiary(QString());
    for (int doubling = 0; doubling < 16; ++doubling)
        RawDiary::sql(f.path(), QStringLiteral("INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\", \"Sort Key\") "
                                               "SELECT \"Entry Date\", \"Entry\" || '%1', \"Sort Key\" FROM \"Date Sort\"")
                                    .arg(QString(doubling < 2 ? 200 : 0, QLatin1Char('x'))));
    DiaryStore diary;
    QVERIFY(diary.open(f.path()));
    QVERIFY(diary.encryptEntries(QStringLiteral("Green Sea")));
    EncryptionChange::Change change;
    change.kind = EncryptionChange::Change::Kind::Encrypted;
    bool closed = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&closed] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(window); progress && progress->isVisible()) {
                progress->close();
                closed = true;
            }
    });
    closer.start(50);
    const QString told = EncryptionChange::undo(&diary, change, nullptr);
    QVERIFY2(closed, "the progress window never showed");
    QVERIFY2(!diary.isEncrypted(), qPrintable(told));
    QVERIFY(!f.allSealed());
    QVERIFY(told.contains(QLatin1String("as it was")));
}

void EncryptionTest::failedSettingsWriteKeepsDiaryAndSettingsTogether_data()
{
    QTest::addColumn<bool>("encryptedBefore");
    QTest::addColumn<bool>("encryptAfter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("failsAtCommit");
    // What the next login finds: the entries encrypted or not.
    QTest::addColumn<bool>("sealedAtNextLogin");
    for (const bool atCommit : {false, true}) {
        const char *when = atCommit ? "putting the settings in force fails" : "writing the settings fails";
        QTest::addRow("encrypt, %s", when) << false << true << QStringLiteral("Blue Sky") << atCommit << false;
        QTest::addRow("new password, %s", when) << true << true << QStringLiteral("Green Sea") << atCommit << true;
        // Decrypted entries that cannot be set back are encrypted again at the next login.
        QTest::addRow("decrypt, %s", when) << true << false << QString() << atCommit << true;
    }
}

void EncryptionTest::failedSettingsWriteKeepsDiaryAndSettingsTogether()
{
    QFETCH(bool, encryptedBefore);
    QFETCH(bool, encryptAfter);
    QFETCH(QString, typed);
    QFETCH(bool, failsAtCommit);
    QFETCH(bool, sealedAtNextLogin);
    Fixture f;
    f.makeEncryptedDiary(encryptedBefore ? QStringLiteral("Blue Sky") : QString());
    f.protectWith(QStringLiteral("Blue Sky"), encryptedBefore);
    const QString storedDigest = f.doubles.settings.value(QStringLiteral("Security"), QStringLiteral("PassPhrase"));
    const QStringList before = f.stored();
    const QStringList texts = {QStringLiteral("first"), QStringLiteral("second")};
    {
        Run run(f.doubles);
        run.logIn(QStringLiteral("Blue Sky"));
        f.doubles.settings.failSaves = !failsAtCommit;
        f.doubles.settings.failCommits = failsAtCommit;
        run.saveOptions(true, encryptAfter, typed);
        QCOMPARE(f.doubles.prompts.messages.size(), 1);
        QVERIFY2(f.doubles.prompts.messages[0].prompt.startsWith(Options::settingsNotSavedText()),
                 qPrintable(f.messages().join(QLatin1Char('\n'))));
        QVERIFY(run.optionsOpen());
        // The settings are as they were, and so is the diary, or as close as the settings need.
        QCOMPARE(f.doubles.settings.value(QStringLiteral("Security"), QStringLiteral("PassPhrase")), storedDigest);
        QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Encrypt")),
                 encryptedBefore ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(run.state.EncryptEntries, encryptedBefore ? VbTrue : VbFalse);
        QVERIFY(PassPhraseRule::test(QStringLiteral("Blue Sky"), run.state.PassPhrase));
        if (!failsAtCommit || encryptAfter)
            QCOMPARE(run.main->diary().isEncrypted(), encryptedBefore);
        if (!failsAtCommit)
            QCOMPARE(f.stored(), before);
        QCOMPARE(run.shownEntries(), texts);
    }
    f.doubles.prompts.messages.clear();
    f.doubles.settings.failSaves = false;
    f.doubles.settings.failCommits = false;
    // After a restart the login's password opens the diary without another question.
    Run run(f.doubles);
    run.logIn(QStringLiteral("Blue Sky"));
    QVERIFY(f.doubles.prompts.passwordPrompts.isEmpty());
    QVERIFY(!run.main->diary().isLocked());
    QCOMPARE(run.main->diary().isEncrypted(), sealedAtNextLogin);
    QCOMPARE(f.allSealed(), sealedAtNextLogin);
    QCOMPARE(run.shownEntries(), texts);
}

QTEST_MAIN(EncryptionTest)
#include "encryption_test.moc"
