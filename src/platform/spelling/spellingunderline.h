#pragma once

#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <utility>

class QTextBlock;
class QTextEdit;
class SpellChecker;
struct SpellingWord;

/** Underlines the misspelt words of a text box with a red wave. The marks lie over the text's
 *  layout, never in the document: the text, its undo steps and its modified flag are as they
 *  would be without them, and so is what is saved, copied or printed. What the box shows is
 *  checked first and the rest a slice at a time when the program is idle; an edit checks the
 *  words it touched at once, except the word being typed, which waits until the cursor leaves
 *  it. */
class SpellingUnderline : public QObject
{
    Q_OBJECT

public:
    SpellingUnderline(QTextEdit &box, SpellChecker &checker, QObject *parent = nullptr);
    ~SpellingUnderline() override;

    /** Switches the underlining on (the text is checked again) or off (the marks go). */
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    /** The misspelt word underlined at the document position (inside it or just after it):
     *  its start and length; length 0 when none is. */
    std::pair<int, int> misspeltWordAt(int position) const;

    /** Every stretch underlined, as document positions and lengths, in order. */
    QList<std::pair<int, int>> underlined() const;

    /** Whether the whole text is checked. */
    bool isComplete() const { return !m_enabled || m_scanFrom < 0; }
    /** Checks all that is left at once. */
    void checkEverything();

    /** The format laid over a misspelt word. */
    static QTextCharFormat misspeltFormat();

private:
    void documentChanged(int position, int removed, int added);
    void cursorMoved();
    void recheckAll();
    void schedule();
    void checkSlice();
    void checkVisible();
    // Checks the block, or a stretch of it, from scratch or up to a limit of characters;
    // whether it is done.
    bool checkBlock(QTextBlock block, int characterLimit);
    void recheckStretch(QTextBlock block, int from, int to);
    void recheckReleased(int start, int end);
    // Adds to marks those of the words that are misspelt, but the word being typed.
    void markMisspelt(const QTextBlock &block, const QString &text, const QList<SpellingWord> &words,
                      QList<QTextLayout::FormatRange> &marks);
    void forget(QTextBlock block);
    void applyFormats(QTextBlock &block, QList<QTextLayout::FormatRange> formats);
    void beginBatch();
    void endBatch();
    std::pair<int, int> heldWordIn(const QTextBlock &block) const;

    QTextEdit &m_box;
    SpellChecker &m_checker;
    bool m_enabled = true;
    // Every block checked carries the generation it was checked in; a new generation (another
    // dictionary, a word added) checks everything again.
    int m_generation = 0;
    // Where the idle check goes on, or -1 when everything is checked.
    int m_scanFrom = 0;
    QTimer m_idle;
    // The word being typed, not underlined until the cursor leaves it.
    int m_heldStart = -1;
    int m_heldEnd = -1;
    // While a batch is open, the stretch of blocks whose marks changed.
    bool m_batch = false;
    int m_dirtyFrom = -1;
    int m_dirtyTo = -1;
};
