/*
 * Checks how text is cut into the words a spelling check should look at: which characters belong
 * to a word, and which words are passed over, such as abbreviations, words with digits and
 * addresses. The data tables pair a text with its expected answer, and joined() turns the found
 * positions back into text for comparing. Further tests cover the parts of hyphenated words,
 * searches limited to a stretch of the text, and the word at a position. No dictionary is
 * involved, so misspelt samples are found like others.
 */
#include "platform/spelling/spellingwords.h"

#include <QTest>

class SpellingWordsTest : public QObject
{
    Q_OBJECT

private slots:
    void wordsToCheck_data();
    void wordsToCheck();
    void hyphenatedWordsHaveParts();
    void stretchTakesWholeWords();
    void wordAtPosition_data();
    void wordAtPosition();
};

namespace {

// Cuts the words out of the text by their start and length, so a wrong position shows as wrong
// letters. None of the sample texts contains "|", which keeps the joined result unambiguous.
QString joined(const QString &text, const QList<SpellingWord> &words)
{
    QStringList found;
    for (const SpellingWord &word : words)
        found << text.mid(word.start, word.length);
    return found.join(u'|');
}

} // namespace

void SpellingWordsTest::wordsToCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    QTest::newRow("plain words and punctuation") << QStringLiteral("Hello, world. (Fine!)")
                                                 << QStringLiteral("Hello|world|Fine");
    QTest::newRow("apostrophes inside words") << QStringLiteral("doesn't l’homme")
                                              << QStringLiteral("doesn't|l’homme");
    QTest::newRow("quotes around words are no part of them")
        << QStringLiteral("'quoted' ’curly’ dogs'") << QStringLiteral("quoted|curly|dogs");
    // A single hyphen between letters joins them into one word. At the edge of a word, or doubled
    // as in "a--b", it separates.
    QTest::newRow("hyphenated words") << QStringLiteral("well-known e-mail -dash- a--b")
                                      << QStringLiteral("well-known|e-mail|dash|a|b");
    QTest::newRow("numbers and words with digits")
        << QStringLiteral("2027 3rd 1.5 mp3 B2B word") << QStringLiteral("word");
    // A single capital such as "I" is still a word to check; two or more capitals together are
    // passed over.
    QTest::newRow("capitals are abbreviations") << QStringLiteral("NASA BBC I A Nasa")
                                                << QStringLiteral("I|A|Nasa");
    QTest::newRow("web addresses") << QStringLiteral("see https://exampel.org/pathe?q=wurd now")
                                   << QStringLiteral("see|now");
    QTest::newRow("www addresses") << QStringLiteral("at www.exampel.com, then")
                                   << QStringLiteral("at|then");
    QTest::newRow("mail addresses") << QStringLiteral("mail anne.smoth@exampel.org today")
                                    << QStringLiteral("mail|today");
    // The brackets, quotes and closing punctuation around an address must not hide it, or pieces
    // such as "exampel" would come out as words.
    QTest::newRow("addresses in quotes and brackets")
        << QStringLiteral("\"www.exampel.com\" [www.exampel.com] <https://exampel.org/pagge>, (www.exampel.com).")
        << QString();
    // The query alone is 600 × 5 = 3000 characters, so an address has to be recognised whole,
    // however far it runs.
    QTest::newRow("a long address") << QStringLiteral("see https://exampel.com/serch?q=") + QStringLiteral("wrng+").repeated(600) + QStringLiteral(" now")
                                    << QStringLiteral("see|now");
    // The invisible soft hyphen stays in the word found, so start and length still match the text
    // as it is stored.
    QTest::newRow("a soft hyphen stays inside the word") << QStringLiteral("Silben\u00ADtrennung ok")
                                                         << QStringLiteral("Silben\u00ADtrennung|ok");
    QTest::newRow("an at sign alone is no address") << QStringLiteral("meet @ noon")
                                                    << QStringLiteral("meet|noon");
    QTest::newRow("letters of other scripts") << QStringLiteral("Straße zażółć ĄŁ")
                                              << QStringLiteral("Straße|zażółć");
    // The accent is a character of its own after the "e". Taken as a separator, it would end the
    // word there.
    QTest::newRow("combining accents stay in the word") << QStringLiteral("cafe\u0301 ok")
                                                        << QStringLiteral("cafe\u0301|ok");
    QTest::newRow("nothing to check") << QStringLiteral(" \t 123 ... ") << QString();
}

void SpellingWordsTest::wordsToCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, words);
    QCOMPARE(joined(text, SpellingWords::in(text)), words);
}

// Part positions count from the start of the text, not of the compound: "kept" is at 7, though 5
// characters into "well-kept-up", which starts at 2. A word without hyphens has one part.
void SpellingWordsTest::hyphenatedWordsHaveParts()
{
    const QString text = QStringLiteral("a well-kept-up garden");
    const QList<SpellingWord> words = SpellingWords::in(text);
    QCOMPARE(words.size(), 3);
    const SpellingWord &compound = words.at(1);
    QCOMPARE(text.mid(compound.start, compound.length), QStringLiteral("well-kept-up"));
    QCOMPARE(compound.parts.size(), 3);
    QCOMPARE(text.mid(compound.parts.at(1).first, compound.parts.at(1).second), QStringLiteral("kept"));
    QCOMPARE(words.at(0).parts.size(), 1);
}

void SpellingWordsTest::stretchTakesWholeWords()
{
    const QString text = QStringLiteral("alpha beta gamma delta");
    // From inside "beta" to inside "gamma": both whole, nothing else.
    QCOMPARE(joined(text, SpellingWords::in(text, 8, 12)), QStringLiteral("beta|gamma"));
    // A stretch that ends where a word starts leaves that word out.
    QCOMPARE(joined(text, SpellingWords::in(text, 0, 6)), QStringLiteral("alpha"));
    // An empty stretch still finds the word it touches: 5 is just behind "alpha".
    QCOMPARE(joined(text, SpellingWords::in(text, 5, 5)), QStringLiteral("alpha"));
    // Past the end: the word the end touches.
    QCOMPARE(joined(text, SpellingWords::in(text, 40, 50)), QStringLiteral("delta"));
    QCOMPARE(joined(QString(), SpellingWords::in(QString(), 0, 5)), QString());
}

void SpellingWordsTest::wordAtPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");
    QTest::newRow("at the start") << 0 << QStringLiteral("don't");
    QTest::newRow("inside") << 3 << QStringLiteral("don't");
    QTest::newRow("just after") << 5 << QStringLiteral("don't");
    // Position 6 is behind the space and directly before "go", so the word that starts there is
    // the one found.
    QTest::newRow("between words") << 6 << QStringLiteral("go");
    // Position 9 lies between the two closing spaces and touches no word.
    QTest::newRow("after the space") << 9 << QString();
}

void SpellingWordsTest::wordAtPosition()
{
    QFETCH(int, position);
    QFETCH(QString, word);
    const QString text = QStringLiteral("don't go  ");
    const SpellingWord found = SpellingWords::at(text, position);
    // When there is no word, the length must be 0: mid() with a length of -1 would return the rest
    // of the text instead of an empty string.
    QCOMPARE(text.mid(found.start, found.length), word);
}

// These tests need no widgets or clipboard, so they run without a display.
QTEST_GUILESS_MAIN(SpellingWordsTest)
#include "spellingwords_test.moc"
