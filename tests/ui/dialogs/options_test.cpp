/*
 * Checks the options window from loading through editing to saving, together with the rule that
 * enables the password fields and the compress button. OptionsFixture supplies a ProgramState and
 * doubles for the services; its open() builds the window and runs Form_Load, so whatever the
 * window should load must be set before that call. The tests then change controls, trigger a
 * button and compare the state, the recorded messages and the log of the settings double. Two
 * tests go further: one carries a saved pass phrase into the splash and login windows, the other
 * compresses a real diary file.
 */
#include "ui/dialogs/options.h"

#include "app/splash.h"
#include "platform/twips.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "store/diarystore.h"
#include "support/testservices.h"
#include "ui/dialogs/login.h"
#include "ui/main/main.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

namespace {

// The window is given the state and the services, so the destructor body deletes it before those
// members go. If a save or a close has already destroyed it, the QPointer is null and the delete
// does nothing.
struct OptionsFixture
{
    OptionsFixture()
    {
        // closeBoxWritesNothing() and failedDigestSavesNothing() rely on these starting values to
        // show that the state was left alone.
        state.Sound = VbTrue;
        state.DataPath = QStringLiteral("diary.mdb");
    }

    // Call this once per fixture, since a second call would overwrite the pointer to the first
    // window. The null last argument means that no diary is open.
    Options &open()
    {
        window = new Options(state, doubles.services, nullptr);
        window->Form_Load();
        window->show();
        return *window;
    }

    ~OptionsFixture() { delete window.data(); }

    TestServices doubles;
    ProgramState state;
    QPointer<Options> window;
};

// Reads from the group "Security", which holds the user name and pass phrase. The protection
// marker is a different entry: the key "Security" in the group "General".
QString security(MemorySettingsStore &settings, const QString &key)
{
    return settings.value(QStringLiteral("Security"), key);
}

} // namespace

class OptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void load_data();
    void load();
    void enablingRuleKeepsText();
    void enablingRuleFollowsEveryWayOfTicking_data();
    void enablingRuleFollowsEveryWayOfTicking();
    void saveWritesSevenKeysInOrder();
    void savePassPhrase_data();
    void savePassPhrase();
    void saveWithProtectionOff();
    void greyBoxesFollowTheirRules();
    void closeBoxWritesNothing();
    void failedWriteKeepsTheWindowOpen();
    void failedDigestSavesNothing_data();
    void failedDigestSavesNothing();
    void newPassPhraseOpensTheNextStart();
    void compressNow();
    void compressWithoutDiaryIsReported();
};

void OptionsTest::layout()
{
    OptionsFixture f;
    Options &o = f.open();
    QCOMPARE(o.windowTitle(), QStringLiteral("Quillo 96 Options"));
    QCOMPARE(o.size(), Twips::rect(0, 0, 6930, 3840).size());
    QCOMPARE(o.Frame1->title(), QStringLiteral("Security Options"));
    QCOMPARE(o.Frame2->title(), QStringLiteral("Diary Options"));
    QCOMPARE(o.chkPasswordProtection->text(), QStringLiteral("Password Protection"));
    QCOMPARE(o.Label1->text(), QStringLiteral("Username:"));
    QCOMPARE(o.Label2->text(), QStringLiteral("Password:"));
    QCOMPARE(o.chkUseEncrypt->text(), QStringLiteral("Encrypt Entries"));
    QCOMPARE(o.chkCompress->text(), QStringLiteral("Compress Diary"));
    QCOMPARE(o.Command1->text(), QStringLiteral("Compress Now"));
    QCOMPARE(o.Command2->text(), QStringLiteral("Save"));
    QCOMPARE(o.chkSound->text(), QStringLiteral("Sound"));
    QCOMPARE(o.Label3->text(), QStringLiteral("Path to diary data files:"));
    QCOMPARE(o.Password->echoMode(), QLineEdit::Password);
    // Three characters must show as three stars whatever mask the style would use. The box is
    // emptied again afterwards.
    o.Password->setText(QStringLiteral("pw!"));
    QCOMPARE(o.Password->displayText(), QStringLiteral("***"));
    o.Password->clear();
    QCOMPARE(o.Command2->geometry(), Twips::rect(5640, 3360, 1215, 375));
    QCOMPARE(o.chkSound->geometry(), Twips::rect(120, 1320, 2775, 255));
    QVERIFY(!o.Command2->isDefault());
    // The controls that take the focus by Tab, in their designed order.
    QList<QWidget *> chain;
    QWidget *widget = o.chkPasswordProtection;
    // The focus chain is a ring that also contains widgets Tab does not stop at, such as labels,
    // so those are passed over. The walk ends back at the first checkbox; the limit of 20 lies
    // well above the nine controls expected.
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << widget;
        widget = widget->nextInFocusChain();
    } while (widget != o.chkPasswordProtection && chain.size() < 20);
    QCOMPARE(chain, (QList<QWidget *>{o.chkPasswordProtection, o.UserName, o.Password, o.chkUseEncrypt,
                                       o.chkCompress, o.Command1, o.Command2, o.chkSound, o.Text1}));
}

void OptionsTest::load_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<VbBoolean>("flag");
    QTest::addColumn<bool>("protectionShown");
    // A null marker leaves the key out of the store, unlike the "empty text" row, which stores an
    // empty value. Both mean that protection is off.
    QTest::newRow("no Security value") << QString() << VbTrue << false;
    QTest::newRow("0x0") << QStringLiteral("0x0") << VbFalse << false;
    QTest::newRow("empty text") << QStringLiteral("") << VbTrue << false;
    // This differs from the accepted marker only in the case of its last letter, so the comparison
    // has to be exact.
    QTest::newRow("other text") << QStringLiteral("0x01a") << VbFalse << false;
    QTest::newRow("0x01A") << QStringLiteral("0x01A") << VbTrue << true;
}

void OptionsTest::load()
{
    QFETCH(QString, marker);
    QFETCH(VbBoolean, flag);
    QFETCH(bool, protectionShown);
    OptionsFixture f;
    if (!marker.isNull())
        f.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"), marker);
    f.state.UserName = QStringLiteral("Ann");
    f.state.PassPhrase = PassPhraseRule::make(QStringLiteral("secret"));
    // ProgramState says otherwise: the window reads the marker from the store.
    f.state.PasswordProtected = toVbBoolean(!protectionShown);
    f.state.Sound = flag;
    f.state.AutoCompress = flag;
    f.state.EncryptEntries = flag;
    f.state.DaysSinceCompress = 12;
    f.state.DataPath = QStringLiteral("other.mdb");
    Options &o = f.open();
    QCOMPARE(o.chkPasswordProtection->isChecked(), protectionShown);
    QCOMPARE(o.UserName->isEnabled(), protectionShown);
    QCOMPARE(o.Password->isEnabled(), protectionShown);
    QCOMPARE(o.UserName->text(), protectionShown ? QStringLiteral("Ann") : QString());
    // A digest cannot be turned back into text, so the box stays empty even when a pass phrase is
    // set. An empty box on saving therefore means "keep the present one".
    QVERIFY(o.Password->text().isEmpty());
    QCOMPARE(o.chkSound->isChecked(), flag == VbTrue);
    QCOMPARE(o.chkCompress->isChecked(), flag == VbTrue);
    QCOMPARE(o.chkUseEncrypt->isChecked(), flag == VbTrue);
    QCOMPARE(o.txtLastCompress->text(), QStringLiteral("The diary was last compressed 12 day(s) ago."));
    QCOMPARE(o.Text1->text(), QStringLiteral("other.mdb"));
    // The marker is the single value read from the store; the rest comes from ProgramState.
    // Another read in Form_Load would break this comparison.
    QCOMPARE(f.doubles.settings.log(), QStringList{QStringLiteral("get General/Security")});
}

void OptionsTest::enablingRuleKeepsText()
{
    OptionsFixture f;
    Options &o = f.open();
    QTest::mouseClick(o.chkPasswordProtection, Qt::LeftButton);
    QVERIFY(o.UserName->isEnabled());
    o.UserName->setText(QStringLiteral("me"));
    o.Password->setText(QStringLiteral("pw"));
    // Unticking only disables the fields. Their text must survive, so that ticking the box again
    // brings back "me" and "pw".
    QTest::mouseClick(o.chkPasswordProtection, Qt::LeftButton);
    QVERIFY(!o.UserName->isEnabled());
    QVERIFY(!o.Password->isEnabled());
    QTest::mouseClick(o.chkPasswordProtection, Qt::LeftButton);
    QCOMPARE(o.UserName->text(), QStringLiteral("me"));
    QCOMPARE(o.Password->text(), QStringLiteral("pw"));
    // The grey state counts as off for this rule. The fields were enabled just before, so the
    // check below sees a real change.
    o.chkPasswordProtection->setCheckState(Qt::PartiallyChecked);
    o.chkPasswordProtection_Click();
    QVERIFY(!o.UserName->isEnabled());
}

void OptionsTest::enablingRuleFollowsEveryWayOfTicking_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << QStringLiteral("mouse");
    QTest::newRow("space bar") << QStringLiteral("key");
    QTest::newRow("a screen reader's toggle") << QStringLiteral("accessible");
}

void OptionsTest::enablingRuleFollowsEveryWayOfTicking()
{
    QFETCH(QString, how);
    OptionsFixture f;
    Options &o = f.open();
    QVERIFY(!o.UserName->isEnabled());
    for (const bool ticked : {true, false}) {
        if (how == QLatin1String("mouse")) {
            // Clicks 8 pixels from the left edge at half height, where a left-to-right layout
            // draws the box itself.
            QTest::mouseClick(o.chkPasswordProtection, Qt::LeftButton, {}, QPoint(8, o.chkPasswordProtection->height() / 2));
        } else if (how == QLatin1String("key")) {
            o.chkPasswordProtection->setFocus();
            QTest::keyClick(o.chkPasswordProtection, Qt::Key_Space);
        } else {
            // An assistive tool toggles the box without any mouse or key event, so a rule tied to
            // such events would miss this change.
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(o.chkPasswordProtection);
            QVERIFY(box && box->actionInterface());
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        // The tick may arrive through the event loop, hence the waiting comparison. The fields are
        // then compared without waiting, so they must change together with the tick.
        QTRY_COMPARE(o.chkPasswordProtection->isChecked(), ticked);
        QCOMPARE(o.UserName->isEnabled(), ticked);
        QCOMPARE(o.Password->isEnabled(), ticked);
    }
}

void OptionsTest::saveWritesSevenKeysInOrder()
{
    OptionsFixture f;
    Options &o = f.open();
    f.doubles.settings.clearLog();
    o.chkPasswordProtection->setChecked(true);
    // The trailing blank here and the leading blanks in the path below must be saved as typed. The
    // path also names a folder that need not exist, since saving does not require the file to be
    // there.
    o.UserName->setText(QStringLiteral("Ann Lee "));
    o.Password->setText(QStringLiteral("pw"));
    o.chkUseEncrypt->setChecked(true);
    o.chkSound->setChecked(false);
    o.chkCompress->setChecked(true);
    o.Text1->setText(QStringLiteral("  /no/such/folder/x.mdb"));
    QTest::mouseClick(o.Command2, Qt::LeftButton);
    const QStringList saves = f.doubles.settings.saves();
    QCOMPARE(saves.size(), 7);
    // The order of the seven writes is part of the expectation, with the protection marker first.
    // It is written as 0x01A, while the other flags are written as True or False.
    QCOMPARE(saves[0], QStringLiteral("save General/Security=0x01A"));
    // Only the prefix is compared, because Argon2id digests usually carry a random salt. That the
    // digest belongs to "pw" is tested below through PassPhraseRule::test.
    QVERIFY(saves[1].startsWith(QLatin1String("save Security/PassPhrase=$argon2id$")));
    QCOMPARE(saves.mid(2), (QStringList{QStringLiteral("save Security/UserName=Ann Lee "),
                                        QStringLiteral("save General/Encrypt=True"),
                                        QStringLiteral("save General/Sound=False"),
                                        QStringLiteral("save General/AutoCompress=True"),
                                        QStringLiteral("save General/DataPath=  /no/such/folder/x.mdb")}));
    QCOMPARE(f.state.PasswordProtected, VbTrue);
    QCOMPARE(f.state.UserName, QStringLiteral("Ann Lee "));
    QVERIFY(PassPhraseRule::test(QStringLiteral("pw"), f.state.PassPhrase));
    QCOMPARE(f.state.EncryptEntries, VbTrue);
    QCOMPARE(f.state.Sound, VbFalse);
    QCOMPARE(f.state.AutoCompress, VbTrue);
    QCOMPARE(f.state.DataPath, QStringLiteral("  /no/such/folder/x.mdb"));
    QTRY_VERIFY(!f.window);
}

void OptionsTest::savePassPhrase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("accepted");
    const QString digest = PassPhraseRule::make(QStringLiteral("old"));
    // The third column is the pass phrase that must open the diary after saving: a typed one
    // replaces the old one, while an empty box keeps "old" valid.
    QTest::newRow("new pass phrase") << digest << QStringLiteral("new") << QStringLiteral("new");
    QTest::newRow("empty box keeps the digest") << digest << QString() << QStringLiteral("old");
    // A value stored in the clear is converted on the next save even if nothing was typed:
    // "legacy" is replaced by a digest that accepts "legacy".
    QTest::newRow("clear legacy value becomes its digest") << QStringLiteral("legacy") << QString()
                                                           << QStringLiteral("legacy");
    QTest::newRow("empty stored value becomes the digest of the empty text") << QString() << QString() << QString();
}

void OptionsTest::savePassPhrase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, accepted);
    OptionsFixture f;
    // The window takes its tick from the store and not from ProgramState, so without this marker
    // it would open with protection off and save an empty pass phrase.
    f.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"), QStringLiteral("0x01A"));
    f.state.PasswordProtected = VbTrue;
    f.state.PassPhrase = stored;
    f.state.UserName = QStringLiteral("me");
    Options &o = f.open();
    o.Password->setText(typed);
    o.Command2_Click();
    const QString written = security(f.doubles.settings, QStringLiteral("PassPhrase"));
    QVERIFY(PassPhraseRule::isDigest(written));
    QCOMPARE(written, f.state.PassPhrase);
    QVERIFY(PassPhraseRule::test(accepted, written));
    // Shows that the digest does not accept just anything. This works for the last row too, where
    // the accepted text is empty and "x" is tried.
    QVERIFY(!PassPhraseRule::test(accepted + QLatin1Char('x'), written));
    // An existing digest must be written back unchanged. Making a digest of the digest would stop
    // "old" from being accepted.
    if (PassPhraseRule::isDigest(stored) && typed.isEmpty())
        QCOMPARE(written, stored);
}

void OptionsTest::saveWithProtectionOff()
{
    OptionsFixture f;
    // The state says protected, but the store has no marker, so the window opens unticked and
    // saving switches protection off.
    f.state.PasswordProtected = VbTrue;
    f.state.PassPhrase = PassPhraseRule::make(QStringLiteral("x"));
    f.state.UserName = QStringLiteral("me");
    Options &o = f.open();
    o.Command2_Click();
    QCOMPARE(f.doubles.settings.value(QStringLiteral("General"), QStringLiteral("Security")), QStringLiteral("0x0"));
    // contains() tells a stored empty value from a missing key: the old pass phrase is overwritten
    // with empty text, not removed.
    QVERIFY(f.doubles.settings.contains(QStringLiteral("Security"), QStringLiteral("PassPhrase")));
    QCOMPARE(security(f.doubles.settings, QStringLiteral("PassPhrase")), QString());
    QCOMPARE(security(f.doubles.settings, QStringLiteral("UserName")), QString());
    QCOMPARE(f.state.PasswordProtected, VbFalse);
    QVERIFY(f.state.PassPhrase.isEmpty());
    QVERIFY(f.state.UserName.isEmpty());
}

void OptionsTest::greyBoxesFollowTheirRules()
{
    OptionsFixture f;
    f.state.Sound = VbTrue;
    f.state.AutoCompress = VbTrue;
    f.state.EncryptEntries = VbTrue;
    Options &o = f.open();
    // Grey has no common meaning across the boxes. Sound and compression end up true, while
    // encryption, although true before, and protection end up false.
    o.chkSound->setCheckState(Qt::PartiallyChecked);
    o.chkCompress->setCheckState(Qt::PartiallyChecked);
    o.chkUseEncrypt->setCheckState(Qt::PartiallyChecked);
    o.chkPasswordProtection->setCheckState(Qt::PartiallyChecked);
    o.Command2_Click();
    QCOMPARE(f.state.Sound, VbTrue);
    QCOMPARE(f.state.AutoCompress, VbTrue);
    QCOMPARE(f.state.EncryptEntries, VbFalse);
    QCOMPARE(f.state.PasswordProtected, VbFalse);
}

void OptionsTest::closeBoxWritesNothing()
{
    OptionsFixture f;
    Options &o = f.open();
    o.chkSound->setChecked(false);
    o.Text1->setText(QStringLiteral("changed.mdb"));
    // Closing is not saving: the edits exist only in the controls and are dropped with the window,
    // leaving the state at the fixture's values.
    o.close();
    QTRY_VERIFY(!f.window);
    QVERIFY(f.doubles.settings.saves().isEmpty());
    QCOMPARE(f.state.Sound, VbTrue);
    QCOMPARE(f.state.DataPath, QStringLiteral("diary.mdb"));
}

void OptionsTest::failedWriteKeepsTheWindowOpen()
{
    OptionsFixture f;
    Options &o = f.open();
    f.doubles.settings.failSaves = true;
    o.Command2_Click();
    // A failed write does not stop the ones after it. All seven are attempted and logged, yet the
    // user gets one message for the whole save.
    QCOMPARE(f.doubles.settings.saves().size(), 7);
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QCOMPARE(f.doubles.prompts.messages[0].style, 48);
    QVERIFY(f.window && f.window->isVisible());
}

void OptionsTest::failedDigestSavesNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    // The two rows are the two cases in which saving has to make a digest: a newly typed password,
    // and an empty box over a value stored in the clear.
    QTest::newRow("a new password") << PassPhraseRule::make(QStringLiteral("old")) << QStringLiteral("new");
    QTest::newRow("a password an earlier release left in the clear") << QStringLiteral("clear") << QString();
}

void OptionsTest::failedDigestSavesNothing()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    OptionsFixture f;
    f.doubles.settings.set(QStringLiteral("General"), QStringLiteral("Security"), QStringLiteral("-1"));
    f.state.PasswordProtected = VbTrue;
    f.state.UserName = QStringLiteral("Ann");
    f.state.PassPhrase = stored;
    Options &o = f.open();
    // Out of memory for Argon2id: the digest cannot be made.
    o.setDigestMaker([](const QString &) { return QString(); });
    // With protection off the save would write an empty pass phrase, so the box must be ticked for
    // the digest maker to matter.
    o.chkPasswordProtection->setChecked(true);
    o.Password->setText(typed);
    o.chkSound->setChecked(false);
    o.Command2_Click();
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QCOMPARE(f.doubles.prompts.messages[0].prompt, Options::digestFailedText());
    QCOMPARE(f.doubles.prompts.messages[0].style, 48);
    // The digest has to be ready before the first key is written. The marker comes first in the
    // sequence, so stopping at the second key would leave protection switched on beside the former
    // pass phrase.
    QVERIFY(f.doubles.settings.saves().isEmpty());
    QCOMPARE(f.state.PassPhrase, stored);
    QCOMPARE(f.state.Sound, VbTrue);
    QVERIFY(f.window && f.window->isVisible());
    // With memory again the same save goes through.
    o.setDigestMaker(PassPhraseRule::make);
    o.Command2_Click();
    QVERIFY(!f.doubles.settings.saves().isEmpty());
    // The accepted text is "new" in the first row and "clear" in the second, where the box stayed
    // empty.
    QVERIFY(PassPhraseRule::test(typed.isEmpty() ? stored : typed, f.state.PassPhrase));
}

void OptionsTest::newPassPhraseOpensTheNextStart()
{
    TestServices doubles;
    doubles.settings.set(QStringLiteral("General"), QStringLiteral("Session"), QStringLiteral("yes"));
    QTemporaryDir dir;
    {
        // The first start has its own block, so its ProgramState is gone afterwards and only the
        // settings in the doubles carry over.
        ProgramState state;
        state.DataPath = dir.filePath(QStringLiteral("d.mdb"));
        auto *options = new Options(state, doubles.services, nullptr);
        options->Form_Load();
        options->chkPasswordProtection->setChecked(true);
        options->chkPasswordProtection_Click();
        options->UserName->setText(QStringLiteral("Ann"));
        options->Password->setText(QStringLiteral("Blue Sky"));
        options->Command2_Click();
        // The window is deleted without waiting for the event loop. Had the save scheduled a
        // deferred deletion, Qt would discard it along with the object.
        delete options;
    }
    // The next start, with a fresh ProgramState read from the same store.
    ProgramState state;
    std::unique_ptr<Main> mainWindow;
    // Main is built only when the splash calls the factory. The test keeps ownership and hands the
    // splash a bare pointer, so mainWindow stays empty until then.
    auto *splash = new Splash(
        state, doubles.services,
        [&] {
            mainWindow = std::make_unique<Main>(state, doubles.services);
            return mainWindow.get();
        },
        [](double) {});
    splash->Form_Load();
    QPointer<Login> login = splash->loginWindow();
    QVERIFY(login);
    // The name was saved as "Ann", so this also shows that case is ignored for it after a round
    // trip through the store. The pass phrase must match exactly.
    login->Userinput->setText(QStringLiteral("ann"));
    login->PassInput->setText(QStringLiteral("Blue Sky"));
    login->Command1_Click();
    QVERIFY(mainWindow->isVisible());
    QVERIFY(doubles.prompts.messages.isEmpty());
}

void OptionsTest::compressNow()
{
    // The declaration order matters for cleanup: the fixture with its window goes first, then the
    // diary, and the directory holding the file last.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.mdb"));
    DiaryStore diary;
    QVERIFY(diary.open(path));
    // Entries of about 20,000 characters make the space freed by deleting them large enough to
    // show in the file size.
    const QString big(20000, QLatin1Char('x'));
    for (int i = 0; i < 60; ++i) {
        QVERIFY(diary.addNew());
        QVERIFY(diary.updateRecord(PendingEdit{QString::number(i), big + QString::number(i)}));
    }
    QVERIFY(diary.moveFirst());
    // Deleting does not move on by itself, so each deletion is followed by a step. 50 of the 60
    // records go and ten remain.
    for (int i = 0; i < 50; ++i) {
        QVERIFY(diary.deleteCurrent());
        QVERIFY(diary.moveNext());
    }
    QVERIFY(diary.compact(QDate(2026, 1, 1)));
    QStringList kept;
    QVERIFY(diary.moveFirst());
    // current() is read before the first step, which is why moveFirst() must have succeeded.
    // hasCurrent() ends the loop if a step succeeds but leaves no record to read.
    do
        kept << diary.current()->entry;
    while (diary.moveNext() && diary.hasCurrent());

    // Grow and delete again so there is something to compact.
    for (int i = 0; i < 40; ++i) {
        QVERIFY(diary.addNew());
        QVERIFY(diary.updateRecord(PendingEdit{QStringLiteral("tmp"), big}));
        QVERIFY(diary.deleteCurrent());
    }
    const qint64 sizeGrown = QFileInfo(path).size();
    OptionsFixture f;
    f.state.DaysSinceCompress = 30;
    // Built by hand because open() passes no diary. Assigning it to f.window leaves the deletion
    // to the fixture.
    auto *options = new Options(f.state, f.doubles.services, &diary);
    f.window = options;
    options->Form_Load();
    QCOMPARE(options->txtLastCompress->text(), QStringLiteral("The diary was last compressed 30 day(s) ago."));
    QTest::mouseClick(options->Command1, Qt::LeftButton);
    QVERIFY(f.doubles.prompts.messages.isEmpty());
    QCOMPARE(options->txtLastCompress->text(), QStringLiteral("The diary was last compressed 0 day(s) ago."));
    QCOMPARE(f.state.DaysSinceCompress, quint8(0));
    QVERIFY(QFileInfo(path).size() < sizeGrown);
    QStringList after;
    QVERIFY(diary.moveFirst());
    do
        after << diary.current()->entry;
    while (diary.moveNext() && diary.hasCurrent());
    // Compressing must keep every remaining entry and their order; only the file may shrink.
    QCOMPARE(after, kept);
    // The date recorded comes from the clock double, not from the computer's own clock.
    QCOMPARE(diary.lastCompressed(), f.doubles.clock.date);
    QCOMPARE(DiaryStore::daysSince(QDate(2026, 12, 1), QDate(2026, 12, 13)), quint8(12));
    // The count is held in 8 bits and stops at 255. The real distance is 9843 days, which plain
    // truncation would turn into 115.
    QCOMPARE(DiaryStore::daysSince(QDate(2000, 1, 1), QDate(2026, 12, 13)), quint8(255));
    // A null date, as for a diary never compressed, gives 0 and not a huge distance.
    QCOMPARE(DiaryStore::daysSince(QDate(), QDate(2026, 12, 13)), quint8(0));
}

void OptionsTest::compressWithoutDiaryIsReported()
{
    OptionsFixture f;
    Options &o = f.open();
    // Without a diary the button must report the problem in one message and return.
    o.Command1_Click();
    QCOMPARE(f.doubles.prompts.messages.size(), 1);
    QCOMPARE(f.doubles.prompts.messages[0].style, 48);
}

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
