/*
 * Drives EntrySpelling against a real RichTextBox, with Hunspell dictionaries read from the system
 * folder and the settings held in memory. A test fills a box, gets a ready EntrySpelling from
 * makeSpelling, triggers items of its context menu, and then checks the underlined ranges, the
 * text and the stored settings. Ranges are pairs of start and length. The settings and the
 * temporary folder outlast an EntrySpelling within a test, so a second one made there stands for
 * the next run of the program.
 */
#include "ui/spelling/entryspelling.h"

#include "platform/richtextbox.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingunderline.h"
#include "state/settingscatalogue.h"
#include "support/memorysettingsstore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

using namespace SettingsCatalogue;

// Qt Test runs every slot on the same object, with init before and cleanup after each, so whatever
// a test leaves in the members has to be reset there.
class EntrySpellingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void suggestionReplacesTheWordInItsFormatting();
    void menuFromTheMouseIsForTheWordClicked();
    void correctWordHasNoSpellingItems();
    void languageChosenIsKept();
    void checkingSwitchedOffIsKept();
    void wordAddedFromTheMenuStaysAdded();
    void wordThatCannotBeAddedIsReported();
    void noDictionaryInstalled();
    void nothingIsReadUntilTheBoxShows();

private:
    std::unique_ptr<EntrySpelling> makeSpelling(RichTextBox &box, const QStringList &folders = {});
    // The menu the box shows for a key press or event, taken as it pops up.
    QMenu *menuShownBy(const std::function<void()> &open);
    static QAction *action(QMenu *menu, const QString &text);

    // Owned from init to cleanup; a pointer, so that each test gets a new folder.
    QTemporaryDir *m_folder = nullptr;
    MemorySettingsStore m_settings;
};

void EntrySpellingTest::init()
{
    m_folder = new QTemporaryDir;
    // A new store also starts with an empty log, which nothingIsReadUntilTheBoxShows relies on.
    m_settings = MemorySettingsStore();
    // LC_ALL and LC_MESSAGES take precedence over LANG by convention, so they are cleared for the
    // en_US default to hold on a machine with another locale.
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void EntrySpellingTest::cleanup()
{
    // A failed check returns from the test before its menu is closed, and menuShownBy could then
    // take that old popup for the new one.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    delete m_folder;
}

// An empty folder list means the system's dictionaries, so a test that wants none has to pass a
// folder with nothing in it. The words a person adds go under m_folder, at the same path for each
// call in a test.
std::unique_ptr<EntrySpelling> EntrySpellingTest::makeSpelling(RichTextBox &box, const QStringList &folders)
{
    auto spelling = std::make_unique<EntrySpelling>(
        box, m_settings, folders.isEmpty() ? QStringList{QStringLiteral("/usr/share/hunspell")} : folders,
        m_folder->filePath(QStringLiteral("spelling")));
    // The box may never be shown in a test, so the start is made here. The result of the wait is
    // not checked, because without a dictionary the checker does not become ready. Checking
    // everything at once lets callers compare the underlines straight away.
    spelling->start();
    spelling->checker().waitUntilReady();
    spelling->underline().checkEverything();
    return spelling;
}

QMenu *EntrySpellingTest::menuShownBy(const std::function<void()> &open)
{
    open();
    QMenu *menu = nullptr;
    // On a timeout QTRY_VERIFY leaves its function with a bare return, which a function returning
    // a pointer cannot have; the lambda takes that return. The caller then gets null, and its own
    // QVERIFY stops the test.
    [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr); }();
    return menu;
}

// Looks at the menu's own items, not those of its submenus. The text must match exactly, with the
// & of the access key; null means there is no such item.
QAction *EntrySpellingTest::action(QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

void EntrySpellingTest::suggestionReplacesTheWordInItsFormatting()
{
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 a {\b\i recieve} note})"));
    box.show();
    const auto spelling = makeSpelling(box);
    // In "a recieve note" the word starts at 2 and has 7 letters.
    QCOMPARE(spelling->underline().underlined(), (QList<std::pair<int, int>>{{2, 7}}));
    QTextCursor inside(box.document());
    inside.setPosition(4);
    box.setTextCursor(inside);
    QSignalSpy opening(&box, &RichTextBox::contextMenuOpening);
    // Shift+F10 opens the menu for the word at the cursor.
    QMenu *menu = menuShownBy([&] { QTest::keyClick(&box, Qt::Key_F10, Qt::ShiftModifier); });
    QVERIFY(menu);
    QCOMPARE(opening.count(), 1);
    // The signal's second argument is the text position the menu is for, here the cursor's.
    QCOMPARE(opening.at(0).at(1).toInt(), 4);
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.first()->text(), QStringLiteral("receive"));
    QVERIFY(items.size() > 3);
    QVERIFY(action(menu, QStringLiteral("Add to Dictionar&y")));
    QVERIFY(action(menu, QStringLiteral("I&gnore All")));
    QVERIFY(action(menu, QStringLiteral("&Bold")));
    items.first()->trigger();
    menu->close();
    QCOMPARE(box.toPlainText(), QStringLiteral("a receive note"));
    QTextCursor word(box.document());
    // A cursor reports the format of the character before it: 5 falls inside the new word, while 2
    // gives the space in front of it, which must have stayed plain.
    word.setPosition(5);
    QCOMPARE(word.charFormat().fontWeight(), QFont::Bold);
    QVERIFY(word.charFormat().fontItalic());
    word.setPosition(2);
    QCOMPARE(word.charFormat().fontWeight(), QFont::Normal);
    QCOMPARE(spelling->underline().underlined(), (QList<std::pair<int, int>>{}));
    QVERIFY(box.isModified());
    // One step takes it back.
    box.document()->undo();
    QCOMPARE(box.toPlainText(), QStringLiteral("a recieve note"));
    // With nothing more to undo, the replacement was a single step and loading the RTF left none
    // of its own.
    QVERIFY(!box.document()->isUndoAvailable());
    QVERIFY(!box.isModified());
}

void EntrySpellingTest::menuFromTheMouseIsForTheWordClicked()
{
    RichTextBox box;
    box.resize(400, 200);
    box.setPlainText(QStringLiteral("good wrld here"));
    box.show();
    const auto spelling = makeSpelling(box);
    QTextCursor at(box.document());
    // Position 7 is inside "wrld", which covers 5 to 8, while the text cursor still stands at the
    // start, in "good". Offering "world" therefore shows that the click decides the word.
    at.setPosition(7);
    const QPoint point = box.cursorRect(at).center();
    QMenu *menu = menuShownBy([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, box.viewport()->mapToGlobal(point));
        QApplication::sendEvent(box.viewport(), &event);
    });
    QVERIFY(menu);
    QVERIFY(action(menu, QStringLiteral("world")));
    action(menu, QStringLiteral("I&gnore All"))->trigger();
    menu->close();
    // Ignoring a word has the text checked again as events run, so the underlines are compared
    // only once that is complete.
    QTRY_VERIFY(spelling->underline().isComplete());
    QCOMPARE(spelling->underline().underlined(), (QList<std::pair<int, int>>{}));
    QCOMPARE(box.toPlainText(), QStringLiteral("good wrld here"));
    QVERIFY(!box.isModified());
}

void EntrySpellingTest::correctWordHasNoSpellingItems()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("good words"));
    const auto spelling = makeSpelling(box);
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    // Suggestions go in front of the formatting items, so an unchanged first item means that none
    // were added.
    const QString first = menu->actions().first()->text();
    spelling->addToMenu(menu.get(), 2);
    QCOMPARE(menu->actions().first()->text(), first);
    QVERIFY(!action(menu.get(), QStringLiteral("Add to Dictionar&y")));
    QAction *checking = action(menu.get(), QStringLiteral("Chec&k Spelling as You Type"));
    QVERIFY(checking && checking->isCheckable() && checking->isChecked());
    QVERIFY(action(menu.get(), QStringLiteral("Spelling La&nguage")));
}

void EntrySpellingTest::languageChosenIsKept()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("Die Strase"));
    {
        const auto spelling = makeSpelling(box);
        QCOMPARE(spelling->checker().language(), QStringLiteral("en_US"));
        std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
        spelling->addToMenu(menu.get(), 0);
        QMenu *languages = action(menu.get(), QStringLiteral("Spelling La&nguage"))->menu();
        QStringList names;
        for (QAction *item : languages->actions())
            names << item->text();
        // These names need the matching dictionaries installed on the machine that runs the test.
        for (const char *name : {"English (United States)", "German (Germany)", "Polish (Poland)"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(u',')));
        QVERIFY(action(languages, QStringLiteral("English (United States)"))->isChecked());
        action(languages, QStringLiteral("German (Germany)"))->trigger();
        // The new dictionary has to load before the text can be checked again. Then "Die" passes
        // and "Strase" is marked, from 4 for 6 letters.
        QVERIFY(spelling->checker().waitUntilReady());
        QTRY_VERIFY(spelling->underline().isComplete());
        QCOMPARE(spelling->underline().underlined(), (QList<std::pair<int, int>>{{4, 6}}));
    }
    QCOMPARE(m_settings.value(sectionSpelling(), keySpellingLanguage()), QStringLiteral("de_DE"));
    // The next run checks in German whatever the locale.
    const auto next = makeSpelling(box);
    QCOMPARE(next->checker().language(), QStringLiteral("de_DE"));
}

void EntrySpellingTest::checkingSwitchedOffIsKept()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("a wrng word"));
    {
        const auto spelling = makeSpelling(box);
        QCOMPARE(spelling->underline().underlined().size(), 1);
        std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
        spelling->addToMenu(menu.get(), 3);
        action(menu.get(), QStringLiteral("Chec&k Spelling as You Type"))->trigger();
        // No wait here: switching off clears the underlines at once.
        QCOMPARE(spelling->underline().underlined().size(), 0);
        QVERIFY(!spelling->isCheckingAsYouType());
    }
    QCOMPARE(m_settings.value(sectionSpelling(), keyCheckSpelling()), QStringLiteral("False"));
    const auto next = makeSpelling(box);
    QVERIFY(!next->underline().isEnabled());
    // makeSpelling has asked for a full check, yet nothing is marked while checking is off.
    QCOMPARE(next->underline().underlined().size(), 0);
    // Off, a misspelt word has no spelling items.
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    next->addToMenu(menu.get(), 3);
    QVERIFY(!action(menu.get(), QStringLiteral("Add to Dictionar&y")));
    QVERIFY(!action(menu.get(), QStringLiteral("Chec&k Spelling as You Type"))->isChecked());
}

void EntrySpellingTest::wordAddedFromTheMenuStaysAdded()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("Quillo is here"));
    {
        const auto spelling = makeSpelling(box);
        QCOMPARE(spelling->underline().underlined().size(), 1);
        std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
        spelling->addToMenu(menu.get(), 1);
        action(menu.get(), QStringLiteral("Add to Dictionar&y"))->trigger();
        QTRY_VERIFY(spelling->underline().isComplete());
        QCOMPARE(spelling->underline().underlined().size(), 0);
    }
    // Uses the same words folder as the first, so "Quillo" is known from what was stored there.
    const auto next = makeSpelling(box);
    QCOMPARE(next->underline().underlined().size(), 0);
}

void EntrySpellingTest::wordThatCannotBeAddedIsReported()
{
    // A file stands where the folder of the person's words would be made.
    QFile blocker(m_folder->filePath(QStringLiteral("spelling")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RichTextBox box;
    box.setPlainText(QStringLiteral("Quillo"));
    const auto spelling = makeSpelling(box);
    // Connected before the item is triggered, since the failure is reported during the trigger
    // itself.
    QSignalSpy failed(spelling.get(), &EntrySpelling::failed);
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    spelling->addToMenu(menu.get(), 1);
    action(menu.get(), QStringLiteral("Add to Dictionar&y"))->trigger();
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("spelling")));
    // The word was not stored, so it stays underlined.
    QCOMPARE(spelling->underline().underlined().size(), 1);
}

void EntrySpellingTest::noDictionaryInstalled()
{
    QTemporaryDir empty;
    RichTextBox box;
    box.setPlainText(QStringLiteral("a wrng word"));
    const QByteArray before = box.textRTF();
    const auto spelling = makeSpelling(box, {empty.path()});
    QVERIFY(!spelling->checker().isReady());
    QCOMPARE(spelling->underline().underlined().size(), 0);
    std::unique_ptr<QMenu> menu(box.createFormattingMenu(nullptr));
    const int formattingItems = static_cast<int>(menu->actions().size());
    spelling->addToMenu(menu.get(), 3);
    QMenu *languages = action(menu.get(), QStringLiteral("Spelling La&nguage"))->menu();
    // In place of languages there is one disabled item, which names a package to install.
    QCOMPARE(languages->actions().size(), 1);
    QVERIFY(!languages->actions().first()->isEnabled());
    QVERIFY(languages->actions().first()->text().contains(QStringLiteral("hunspell-en-us")));
    // The formatting items are all there, as before.
    QCOMPARE(menu->actions().mid(0, formattingItems).size(), formattingItems);
    // Neither the check nor the menu may alter the entry's RTF.
    QCOMPARE(box.textRTF(), before);
}

void EntrySpellingTest::nothingIsReadUntilTheBoxShows()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("a wrng word"));
    // Built directly, because makeSpelling would call start() and hide whether showing the box
    // does so.
    EntrySpelling spelling(box, m_settings, {QStringLiteral("/usr/share/hunspell")},
                           m_folder->filePath(QStringLiteral("spelling")));
    QCOMPARE(m_settings.log(), QStringList());
    // A short wait that has to run out: no dictionary is being loaded yet.
    QVERIFY(!spelling.checker().waitUntilReady(50));
    box.show();
    QVERIFY(m_settings.log().contains(QStringLiteral("get Spelling/Language")));
    QVERIFY(spelling.checker().waitUntilReady());
    // No full check is forced here, so the underlines come from the checking that showing the box
    // set off.
    QTRY_VERIFY(spelling.underline().isComplete());
    QCOMPARE(spelling.underline().underlined(), (QList<std::pair<int, int>>{{2, 4}}));
}

QTEST_MAIN(EntrySpellingTest)
#include "entryspelling_test.moc"

