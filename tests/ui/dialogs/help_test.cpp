/*
 * Checks the program's built-in guide: the sections it holds, the searches that find them, and the
 * search field that shows what was found. The tests work on a Help window made on the spot, with
 * no main window and no diary. Searches are checked twice over, first through sectionsMatching as
 * a plain function from a word to section titles, then by typing into the field of a shown window.
 * The titles tie the tests together: a section renamed in the guide has to be renamed in the
 * expected lists here too.
 */
#include "ui/dialogs/help.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QScrollBar>
#include <QTextBrowser>

class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void guideShipsInsideTheProgram();
    void search_data();
    void search();
    void searchFieldShowsResults();
};

void HelpTest::guideShipsInsideTheProgram()
{
    Help help;
    QVERIFY(help.browser->toPlainText().contains(QLatin1String("Quillo 96 keeps your diary")));
    QStringList titles;
    for (const Help::Section &section : help.sections())
        titles << section.title;
    // The whole list is compared, so a section added, dropped or moved in the guide fails here
    // until this list follows.
    QCOMPARE(titles, (QStringList{QStringLiteral("The three pages"), QStringLiteral("Writing and formatting an entry"),
                                  QStringLiteral("Spelling"), QStringLiteral("Pictures, lists and links"),
                                  QStringLiteral("Saving, and what Exit does"), QStringLiteral("Stepping through the diary"),
                                  QStringLiteral("The Goto panel"), QStringLiteral("Searching your entries"),
                                  QStringLiteral("The diary at a glance"),
                                  QStringLiteral("Changing an entry's date"),
                                  QStringLiteral("Printing and exporting"), QStringLiteral("Exporting the whole diary"),
                                  QStringLiteral("Importing entries"), QStringLiteral("Protection and the Options"),
                                  QStringLiteral("Where your diary and settings live"),
                                  QStringLiteral("One diary on two computers"),
                                  QStringLiteral("Backups and how to restore one")}));
    // isHidden tells that the field itself was hidden; isVisible would be false anyway, as the
    // window has not been shown.
    QVERIFY(help.searchField->isHidden());
}

// The expected titles stand in the guide's order, because comparing two string lists takes order
// into account.
void HelpTest::search_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("a word of one section") << QStringLiteral("restore")
                                           << QStringList{QStringLiteral("Backups and how to restore one")};
    QTest::newRow("a shortcut, any case") << QStringLiteral("ctrl+b")
                                          << QStringList{QStringLiteral("Writing and formatting an entry")};
    // Just one of these six titles holds the word, so the other five sections must be found by
    // their text.
    QTest::newRow("a word in a title") << QStringLiteral("goto") << QStringList{QStringLiteral("The three pages"),
                                                                                 QStringLiteral("The Goto panel"),
                                                                                 QStringLiteral("Searching your entries"),
                                                                                 QStringLiteral("The diary at a glance"),
                                                                                 QStringLiteral("Importing entries"),
                                                                                 QStringLiteral("Protection and the Options")};
    QTest::newRow("pictures") << QStringLiteral("insert picture")
                              << QStringList{QStringLiteral("Pictures, lists and links")};
    QTest::newRow("nothing found") << QStringLiteral("zebra") << QStringList();
}

void HelpTest::search()
{
    QFETCH(QString, word);
    QFETCH(QStringList, titles);
    Help help;
    QCOMPARE(help.sectionsMatching(word), titles);
}

void HelpTest::searchFieldShowsResults()
{
    Help help;
    help.show();
    help.showSearch();
    QVERIFY(!help.searchField->isHidden());
    // The keys arrive one by one and no Enter follows, so the results have to keep up with the
    // typing.
    QTest::keyClicks(help.searchField, QStringLiteral("pass phrase"));
    QCOMPARE(help.results->count(), 1);
    QCOMPARE(help.results->item(0)->text(), QStringLiteral("Protection and the Options"));
    help.openSection(QStringLiteral("Protection and the Options"));
    // The window was shown first because the scroll bar needs a laid-out page; a value above 0
    // means the guide has left its top for the section.
    QVERIFY(help.browser->verticalScrollBar()->value() > 0);
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
