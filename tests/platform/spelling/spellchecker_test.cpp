/*
 * Tests the spelling classes on real Hunspell dictionaries and on small ones written into
 * temporary folders. A SpellChecker gets the folders to search and a folder for personal words; a
 * test then sets a language, waits for it to load and asks about words. The tests that find,
 * choose and name dictionaries call DictionaryCatalogue directly and need no checker. Personal
 * words go into a fresh temporary folder in each test that uses them, so no test sees another's
 * words. A slot ending in _data fills the table whose rows Qt Test feeds, one by one, to the slot
 * it is named after.
 */
#include "platform/spelling/dictionary.h"
#include "platform/spelling/dictionarycatalogue.h"
#include "platform/spelling/personalwords.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

// The dictionaries the system's Hunspell packages install (hunspell-en-us, hunspell-de-de,
// hunspell-pl and hunspell-en-gb), not copies of them.
class SpellCheckerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before the first test, and a failure here keeps the
    // others from running.
    void initTestCase();
    void wordsOfEachDictionary_data();
    void wordsOfEachDictionary();
    void suggestionsComeBackInTheTextsEncoding_data();
    void suggestionsComeBackInTheTextsEncoding();
    void addedWordsLastAcrossARestart();
    void addedWordTakesItsOtherForms();
    void twoProgramsAddingAtOnceKeepEveryWord();
    void ignoredWordsLastForTheRun();
    void noDictionaryInstalledChecksNothing();
    void unreadableDictionaryIsReported();
    void catalogueFindsDictionaries();
    void chooseDictionary_data();
    void chooseDictionary();
    void localeFromTheEnvironment_data();
    void localeFromTheEnvironment();
    void languageNames_data();
    void languageNames();

private:
    // initTestCase spells this folder out again when it looks for the dictionaries, so the two
    // must change together.
    QStringList m_system{QStringLiteral("/usr/share/hunspell")};
};

namespace {

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on. The file is closed when QFile goes out of scope, so the data can be read as soon as the
// call returns.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

void SpellCheckerTest::initTestCase()
{
    // Stops at the first dictionary that is missing and names it, which is easier to understand
    // than the word tests failing one after another.
    for (const char *code : {"en_US", "de_DE", "pl_PL"}) {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/%1.dic").arg(QLatin1String(code))))
            QFAIL(qPrintable(QStringLiteral("The dictionary %1 is not installed.").arg(QLatin1String(code))));
    }
}

void SpellCheckerTest::wordsOfEachDictionary_data()
{
    // Each row must give its values in the order and with the types of these columns, and QFETCH
    // asks for them by these names. An empty last column means that nothing in the text is wrong.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // The wrong words (or parts of words) of the text, in order.
    QTest::addColumn<QString>("wrong");
    QTest::newRow("en_US: right and wrong") << QStringLiteral("en_US")
                                           << QStringLiteral("I recieve the letter and receive a parcel")
                                           << QStringLiteral("recieve");
    // Both spellings of "doesn't" must pass, and "dosen't" must be reported whole, not cut at its
    // apostrophe.
    QTest::newRow("en_US: straight and curly apostrophes")
        << QStringLiteral("en_US") << QStringLiteral("it doesn't and it doesn’t, but it dosen't")
        << QStringLiteral("dosen't");
    // The halves of a hyphenated word are judged apart: "wel-knwon" gives two parts, "wel" and
    // "knwon", which the test joins with a bar.
    QTest::newRow("en_US: hyphenated words") << QStringLiteral("en_US")
                                            << QStringLiteral("a well-known, self-made, wel-knwon man")
                                            << QStringLiteral("wel|knwon");
    // "FBIX" and "exmaple" are no English words, so this row passes only if words in capitals and
    // parts of addresses are let through unchecked.
    QTest::newRow("en_US: capitals, numbers and addresses pass")
        << QStringLiteral("en_US")
        << QStringLiteral("NASA and FBIX at 10am, 3rd row, www.exmaple.org or ann@exmaple.org")
        << QString();
    // A capital must not excuse a word: "Tomorow" is reported although it could be a name.
    QTest::newRow("en_US: a capital at the start of a sentence") << QStringLiteral("en_US")
                                                                 << QStringLiteral("Yesterday Tomorow")
                                                                 << QStringLiteral("Tomorow");
    QTest::newRow("de_DE: sharp s and umlauts") << QStringLiteral("de_DE")
                                               << QStringLiteral("Die Straße ist schön und die Strase grün")
                                               << QStringLiteral("Strase");
    // One letter too many at the end makes the whole compound wrong, so "Haustürr" is reported in
    // full.
    QTest::newRow("de_DE: compound words") << QStringLiteral("de_DE")
                                          << QStringLiteral("Haustür Fußballspiel Haustürr")
                                          << QStringLiteral("Haustürr");
    QTest::newRow("de_DE: accents written as a letter and a combining mark")
        << QStringLiteral("de_DE") << QStringLiteral("Bu\u0308cher und Bu\u0308chr") << QStringLiteral("Bu\u0308chr");
    // U+00AD is a mark inside the word and not a break between two: the word has to be looked up
    // as "Silbentrennung".
    QTest::newRow("de_DE: a soft hyphen where the word may break")
        << QStringLiteral("de_DE") << QStringLiteral("Silben\u00ADtrennung") << QString();
    QTest::newRow("pl_PL in ISO 8859-2: Polish letters")
        << QStringLiteral("pl_PL") << QStringLiteral("Zażółć gęślą jaźń, ładna łódka i ladna zazolc")
        << QStringLiteral("ladna|zazolc");
    // The second word ends in the Cyrillic U+0430, which looks just like a Latin "a". ISO 8859-2
    // has no such letter, and the word must then count as wrong, not pass unchecked. Retyped with
    // a Latin "a", the row would fail.
    QTest::newRow("pl_PL: a letter the encoding has not is a wrong word")
        << QStringLiteral("pl_PL") << QStringLiteral("łódka łódkа") << QStringLiteral("łódkа");
}

void SpellCheckerTest::wordsOfEachDictionary()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, wrong);
    QTemporaryDir personal;
    SpellChecker checker(m_system, personal.path());
    // Made before setLanguage, so that a signal sent at any moment of the loading is counted.
    QSignalSpy changed(&checker, &SpellChecker::wordsChanged);
    checker.setLanguage(code);
    QVERIFY(checker.waitUntilReady());
    QVERIFY(changed.count() >= 1);
    QStringList found;
    // One list serves every word, so isMisspelt has to replace what it holds. If it appended, the
    // Polish row would give "ladna|ladna|zazolc". The positions count from the start of the text,
    // not of the word, as text.mid() below relies on.
    QList<std::pair<int, int>> parts;
    for (const SpellingWord &word : SpellingWords::in(text)) {
        if (checker.isMisspelt(text, word, &parts)) {
            for (const auto &[start, length] : parts)
                found << text.mid(start, length);
        }
    }
    QCOMPARE(found.join(u'|'), wrong);
}

void SpellCheckerTest::suggestionsComeBackInTheTextsEncoding_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("recieve") << QStringLiteral("receive");
    // The word has the curly apostrophe U+2019, and the suggestion must come back with the same
    // one, not with a straight one.
    QTest::newRow("en_US, curly apostrophe kept") << QStringLiteral("en_US") << QStringLiteral("dosen’t")
                                                  << QStringLiteral("doesn’t");
    QTest::newRow("de_DE") << QStringLiteral("de_DE") << QStringLiteral("Strase") << QStringLiteral("Straße");
    QTest::newRow("pl_PL") << QStringLiteral("pl_PL") << QStringLiteral("lodka") << QStringLiteral("łódka");
}

void SpellCheckerTest::suggestionsComeBackInTheTextsEncoding()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QTemporaryDir personal;
    SpellChecker checker(m_system, personal.path());
    checker.setLanguage(code);
    QVERIFY(checker.waitUntilReady());
    const QStringList suggestions = checker.suggestions(word);
    // Asks only that the right word is among the suggestions, since its place depends on the
    // dictionary installed. A failure prints the whole list.
    QVERIFY2(suggestions.contains(expected), qPrintable(suggestions.join(u',')));
    QVERIFY(suggestions.size() <= 6);
}

void SpellCheckerTest::addedWordsLastAcrossARestart()
{
    QTemporaryDir personal;
    // This folder does not exist yet, so adding the first word has to create it.
    const QString folder = personal.filePath(QStringLiteral("spelling"));
    {
        // The inner block destroys this checker before the next one is made. What the next one
        // knows of the word can then come only from the file.
        SpellChecker checker(m_system, folder);
        checker.setLanguage(QStringLiteral("pl_PL"));
        QVERIFY(checker.waitUntilReady());
        // Without this check the later ones would prove nothing, as the word might be in the
        // dictionary already.
        QVERIFY(checker.isMisspelt(QStringLiteral("Kwilłoś")));
        // Made after the loading, so the single signal expected below belongs to the added word.
        QSignalSpy changed(&checker, &SpellChecker::wordsChanged);
        QString error;
        QVERIFY2(checker.addToDictionary(QStringLiteral("Kwilłoś"), &error), qPrintable(error));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!checker.isMisspelt(QStringLiteral("Kwilłoś")));
    }
    const QFileInfo file(PersonalWords::path(folder, QStringLiteral("pl_PL")));
    QVERIFY(file.exists());
    struct stat status;
    QVERIFY(::stat(QFile::encodeName(file.filePath()).constData(), &status) == 0);
    // The mask drops the bits for the file's type. The rest must be 0600, read and write for the
    // owner alone, because the list holds words from a private diary; a plain new file under the
    // common umask 022 would have 0644.
    QCOMPARE(status.st_mode & 0777, 0600u);
    // A second program added a word meanwhile: both are kept.
    QString error;
    // Writes to the file directly, with no checker involved, as another program would.
    QVERIFY(PersonalWords::add(folder, QStringLiteral("pl_PL"), QStringLiteral("Zyzzyk"), &error));
    SpellChecker again(m_system, folder);
    again.setLanguage(QStringLiteral("pl_PL"));
    QVERIFY(again.waitUntilReady());
    QVERIFY(!again.isMisspelt(QStringLiteral("Kwilłoś")));
    QVERIFY(!again.isMisspelt(QStringLiteral("Zyzzyk")));
    // The words belong to their language.
    again.setLanguage(QStringLiteral("en_US"));
    QVERIFY(again.waitUntilReady());
    QVERIFY(again.isMisspelt(QStringLiteral("Zyzzyk")));
}

void SpellCheckerTest::addedWordTakesItsOtherForms()
{
    QTemporaryDir personal;
    SpellChecker checker(m_system, personal.path());
    checker.setLanguage(QStringLiteral("en_US"));
    QVERIFY(checker.waitUntilReady());
    // Checked, and remembered as wrong, before the word is added.
    QVERIFY(checker.isMisspelt(QStringLiteral("Zorpik")));
    QVERIFY(checker.isMisspelt(QStringLiteral("zorpik's")));
    QString error;
    // Each word is added in one form and asked for in another: small letter against capital, curly
    // apostrophe against straight. The verdicts from before must not be used again.
    QVERIFY(checker.addToDictionary(QStringLiteral("zorpik"), &error));
    QVERIFY(checker.addToDictionary(QStringLiteral("zorpik’s"), &error));
    QVERIFY(!checker.isMisspelt(QStringLiteral("Zorpik")));
    QVERIFY(!checker.isMisspelt(QStringLiteral("zorpik's")));
}

void SpellCheckerTest::twoProgramsAddingAtOnceKeepEveryWord()
{
    QTemporaryDir personal;
    // Returns a thread not yet started. The prefix is captured by value because the parameter is
    // gone by the time the thread runs.
    const auto adder = [&personal](const QString &prefix) {
        return QThread::create([&personal, prefix] {
            for (int i = 0; i < 60; ++i) {
                QString error;
                PersonalWords::add(personal.path(), QStringLiteral("en_US"), prefix + QString::number(i), &error);
            }
        });
    };
    std::unique_ptr<QThread> first(adder(QStringLiteral("first")));
    std::unique_ptr<QThread> second(adder(QStringLiteral("second")));
    first->start();
    second->start();
    QVERIFY(first->wait(60000));
    QVERIFY(second->wait(60000));
    // The prefixes keep the words distinct, first0 to first59 and second0 to second59, so 2 × 60 =
    // 120 must be there. If one thread wrote back a list read before the other's addition, the
    // count would be lower.
    QCOMPARE(PersonalWords::load(personal.path(), QStringLiteral("en_US")).size(), 120);
}

void SpellCheckerTest::ignoredWordsLastForTheRun()
{
    QTemporaryDir personal;
    {
        SpellChecker checker(m_system, personal.path());
        checker.setLanguage(QStringLiteral("en_US"));
        QVERIFY(checker.waitUntilReady());
        QVERIFY(checker.isMisspelt(QStringLiteral("Blorft")));
        checker.ignoreAll(QStringLiteral("Blorft"));
        QVERIFY(!checker.isMisspelt(QStringLiteral("Blorft")));
        // Ignoring a word is not tied to a language: it must hold after the switch to German too,
        // unlike an added word.
        checker.setLanguage(QStringLiteral("de_DE"));
        QVERIFY(checker.waitUntilReady());
        QVERIFY(!checker.isMisspelt(QStringLiteral("Blorft")));
    }
    SpellChecker next(m_system, personal.path());
    next.setLanguage(QStringLiteral("en_US"));
    QVERIFY(next.waitUntilReady());
    QVERIFY(next.isMisspelt(QStringLiteral("Blorft")));
    // Shows that ignoring left no file behind, so a later run has nothing to read it from.
    QCOMPARE(QDir(personal.path()).entryList(QDir::Files), QStringList());
}

void SpellCheckerTest::noDictionaryInstalledChecksNothing()
{
    QTemporaryDir empty;
    // One folder is empty and the other does not exist; neither may cause an error.
    SpellChecker checker({empty.path(), empty.filePath(QStringLiteral("missing"))}, empty.path());
    QVERIFY(checker.installed().isEmpty());
    checker.setLanguage(DictionaryCatalogue::choose(checker.installed(), QString(), QStringLiteral("en_US")));
    // With no dictionary the checker never becomes ready, so a short limit keeps the test quick.
    QVERIFY(!checker.waitUntilReady(100));
    // With nothing to judge by, even a plain mistake must pass, or every word would be marked.
    QVERIFY(!checker.isMisspelt(QStringLiteral("recieve")));
    QVERIFY(checker.suggestions(QStringLiteral("recieve")).isEmpty());
    QString error;
    QVERIFY(!checker.addToDictionary(QStringLiteral("recieve"), &error));
    QVERIFY(!error.isEmpty());
}

void SpellCheckerTest::unreadableDictionaryIsReported()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("en_US.aff")), "SET UTF-8\n");
    // An empty .dic lacks even the word count that Hunspell expects on its first line.
    writeFile(folder.filePath(QStringLiteral("en_US.dic")), "");
    writeFile(folder.filePath(QStringLiteral("de_DE.aff")), "SET X-NO-SUCH-ENCODING\n");
    writeFile(folder.filePath(QStringLiteral("de_DE.dic")), "1\nWort\n");
    SpellChecker checker({folder.path()}, folder.path());
    // Both pairs of files are listed although neither can be used: the catalogue goes by the files
    // being there, and the trouble shows only on loading.
    QCOMPARE(checker.installed().size(), 2);
    QSignalSpy failed(&checker, &SpellChecker::loadFailed);
    checker.setLanguage(QStringLiteral("en_US"));
    QVERIFY(!checker.waitUntilReady());
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("en_US.dic")));
    checker.setLanguage(QStringLiteral("de_DE"));
    QVERIFY(!checker.waitUntilReady());
    // The spy keeps counting across both languages, so two means one report for each failed load.
    QCOMPARE(failed.count(), 2);
    QVERIFY(failed.at(1).at(0).toString().contains(QStringLiteral("X-NO-SUCH-ENCODING")));
    QVERIFY(!checker.isMisspelt(QStringLiteral("Wortt")));
}

void SpellCheckerTest::catalogueFindsDictionaries()
{
    QTemporaryDir first;
    QTemporaryDir second;
    // The last two have both files and still must not be listed: hyph_ marks hyphenation patterns,
    // and README is no language code.
    for (const char *name : {"en_GB", "de_DE_frami", "hyph_de_DE", "README"}) {
        writeFile(first.filePath(QLatin1String(name) + QStringLiteral(".dic")), "1\nword\n");
        writeFile(first.filePath(QLatin1String(name) + QStringLiteral(".aff")), "SET UTF-8\n");
    }
    // A dictionary without its affix file is no dictionary.
    writeFile(first.filePath(QStringLiteral("fr_FR.dic")), "1\nmot\n");
    // The first folder's en_GB wins over the second's.
    writeFile(second.filePath(QStringLiteral("en_GB.dic")), "1\nword\n");
    writeFile(second.filePath(QStringLiteral("en_GB.aff")), "SET UTF-8\n");
    writeFile(second.filePath(QStringLiteral("pl_PL.dic")), "1\nsłowo\n");
    writeFile(second.filePath(QStringLiteral("pl_PL.aff")), "SET ISO8859-2\n");
    const QList<InstalledDictionary> found = DictionaryCatalogue::find({first.path(), second.path()});
    QStringList codes;
    for (const InstalledDictionary &dictionary : found)
        codes << dictionary.code;
    // The order is not that of the codes; it agrees with the language names, English, German,
    // Polish. The extra brackets keep the macro from taking the commas as its own.
    QCOMPARE(codes, (QStringList{QStringLiteral("en_GB"), QStringLiteral("de_DE_frami"), QStringLiteral("pl_PL")}));
    // The path tells which folder the en_GB came from, which the code alone cannot.
    QCOMPARE(found.at(0).dicPath, first.filePath(QStringLiteral("en_GB.dic")));
    QCOMPARE(found.at(0).languageName, QStringLiteral("English (United Kingdom)"));
}

void SpellCheckerTest::chooseDictionary_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    const QStringList all{QStringLiteral("de_DE"), QStringLiteral("en_GB"), QStringLiteral("en_US"),
                          QStringLiteral("pl_PL"), QStringLiteral("de_AT")};
    QTest::newRow("the locale's own") << all << QString() << QStringLiteral("en_US") << QStringLiteral("en_US");
    QTest::newRow("Australia writes British English") << all << QString() << QStringLiteral("en_AU")
                                                      << QStringLiteral("en_GB");
    // en_GB stands before en_US in the list, so simply taking the first English dictionary would
    // fail here.
    QTest::newRow("Canada is nearer the United States") << all << QString() << QStringLiteral("en_CA")
                                                        << QStringLiteral("en_US");
    QTest::newRow("Switzerland: the German of Germany") << all << QString() << QStringLiteral("de_CH")
                                                        << QStringLiteral("de_DE");
    QTest::newRow("an exact territory wins") << all << QString() << QStringLiteral("de_AT")
                                             << QStringLiteral("de_AT");
    QTest::newRow("the C locale speaks English") << all << QString() << QStringLiteral("C")
                                                 << QStringLiteral("en_US");
    // An empty answer is right here: a dictionary of another language would mark nearly every
    // word.
    QTest::newRow("no dictionary of the language") << all << QString() << QStringLiteral("fr_FR") << QString();
    QTest::newRow("the person's choice wins") << all << QStringLiteral("pl_PL") << QStringLiteral("en_US")
                                              << QStringLiteral("pl_PL");
    QTest::newRow("a choice no longer installed") << all << QStringLiteral("it_IT") << QStringLiteral("en_US")
                                                  << QStringLiteral("en_US");
    QTest::newRow("the only English there is") << QStringList{QStringLiteral("en_GB")} << QString()
                                               << QStringLiteral("en_US") << QStringLiteral("en_GB");
    QTest::newRow("nothing installed") << QStringList() << QString() << QStringLiteral("en_US") << QString();
}

void SpellCheckerTest::chooseDictionary()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QList<InstalledDictionary> dictionaries;
    // No files stand behind these entries, so the choice has to be made from the list alone.
    for (const QString &code : installed)
        dictionaries.append({code, QString(), QString(), code});
    QCOMPARE(DictionaryCatalogue::choose(dictionaries, chosen, locale), expected);
}

void SpellCheckerTest::localeFromTheEnvironment_data()
{
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LANG") << QString() << QString() << QStringLiteral("de_DE.UTF-8") << QStringLiteral("de_DE");
    QTest::newRow("LC_MESSAGES before LANG") << QString() << QStringLiteral("en_AU.UTF-8")
                                             << QStringLiteral("de_DE.UTF-8") << QStringLiteral("en_AU");
    QTest::newRow("LC_ALL before all") << QStringLiteral("pl_PL.ISO-8859-2") << QStringLiteral("en_AU")
                                       << QStringLiteral("de_DE") << QStringLiteral("pl_PL");
    QTest::newRow("a modifier") << QString() << QString() << QStringLiteral("de_DE@euro") << QStringLiteral("de_DE");
    QTest::newRow("C.UTF-8") << QString() << QString() << QStringLiteral("C.UTF-8") << QStringLiteral("C");
    QTest::newRow("nothing set") << QString() << QString() << QString() << QStringLiteral("C");
}

void SpellCheckerTest::localeFromTheEnvironment()
{
    QFETCH(QString, all);
    QFETCH(QString, messages);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    // An empty value removes the variable. Every row sets or removes all three, so nothing is left
    // over from the row before or from the environment the tests were started in.
    const auto set = [](const char *name, const QString &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    };
    set("LC_ALL", all);
    set("LC_MESSAGES", messages);
    set("LANG", lang);
    QCOMPARE(DictionaryCatalogue::localeName(), expected);
}

void SpellCheckerTest::languageNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("language and territory") << QStringLiteral("en_US") << QStringLiteral("English (United States)");
    QTest::newRow("a variant") << QStringLiteral("de_DE_frami") << QStringLiteral("German (Germany, frami)");
    QTest::newRow("a language alone") << QStringLiteral("pl") << QStringLiteral("Polish");
    // A code that Qt cannot name comes back unchanged, so there is still something to show.
    QTest::newRow("no language Qt knows") << QStringLiteral("qq_QQ") << QStringLiteral("qq_QQ");
}

void SpellCheckerTest::languageNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(DictionaryCatalogue::languageName(code), name);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(SpellCheckerTest)
#include "spellchecker_test.moc"
