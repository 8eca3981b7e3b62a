/*
 * Checks what a typed search becomes: an expression for the full-text index, the places it matches
 * in a text, and a snippet around the first match. Each group has a _data method whose columns the
 * test fetches by name and type, so both must agree. The matching and snippet tests parse the
 * typed text first, so they depend on the reading rules that the first table sets out.
 */
#include "text/searchquery.h"

#include <QTest>

class SearchQueryTest : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWasTyped_data();
    void readsWhatWasTyped();
    void marksMatchesInText_data();
    void marksMatchesInText();
    void snippetsShowTheWordsAroundTheFirstMatch_data();
    void snippetsShowTheWordsAroundTheFirstMatch();
};

void SearchQueryTest::readsWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expression");

    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("blanks") << QStringLiteral(" \t \n") << QString();
    QTest::newRow("words") << QStringLiteral("rain  garden") << QStringLiteral("\"rain\" \"garden\"");
    QTest::newRow("phrase") << QStringLiteral("\"long walk\" home") << QStringLiteral("\"long walk\" \"home\"");
    QTest::newRow("prefix") << QStringLiteral("walk*") << QStringLiteral("\"walk\"*");
    // A star at the end of a phrase moves outside the quotes, where it makes the last word a
    // prefix.
    QTest::newRow("prefix phrase") << QStringLiteral("\"long wal*\"") << QStringLiteral("\"long wal\"*");
    QTest::newRow("star alone") << QStringLiteral("* walk") << QStringLiteral("\"walk\"");
    // Inside a word a star only separates. The two parts were typed without a blank, so they stay
    // together as a phrase.
    QTest::newRow("star inside") << QStringLiteral("wa*lk") << QStringLiteral("\"wa lk\"");
    QTest::newRow("quote alone") << QStringLiteral("\"") << QString();
    QTest::newRow("empty phrase") << QStringLiteral("\"\" rain") << QStringLiteral("\"rain\"");
    // Without a closing quote no phrase is formed: "long" and "walk" become separate words, unlike
    // in the phrase row above.
    QTest::newRow("quote left open") << QStringLiteral("rain \"long walk") << QStringLiteral("\"rain\" \"long\" \"walk\"");
    // Quoting keeps the index from reading these as operators. "NEAR(rain" holds no blank, so the
    // bracket splits it into a phrase of two words.
    QTest::newRow("operators are words") << QStringLiteral("NEAR(rain AND garden) OR NOT x")
                                         << QStringLiteral("\"NEAR rain\" \"AND\" \"garden\" \"OR\" \"NOT\" \"x\"");
    // The colon splits one typed word into a phrase, while the leading signs simply fall away.
    QTest::newRow("column filter") << QStringLiteral("Words:rain ^start -x +y")
                                   << QStringLiteral("\"Words rain\" \"start\" \"x\" \"y\"");
    QTest::newRow("hyphenated") << QStringLiteral("e-mail") << QStringLiteral("\"e mail\"");
    // The accent stays in the expression, although matching in a text ignores it, as the "accents
    // folded" row below shows.
    QTest::newRow("accents kept for the index") << QStringLiteral("Café") << QStringLiteral("\"Café\"");
    QTest::newRow("punctuation only") << QStringLiteral("?! ... ;") << QString();
    // These letters take two UTF-16 units each. Judged unit by unit, neither half is a letter and
    // the word would fall apart.
    QTest::newRow("letters beyond the BMP") << QStringLiteral("𠮷野家 𐌰𐌱𐌲*") << QStringLiteral("\"𠮷野家\" \"𐌰𐌱𐌲\"*");
    // An emoji also takes two units but is not a letter, so it has to separate.
    QTest::newRow("emoji separate words") << QStringLiteral("sun😀rise") << QStringLiteral("\"sun rise\"");
    // "e" followed by U+0301 is joined into the single character "é", so both ways of typing give
    // the same expression.
    QTest::newRow("decomposed typing composed") << QStringLiteral("Cafe\u0301") << QStringLiteral("\"Café\"");
}

void SearchQueryTest::readsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, expression);
    const SearchQuery query = SearchQuery::parse(typed);
    QCOMPARE(query.ftsExpression(), expression);
    // An input without any word must also report itself as empty, so the two answers have to agree
    // on each row.
    QCOMPARE(query.isEmpty(), expression.isEmpty());
}

void SearchQueryTest::marksMatchesInText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");

    // Holds a newline and U+2029, Qt's paragraph separator, so that matches can be tested across
    // both kinds of line end.
    const QString text = QStringLiteral("We walked to the Café; the long walk home.\nLong\u2029walkers rest.");
    QTest::newRow("word, any case") << QStringLiteral("LONG") << text
                                    << QStringList{QStringLiteral("long"), QStringLiteral("Long")};
    QTest::newRow("accents folded") << QStringLiteral("cafe") << text << QStringList{QStringLiteral("Café")};
    // The match covers five units, the combining accent included; a length taken from the folded
    // word would leave the accent out.
    QTest::newRow("decomposed accent") << QStringLiteral("cafe") << QStringLiteral("Cafe\u0301 au lait")
                                       << QStringList{QStringLiteral("Cafe\u0301")};
    QTest::newRow("prefix") << QStringLiteral("walk*") << text
                            << QStringList{QStringLiteral("walked"), QStringLiteral("walk"), QStringLiteral("walkers")};
    // "walked" and "walkers" are in the text too, but without a star they do not count.
    QTest::newRow("whole word only") << QStringLiteral("walk") << text << QStringList{QStringLiteral("walk")};
    // Each word of a phrase is marked separately, so two matches give four marks. "walked" is left
    // out because no "long" stands before it.
    QTest::newRow("phrase across a line end") << QStringLiteral("\"long walk*\"") << text
                                              << QStringList{QStringLiteral("long"), QStringLiteral("walk"),
                                                             QStringLiteral("Long"), QStringLiteral("walkers")};
    // Both words occur, but "walk" is followed by "home", so the phrase is not found.
    QTest::newRow("phrase in order only") << QStringLiteral("\"walk long\"") << text << QStringList();
    QTest::newRow("each word of several") << QStringLiteral("home rest") << text
                                          << QStringList{QStringLiteral("home"), QStringLiteral("rest")};
    QTest::newRow("no match") << QStringLiteral("xyzzy") << text << QStringList();
    QTest::newRow("beyond the BMP") << QStringLiteral("𠮷野家") << QStringLiteral("Dinner at 𠮷野家.")
                                    << QStringList{QStringLiteral("𠮷野家")};
    // Accents come off Latin letters only, as in the index: other scripts keep their marks.
    QTest::newRow("Greek keeps its accents") << QStringLiteral("ελλαδα") << QStringLiteral("Ελλάδα ελλαδα")
                                             << QStringList{QStringLiteral("ελλαδα")};
    // In Unicode "ё" and "й" decompose into "е" and "и" with a mark. Stripping marks from all
    // scripts would wrongly find "ёлка" and "йод" as well.
    QTest::newRow("Cyrillic keeps its letters") << QStringLiteral("елка иод") << QStringLiteral("ёлка елка йод иод")
                                                << QStringList{QStringLiteral("елка"), QStringLiteral("иод")};
    // The vowel signs are combining marks; dropping them would turn "काल" into "कल" and mark the
    // wrong word.
    QTest::newRow("Hindi vowel signs tell words apart") << QStringLiteral("कल") << QStringLiteral("काल किला कल")
                                                        << QStringList{QStringLiteral("कल")};
    // The marks within the word must not end it, or only pieces of it would be found.
    QTest::newRow("combining marks inside a word") << QStringLiteral("नमस्ते") << QStringLiteral("कहा नमस्ते दोस्त")
                                                   << QStringList{QStringLiteral("नमस्ते")};
}

void SearchQueryTest::snippetsShowTheWordsAroundTheFirstMatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("snippet");

    // The characters 1 and 2 enclose a match. The literal is split after "\x01" because "C" and
    // "a" are hex digits and would be read as part of the escape.
    QTest::newRow("short text whole") << QStringLiteral("cafe") << QStringLiteral("The Café was busy.")
                                      << QStringLiteral("The \x01" "Café\x02 was busy.");
    QString longText;
    for (int i = 1; i <= 40; ++i)
        longText += QStringLiteral("w%1 ").arg(i);
    // The view runs from six words before the match to sixteen after it: 20 - 6 = 14 and 20 + 16 =
    // 36, which makes 23 words. An ellipsis stands at each end where text was cut.
    QTest::newRow("cut on both sides") << QStringLiteral("w20") << longText
                                       << QStringLiteral("…w14 w15 w16 w17 w18 w19 \x01w20\x02 w21 w22 w23 w24 w25 w26 w27 "
                                                         "w28 w29 w30 w31 w32 w33 w34 w35 w36…");
    // Without a match the snippet starts at the beginning and marks nothing; the whole text fits,
    // so there is no ellipsis.
    QTest::newRow("no match: the first words") << QStringLiteral("zz") << QStringLiteral("a b c")
                                               << QStringLiteral("a b c");
    QTest::newRow("every match in view marked") << QStringLiteral("rain") << QStringLiteral("Rain, rain, go away")
                                                << QStringLiteral("\x01Rain\x02, \x01rain\x02, go away");
}

void SearchQueryTest::snippetsShowTheWordsAroundTheFirstMatch()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, snippet);
    QCOMPARE(SearchQuery::parse(typed).snippetOf(text), snippet);
}

void SearchQueryTest::marksMatchesInText()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    QStringList found;
    // Start and length refer to the text as given, not to a folded copy, so mid returns the
    // original case and accents.
    for (const auto &[start, length] : SearchQuery::parse(typed).matchesIn(text))
        found << text.mid(start, length);
    QCOMPARE(found, marked);
}

QTEST_APPLESS_MAIN(SearchQueryTest)
#include "searchquery_test.moc"
