/*
 * Checks, with real text boxes, that wrong words are underlined at the right positions, that the
 * marks stay out of the entry's saved, copied and printed forms, and that they follow typing,
 * edits and cursor moves. A test fills a RichTextBox, attaches a SpellingUnderline to it and to
 * the checker made in init(), and compares underlined() with (start, length) pairs counted from
 * the start of the document. Checking goes on in the event loop, so many tests wait for
 * isComplete() or force the work with checkEverything(), while the typing tests read the marks at
 * once. Where the answers are too many to list, expectedFor() works them out from scratch.
 */
#include "platform/spelling/spellingunderline.h"

#include "platform/richtextbox.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingwords.h"
#include "support/documentdescription.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using Stretches = QList<std::pair<int, int>>;

class SpellingUnderlineTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each row
    // of a data-driven one, so a word ignored in one test is still wrong in the next.
    void init();
    void cleanup();
    void misspeltWordsAreUnderlined();
    void underlineIsNoPartOfTheEntry();
    void wordBeingTypedWaitsForTheCursor();
    void pastedAndFormattedWordsAreNotHeld();
    void entryReplacedWhileAWordIsTyped();
    void textRemovedAboveTheCheckLeavesNothingUnchecked();
    void editsInAParagraphFollowTheText_data();
    void editsInAParagraphFollowTheText();
    void longParagraphKeepsTheMarksNearTheCursor();
    void heldWordIsCheckedAfterAnEditElsewhereInItsParagraph();
    void switchedOffLeavesNoMark();
    void ignoredWordLosesItsMark();
    void shownTextIsCheckedFirst();

private:
    // What checking the whole text from scratch underlines.
    Stretches expectedFor(const QString &text);

    // Folder given to the checker for personal data. It is owned here and has to outlive
    // m_checker, which holds its path.
    QTemporaryDir *m_personal = nullptr;
    SpellChecker *m_checker = nullptr;
};

// The expected marks depend on an en_US dictionary being installed in /usr/share/hunspell; the
// personal folder starts out empty.
void SpellingUnderlineTest::init()
{
    m_personal = new QTemporaryDir;
    m_checker = new SpellChecker({QStringLiteral("/usr/share/hunspell")}, m_personal->path());
    m_checker->setLanguage(QStringLiteral("en_US"));
    // Setting the language does not mean the dictionary is ready. Waiting here keeps the tests
    // that read marks at once from depending on how fast it loads.
    QVERIFY(m_checker->waitUntilReady());
}

// The checker goes first, because deleting the QTemporaryDir removes the folder the checker was
// given. The boxes and underlines are locals of the tests, so they are gone by now.
void SpellingUnderlineTest::cleanup()
{
    delete m_checker;
    delete m_personal;
}

// Splits the text into paragraphs, asks the checker about each word found, and moves the stretches
// it reports from paragraph positions to document positions. It knows nothing of held words or of
// the limit on marks in a long paragraph, so callers must keep clear of both.
Stretches SpellingUnderlineTest::expectedFor(const QString &text)
{
    Stretches expected;
    // Filled by isMisspelt() with the stretches to underline. A hyphenated word can give a stretch
    // for a part of it, so the word's own start and length are not used.
    QList<std::pair<int, int>> parts;
    // Paragraphs are checked apart: the plain text's line breaks stand where blocks end.
    int blockStart = 0;
    for (const QString &paragraph : text.split(u'\n')) {
        for (const SpellingWord &word : SpellingWords::in(paragraph)) {
            if (m_checker->isMisspelt(paragraph, word, &parts)) {
                for (const auto &[start, length] : parts)
                    expected.append({blockStart + start, length});
            }
        }
        blockStart += static_cast<int>(paragraph.size()) + 1;
    }
    return expected;
}

void SpellingUnderlineTest::misspeltWordsAreUnderlined()
{
    RichTextBox box;
    box.setTextRTF(QByteArray(R"({\rtf1 I recieve {\b teh} letter\par it doesn't wrk})"));
    SpellingUnderline underline(box, *m_checker);
    QTRY_VERIFY(underline.isComplete());
    const QString text = box.document()->toPlainText();
    // The second paragraph starts at 21, so "wrk", 11 characters into "it doesn't wrk", is at 32.
    // The bold on "teh" must not shift or split its mark.
    QCOMPARE(underline.underlined(), (Stretches{{2, 7}, {10, 3}, {32, 3}}));
    QCOMPARE(text.mid(32, 3), QStringLiteral("wrk"));
    QCOMPARE(underline.misspeltWordAt(5), (std::pair<int, int>{2, 7}));
    // Position 9 is just behind "recieve" (2 + 7) and still counts as touching it. Position 20,
    // behind the correct "letter", gives length 0, which means no wrong word.
    QCOMPARE(underline.misspeltWordAt(9), (std::pair<int, int>{2, 7}));
    QCOMPARE(underline.misspeltWordAt(20).second, 0);
    // The marks are a red wave over the text.
    const QTextBlock first = box.document()->begin();
    // The marks are read from the block layout's formats, which lie over the text without being
    // part of the document's own character formats.
    QCOMPARE(first.layout()->formats().at(0).format.underlineStyle(), QTextCharFormat::WaveUnderline);
    QCOMPARE(first.layout()->formats().at(0).format.underlineColor().red(), 220);
}

// Compares a box with marks to a twin without them, holding the same RTF: whatever the marks
// leaked into the entry would show as a difference.
void SpellingUnderlineTest::underlineIsNoPartOfTheEntry()
{
    const QByteArray rtf(R"({\rtf1{\fonttbl{\f0 Arial;}}Mispeled {\b wrds} {\ul undrlined} here\par nxt})");
    RichTextBox plain;
    plain.setTextRTF(rtf);
    RichTextBox box;
    box.setTextRTF(rtf);
    SpellingUnderline underline(box, *m_checker);
    QTRY_VERIFY(underline.isComplete());
    // The four are "Mispeled", "wrds", "undrlined" and "nxt". Without this check the comparisons
    // below could pass simply because nothing was marked.
    QCOMPARE(underline.underlined().size(), 4);
    QVERIFY(!box.isModified());
    QCOMPARE(box.document()->availableUndoSteps(), 0);
    QCOMPARE(box.document()->availableRedoSteps(), 0);
    QCOMPARE(box.textRTF(), plain.textRTF());
    QCOMPARE(describeDocument(*box.printableDocument()), describeDocument(*plain.printableDocument()));
    // With a selection, printableDocument() is compared once more, so that a printed selection is
    // covered as well as a whole entry.
    box.selectAll();
    plain.selectAll();
    QCOMPARE(describeDocument(*box.printableDocument()), describeDocument(*plain.printableDocument()));
    box.copy();
    // The bytes have to be taken before plain.copy(), which replaces what is on the clipboard.
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
    plain.copy();
    QCOMPARE(copied, QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf")));
    QVERIFY(copied.contains("Mispeled"));
    QVERIFY(!copied.contains("ulwave"));
    // An edit is one undo step, as without the marks, and undoing it leaves the marks right.
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" mre"));
    QCOMPARE(box.document()->availableUndoSteps(), 1);
    QVERIFY(box.isModified());
    box.document()->undo();
    QVERIFY(!box.isModified());
    QCOMPARE(box.textRTF(), plain.textRTF());
    // With the cursor at the start, the word at the end that was just edited and restored cannot
    // be held back as one being typed.
    box.moveCursor(QTextCursor::Start);
    QCOMPARE(underline.underlined().size(), 4);
}

void SpellingUnderlineTest::wordBeingTypedWaitsForTheCursor()
{
    RichTextBox box;
    SpellingUnderline underline(box, *m_checker);
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("Thsi"));
    // The cursor is still at the end of "Thsi", so the word is held and has no mark. The space
    // typed next releases it.
    QCOMPARE(underline.underlined(), Stretches());
    QTest::keyClicks(&box, QStringLiteral(" is"));
    QCOMPARE(underline.underlined(), (Stretches{{0, 4}}));
    // Back into the word, mended, and on: the mark goes.
    QTest::keyClick(&box, Qt::Key_Home);
    // Three steps right put the cursor between "s" and "i". Backspace leaves "Thi", one more step
    // right passes the "i", and typing "s" gives "This".
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Right);
    QTest::keyClicks(&box, QStringLiteral("s"));
    QCOMPARE(box.toPlainText(), QStringLiteral("This is"));
    QTest::keyClick(&box, Qt::Key_End);
    QCOMPARE(underline.underlined(), Stretches());
    // A wrong word typed last is marked once the cursor leaves it, by a click or a key.
    QTest::keyClicks(&box, QStringLiteral(" wrng"));
    QCOMPARE(underline.underlined(), Stretches());
    QTest::keyClick(&box, Qt::Key_Home);
    // "This is " is 8 characters long, so "wrng" starts at 8.
    QCOMPARE(underline.underlined(), (Stretches{{8, 4}}));
}

// Holding back is for typed words alone. A paste and a change of format also alter the document at
// the cursor, and must not be taken for typing.
void SpellingUnderlineTest::pastedAndFormattedWordsAreNotHeld()
{
    RichTextBox box;
    SpellingUnderline underline(box, *m_checker);
    // A paste at the cursor, as Ctrl+V makes it: its last word is not being typed.
    box.insertPlainText(QStringLiteral("I recieve teh"));
    QCOMPARE(underline.underlined(), (Stretches{{2, 7}, {10, 3}}));
    // Bold put on a selected wrong word keeps its mark.
    QTextCursor word(box.document());
    word.setPosition(10);
    word.setPosition(13, QTextCursor::KeepAnchor);
    box.setTextCursor(word);
    box.toggleBold();
    QCOMPARE(underline.underlined(), (Stretches{{2, 7}, {10, 3}}));
}

void SpellingUnderlineTest::entryReplacedWhileAWordIsTyped()
{
    // Another entry shown while a word is held: the document is cleared, which keeps no track
    // of text cursors made or dropped meanwhile, so the held word must be no cursor.
    RichTextBox box;
    SpellingUnderline underline(box, *m_checker);
    box.show();
    box.setFocus();
    // Repeated because a stale reference to the held word need not show the first time. From the
    // second round on, typing goes on behind "entry", where the cursor was moved.
    for (int round = 0; round < 20; ++round) {
        QTest::keyClicks(&box, QStringLiteral("a wrng"));
        box.setTextRTF(QByteArray(R"({\rtf1 anothr entry})"));
        QTRY_VERIFY(underline.isComplete());
        QCOMPARE(underline.underlined(), (Stretches{{0, 6}}));
        box.moveCursor(QTextCursor::End);
    }
}

// Removes text from the top while the check is still under way further down. A check that
// remembered its place as a plain position would then skip the text that moved up past it.
void SpellingUnderlineTest::textRemovedAboveTheCheckLeavesNothingUnchecked()
{
    QString text;
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("Paragrph %1 with sme wrong words.\n").arg(i);
    RichTextBox box;
    box.resize(400, 300);
    box.show();
    SpellingUnderline underline(box, *m_checker);
    box.setPlainText(text);
    // Position 2 lies in the first "Paragrph", 8 letters long. Its mark shows that the check has
    // begun, and the next line that it has not ended, so the removal falls in between.
    QTRY_VERIFY(underline.misspeltWordAt(2).second == 8);
    QVERIFY(!underline.isComplete());
    QTextCursor top(box.document());
    top.setPosition(5200, QTextCursor::KeepAnchor);
    top.removeSelectedText();
    QTRY_VERIFY_WITH_TIMEOUT(underline.isComplete(), 30000);
    QCOMPARE(underline.underlined(), expectedFor(box.document()->toPlainText()));
}

void SpellingUnderlineTest::editsInAParagraphFollowTheText_data()
{
    QTest::addColumn<int>("words");
    QTest::newRow("short paragraphs, checked whole at each edit") << 40;
    QTest::newRow("one long paragraph, checked around each edit") << 700;
}

// Makes 300 random edits and after each compares the marks with a check from scratch, so an error
// in checking just the changed part shows at the edit that caused it.
void SpellingUnderlineTest::editsInAParagraphFollowTheText()
{
    QFETCH(int, words);
    const QStringList vocabulary{QStringLiteral("garden"), QStringLiteral("gardn"), QStringLiteral("the"),
                                 QStringLiteral("teh"), QStringLiteral("doesn't"), QStringLiteral("well-known"),
                                 QStringLiteral("wel-knwn"), QStringLiteral("NASA"), QStringLiteral("42"),
                                 QStringLiteral("rain"), QStringLiteral("rian"), QStringLiteral("quietly"),
                                 QStringLiteral("evening"), QStringLiteral("letters"), QStringLiteral("walked"),
                                 QStringLiteral("river")};
    // The fixed seed repeats the same words and edits on each run, so a failing round can be
    // reproduced.
    QRandomGenerator random(1234);
    QStringList paragraph;
    for (int i = 0; i < words; ++i)
        paragraph << vocabulary.at(random.bounded(vocabulary.size()));
    RichTextBox box;
    // The same words stand twice, so there is a paragraph boundary that edits can cross or remove.
    // With 700 words, 4 of the 16 in the vocabulary being wrong, a paragraph has about 175 wrong
    // words, below the 300 at which marks are left out and expectedFor() would no longer agree.
    box.setPlainText(paragraph.join(u' ') + QStringLiteral("\n") + paragraph.join(u' '));
    SpellingUnderline underline(box, *m_checker);
    underline.checkEverything();
    QCOMPARE(underline.underlined(), expectedFor(box.document()->toPlainText()));
    // The person's cursor stays at the end, away from the edits, so no word is held back.
    const QStringList pieces{QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("rian "),
                             QStringLiteral("-"), QStringLiteral("'"), QStringLiteral("\n"), QStringLiteral("9")};
    for (int round = 0; round < 300; ++round) {
        QTextCursor end(box.document());
        end.movePosition(QTextCursor::End);
        box.setTextCursor(end);
        // characterCount() includes the document's closing paragraph separator, which is not text.
        const int length = box.document()->characterCount() - 1;
        QTextCursor edit(box.document());
        edit.setPosition(random.bounded(std::max(1, length - 8)));
        // About one round in three selects 1 to 5 characters, possibly across a paragraph break.
        // Stopping 8 short of the end keeps the edit away from the box's cursor.
        if (random.bounded(3) == 0)
            edit.setPosition(std::min(length - 8, edit.position() + random.bounded(1, 6)), QTextCursor::KeepAnchor);
        // The pieces split words, join them, turn them into words with digits or break the
        // paragraph. Without a selection, removeSelectedText() changes nothing, and the marks must
        // then stay as they were.
        if (random.bounded(4) != 0)
            edit.insertText(pieces.at(random.bounded(pieces.size())));
        else
            edit.removeSelectedText();
        underline.checkEverything();
        QCOMPARE(underline.underlined(), expectedFor(box.document()->toPlainText()));
    }
}

void SpellingUnderlineTest::longParagraphKeepsTheMarksNearTheCursor()
{
    // A thousand wrong words in one paragraph: the three hundred nearest the cursor are marked.
    QStringList words;
    for (int i = 0; i < 1000; ++i)
        words << QStringLiteral("wrng");
    RichTextBox box;
    box.setPlainText(words.join(u' '));
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    box.setTextCursor(end);
    SpellingUnderline underline(box, *m_checker);
    underline.checkEverything();
    const Stretches marked = underline.underlined();
    QCOMPARE(marked.size(), 300);
    // Word number i starts at i × 5, four letters and a space. From the end, words 700 to 999 are
    // the nearest 300, from position 3500 to 4995.
    QCOMPARE(marked.last(), (std::pair<int, int>{999 * 5, 4}));
    QCOMPARE(marked.first(), (std::pair<int, int>{700 * 5, 4}));
    // The marks follow the cursor, and edits keep them all.
    box.moveCursor(QTextCursor::Start);
    QCOMPARE(underline.underlined().size(), 300);
    QCOMPARE(underline.underlined().first(), (std::pair<int, int>{0, 4}));
    QCOMPARE(underline.misspeltWordAt(2), (std::pair<int, int>{0, 4}));
    box.moveCursor(QTextCursor::End);
    // Typing " x" and deleting it restores the text. The marks at the start were not shown during
    // these edits, yet must be there when the cursor returns.
    QTest::keyClicks(&box, QStringLiteral(" x"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    box.moveCursor(QTextCursor::Start);
    QCOMPARE(underline.underlined().size(), 300);
    QCOMPARE(underline.underlined().first(), (std::pair<int, int>{0, 4}));
    box.moveCursor(QTextCursor::End);
    QCOMPARE(underline.underlined().size(), 300);
    QCOMPARE(underline.underlined().last(), (std::pair<int, int>{999 * 5, 4}));
}

void SpellingUnderlineTest::heldWordIsCheckedAfterAnEditElsewhereInItsParagraph()
{
    // A suggestion chosen by the mouse for another word of a long paragraph: the word just
    // typed is no longer held, and is checked.
    QStringList words;
    for (int i = 0; i < 1000; ++i)
        words << QStringLiteral("garden");
    RichTextBox box;
    box.setPlainText(QStringLiteral("teh ") + words.join(u' '));
    SpellingUnderline underline(box, *m_checker);
    underline.checkEverything();
    box.show();
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral(" wrng"));
    // Start of the typed "wrng": the text length less 4, which is 7004 here. It stays valid below
    // because "teh" is replaced by a word of the same length.
    const int typed = box.document()->characterCount() - 1 - 4;
    QCOMPARE(underline.underlined(), (Stretches{{0, 3}}));
    QTextCursor word(box.document());
    word.setPosition(0);
    word.setPosition(3, QTextCursor::KeepAnchor);
    word.beginEditBlock();
    word.insertText(QStringLiteral("the"));
    word.endEditBlock();
    box.setTextCursor(word);
    // The edit far from the held word has to release it too; checking just around the edit would
    // leave "wrng" unmarked.
    QCOMPARE(underline.underlined(), (Stretches{{typed, 4}}));
}

void SpellingUnderlineTest::switchedOffLeavesNoMark()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("a wrng word"));
    SpellingUnderline underline(box, *m_checker);
    underline.checkEverything();
    QCOMPARE(underline.underlined().size(), 1);
    underline.setEnabled(false);
    QCOMPARE(underline.underlined(), Stretches());
    // The text changes while marking is off, so switching it on has to check afresh: "mre" is new,
    // and "wrng" has moved from 2 to 6.
    QTextCursor(box.document()).insertText(QStringLiteral("mre "));
    QCOMPARE(underline.underlined(), Stretches());
    underline.setEnabled(true);
    QTRY_VERIFY(underline.isComplete());
    QCOMPARE(underline.underlined(), (Stretches{{0, 3}, {6, 4}}));
}

void SpellingUnderlineTest::ignoredWordLosesItsMark()
{
    RichTextBox box;
    box.setPlainText(QStringLiteral("Blorft and blorft, Blorft"));
    SpellingUnderline underline(box, *m_checker);
    underline.checkEverything();
    QCOMPARE(underline.underlined().size(), 3);
    // The word is ignored through the checker alone, so the underline has to learn of it from
    // there. Case counts: "blorft" at 11 keeps its mark, and both "Blorft" lose theirs.
    m_checker->ignoreAll(QStringLiteral("Blorft"));
    QTRY_VERIFY(underline.isComplete());
    QCOMPARE(underline.underlined(), (Stretches{{11, 6}}));
}

void SpellingUnderlineTest::shownTextIsCheckedFirst()
{
    // About 1 MB of text: what the box shows is marked after one idle slice, the rest later.
    QString text;
    for (int i = 0; text.size() < 1000000; ++i)
        text += QStringLiteral("Paragrph %1 of a long entry with sme wrong words in it.\n").arg(i);
    RichTextBox box;
    box.resize(400, 300);
    box.show();
    SpellingUnderline underline(box, *m_checker);
    box.setPlainText(text);
    QVERIFY(!underline.isComplete());
    // No event loop has run since the text was set, so nothing is marked yet. QTRY_VERIFY then
    // runs it until the first mark appears.
    QVERIFY(underline.misspeltWordAt(2).second == 0);
    QTRY_VERIFY(underline.misspeltWordAt(2).second == 8);
    QVERIFY(!underline.isComplete());
    QTRY_VERIFY_WITH_TIMEOUT(underline.isComplete(), 30000);
    // The text ends in a line break, so the last block is empty and the one before it holds the
    // last paragraph. Its two formats are the marks of "Paragrph" and "sme".
    const QTextBlock last = box.document()->lastBlock().previous();
    QCOMPARE(last.layout()->formats().size(), 2);
}

QTEST_MAIN(SpellingUnderlineTest)
#include "spellingunderline_test.moc"
