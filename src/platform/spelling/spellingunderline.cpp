#include "platform/spelling/spellingunderline.h"

#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingwords.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

namespace {

// A paragraph up to this long is checked whole at every edit of it; a longer one (a pasted
// book without line breaks) is checked around the edit, and a slice of this many characters
// at a time when idle.
constexpr int wholeBlockLimit = 4000;
constexpr int sliceCharacters = 20000;
// An edit that brings more than this (an entry opened, a long paste) is checked when idle,
// what is shown first.
constexpr int largeChange = 2000;
// How long one idle slice may take, so that typing and scrolling never wait for it.
constexpr qint64 sliceMilliseconds = 4;
// Qt lays a paragraph out again with all its marks at every keystroke in it, at a cost that
// grows faster than their number: a paragraph keeps the marks nearest the cursor, this many.
constexpr int marksPerBlock = 300;
// How far around an edit in a long paragraph its words are looked for.
constexpr int spanReach = 1000;

// What the underline knows of a block: the round of checking it was checked in, how far, and
// its length then (an edit of it can only be followed word by word while that still fits).
class CheckedBlock : public QTextBlockUserData
{
public:
    int generation = -1;
    int checkedTo = 0;
    int length = 0;
    bool complete = false;
    // Every mark of the block, in order; a long paragraph shows those nearest the cursor, the
    // stretch from coverFrom to coverTo.
    QList<QTextLayout::FormatRange> marks;
    bool capped = false;
    int coverFrom = 0;
    int coverTo = 0;
};

CheckedBlock *checkedData(const QTextBlock &block)
{
    return dynamic_cast<CheckedBlock *>(block.userData());
}

CheckedBlock *checkedDataMade(QTextBlock &block)
{
    CheckedBlock *data = checkedData(block);
    if (!data) {
        data = new CheckedBlock;
        block.setUserData(data);
    }
    return data;
}

bool overlaps(int start, int length, int from, int to)
{
    return start < to && start + length > from;
}

bool byStart(const QTextLayout::FormatRange &a, const QTextLayout::FormatRange &b)
{
    return a.start < b.start;
}

} // namespace

SpellingUnderline::SpellingUnderline(QTextEdit &box, SpellChecker &checker, QObject *parent)
    : QObject(parent), m_box(box), m_checker(checker)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &SpellingUnderline::checkSlice);
    connect(box.document(), &QTextDocument::contentsChange, this, &SpellingUnderline::documentChanged);
    connect(&box, &QTextEdit::cursorPositionChanged, this, &SpellingUnderline::cursorMoved);
    connect(box.verticalScrollBar(), &QScrollBar::valueChanged, this, &SpellingUnderline::schedule);
    connect(&checker, &SpellChecker::wordsChanged, this, &SpellingUnderline::recheckAll);
    recheckAll();
}

SpellingUnderline::~SpellingUnderline() = default;

void SpellingUnderline::applyFormats(QTextBlock &block, QList<QTextLayout::FormatRange> formats)
{
    QTextLayout *layout = block.layout();
    if (!layout)
        return;
    const bool capped = formats.size() > marksPerBlock;
    if (capped) {
        const int cursor = m_box.textCursor().position() - block.position();
        const auto distance = [cursor](const QTextLayout::FormatRange &range) {
            return std::abs(range.start - cursor);
        };
        std::nth_element(formats.begin(), formats.begin() + marksPerBlock, formats.end(),
                         [&distance](const QTextLayout::FormatRange &a, const QTextLayout::FormatRange &b) {
                             return distance(a) < distance(b);
                         });
        formats.resize(marksPerBlock);
        std::sort(formats.begin(), formats.end(), byStart);
    }
    if (CheckedBlock *data = checkedData(block)) {
        data->capped = capped;
        data->coverFrom = formats.isEmpty() ? 0 : formats.first().start;
        data->coverTo = formats.isEmpty() ? 0 : formats.last().start + formats.last().length;
    }
    if (layout->formats() == formats)
        return;
    layout->setFormats(formats);
    // The block is laid out again with its marks. Each such request lays out what follows
    // too, so the blocks of one slice are asked for together.
    if (m_batch) {
        m_dirtyFrom = m_dirtyFrom < 0 ? block.position() : std::min(m_dirtyFrom, block.position());
        m_dirtyTo = std::max(m_dirtyTo, block.position() + block.length());
        return;
    }
    m_box.document()->markContentsDirty(block.position(), block.length());
}

void SpellingUnderline::beginBatch()
{
    m_batch = true;
}

void SpellingUnderline::endBatch()
{
    m_batch = false;
    if (m_dirtyFrom < 0)
        return;
    const int to = std::min(m_dirtyTo, m_box.document()->characterCount());
    m_box.document()->markContentsDirty(m_dirtyFrom, to - m_dirtyFrom);
    m_dirtyFrom = -1;
    m_dirtyTo = -1;
}

QTextCharFormat SpellingUnderline::misspeltFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(220, 0, 0));
    return format;
}

void SpellingUnderline::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    recheckAll();
}

void SpellingUnderline::recheckAll()
{
    ++m_generation;
    m_heldStart = m_heldEnd = -1;
    if (!m_enabled || !m_checker.isReady()) {
        m_idle.stop();
        m_scanFrom = -1;
        beginBatch();
        for (QTextBlock block = m_box.document()->begin(); block.isValid(); block = block.next())
            forget(block);
        endBatch();
        // Nothing is checked while no dictionary is loaded; one loaded checks everything.
        if (m_enabled)
            m_scanFrom = 0;
        return;
    }
    // The marks shown stay until their block is checked anew, so nothing flickers.
    m_scanFrom = 0;
    schedule();
}

void SpellingUnderline::schedule()
{
    if (m_enabled && m_checker.isReady() && m_scanFrom >= 0 && !m_idle.isActive())
        m_idle.start();
}

void SpellingUnderline::forget(QTextBlock block)
{
    if (CheckedBlock *data = checkedData(block)) {
        data->generation = -1;
        data->complete = false;
        data->marks.clear();
    }
    applyFormats(block, {});
}

std::pair<int, int> SpellingUnderline::heldWordIn(const QTextBlock &block) const
{
    if (m_heldStart < 0)
        return {-1, -1};
    const int start = m_heldStart - block.position();
    const int end = m_heldEnd - block.position();
    if (start < 0 || end > block.length())
        return {-1, -1};
    return {start, end};
}

bool SpellingUnderline::checkBlock(QTextBlock block, int characterLimit)
{
    CheckedBlock *data = checkedDataMade(block);
    if (data->generation != m_generation) {
        data->generation = m_generation;
        data->checkedTo = 0;
        data->complete = false;
        data->marks.clear();
    }
    if (data->complete)
        return true;
    const QString text = block.text();
    const int size = static_cast<int>(text.size());
    const int to = characterLimit < 0 ? size : std::min(size, data->checkedTo + characterLimit);
    int reached = to;
    QList<SpellingWord> words;
    for (const SpellingWord &word : SpellingWords::in(text, data->checkedTo, to)) {
        reached = std::max(reached, word.end());
        // A word the last slice ended inside was taken whole there.
        if (word.start >= data->checkedTo || data->checkedTo == 0)
            words.append(word);
    }
    markMisspelt(block, text, words, data->marks);
    data->checkedTo = reached;
    data->complete = reached >= size;
    if (data->complete) {
        data->length = block.length();
        applyFormats(block, data->marks);
    }
    return data->complete;
}

void SpellingUnderline::recheckStretch(QTextBlock block, int from, int to)
{
    CheckedBlock *data = checkedData(block);
    if (!data || data->generation != m_generation || !data->complete)
        return;
    const QString text = block.text();
    // An edit can change what the words around it are (a digit typed into one, an address
    // made of them), so all between the spaces around it is checked again.
    const int size = static_cast<int>(text.size());
    for (int bound = std::max(0, from - spanReach); from > bound && !text.at(from - 1).isSpace();)
        --from;
    for (int bound = std::min(size, to + spanReach); to < bound && !text.at(to).isSpace();)
        ++to;
    const QList<SpellingWord> words = SpellingWords::in(text, from, to + 1);
    if (!words.isEmpty()) {
        from = std::min(from, words.first().start);
        to = std::max(to, words.last().end());
    }
    data->marks.removeIf([from, to](const QTextLayout::FormatRange &range) {
        return overlaps(range.start, range.length, from, to);
    });
    markMisspelt(block, text, words, data->marks);
    std::sort(data->marks.begin(), data->marks.end(), byStart);
    data->length = block.length();
    applyFormats(block, data->marks);
}

void SpellingUnderline::markMisspelt(const QTextBlock &block, const QString &text,
                                     const QList<SpellingWord> &words, QList<QTextLayout::FormatRange> &marks)
{
    const auto [heldStart, heldEnd] = heldWordIn(block);
    const QTextCharFormat format = misspeltFormat();
    QList<std::pair<int, int>> wrong;
    for (const SpellingWord &word : words) {
        if (heldStart >= 0 && overlaps(word.start, word.length, heldStart, heldEnd))
            continue;
        if (m_checker.isMisspelt(text, word, &wrong)) {
            for (const auto &[start, length] : wrong)
                marks.append({start, length, format});
        }
    }
}

void SpellingUnderline::documentChanged(int position, int removed, int added)
{
    if (!m_enabled)
        return;
    QTextDocument *document = m_box.document();
    const int lastPosition = std::max(0, document->characterCount() - 1);
    QTextBlock first = document->findBlock(std::min(position, lastPosition));
    QTextBlock last = document->findBlock(std::min(position + added, lastPosition));
    if (!first.isValid())
        return;
    if (!last.isValid())
        last = document->lastBlock();

    // Positions after the edit move with the text. (No text cursor is made or dropped here:
    // while the document is cleared it does not keep track of cursors made meanwhile.)
    const auto moved = [position, removed, added](int at) {
        if (at < position)
            return at;
        return at >= position + removed ? at + added - removed : position;
    };
    if (m_scanFrom >= 0)
        m_scanFrom = moved(m_scanFrom);
    const int previousStart = m_heldStart < 0 ? -1 : moved(m_heldStart);
    const int previousEnd = m_heldStart < 0 ? -1 : moved(m_heldEnd);
    // The word being typed is the one the cursor stands in or just after, when a letter or two
    // were typed or taken away at the cursor; a paste or a change of formatting holds nothing.
    m_heldStart = m_heldEnd = -1;
    const QTextCursor cursor = m_box.textCursor();
    if (added <= 2 && removed <= 2 && (added > 0 || removed > 0) &&
        !cursor.hasSelection() && cursor.position() == position + added) {
        const QTextBlock block = document->findBlock(cursor.position());
        const SpellingWord word = SpellingWords::at(block.text(), cursor.position() - block.position());
        if (word.length > 0 && word.start < cursor.position() - block.position()) {
            m_heldStart = block.position() + word.start;
            m_heldEnd = block.position() + word.end();
        }
    }

    const auto scanFrom = [this](int from) {
        m_scanFrom = m_scanFrom < 0 ? from : std::min(m_scanFrom, from);
        schedule();
    };
    if (!m_checker.isReady())
        return;
    if (added > largeChange) {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            forget(block);
            if (block == last)
                break;
        }
        scanFrom(first.position());
        recheckReleased(previousStart, previousEnd);
        return;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        CheckedBlock *data = checkedData(block);
        const bool followed = data && data->generation == m_generation && data->complete;
        if (block.length() <= wholeBlockLimit) {
            if (data)
                data->generation = -1;
            checkBlock(block, -1);
        } else if (first == last && followed && data->length == block.length() - added + removed) {
            // The marks after the edit move with the text; those it touched are made anew.
            const int offset = position - block.position();
            QList<QTextLayout::FormatRange> moved;
            for (QTextLayout::FormatRange range : std::as_const(data->marks)) {
                if (range.start + range.length <= offset) {
                    moved.append(range);
                } else if (range.start >= offset + removed) {
                    range.start += added - removed;
                    moved.append(range);
                }
            }
            data->marks = moved;
            recheckStretch(block, offset, offset + added);
        } else {
            forget(block);
            scanFrom(block.position());
        }
        if (block == last)
            break;
    }
    recheckReleased(previousStart, previousEnd);
}

void SpellingUnderline::recheckReleased(int start, int end)
{
    // A word held before that is not the one typed now is checked now, wherever it is: an
    // edit elsewhere in its paragraph (a suggestion chosen) may have checked only around it.
    if (start < 0 || start == m_heldStart || end > m_box.document()->characterCount())
        return;
    const QTextBlock block = m_box.document()->findBlock(start);
    if (block.isValid())
        recheckStretch(block, start - block.position(), end - block.position());
}

void SpellingUnderline::cursorMoved()
{
    const int cursor = m_box.textCursor().position();
    // A long paragraph shows the marks nearest the cursor: a cursor gone past them picks anew.
    QTextBlock here = m_box.document()->findBlock(cursor);
    if (CheckedBlock *data = checkedData(here); data && data->capped && m_enabled) {
        const int offset = cursor - here.position();
        if (offset < data->coverFrom || offset > data->coverTo)
            applyFormats(here, data->marks);
    }
    if (m_heldStart < 0 || (cursor >= m_heldStart && cursor <= m_heldEnd))
        return;
    const int start = m_heldStart;
    const int end = m_heldEnd;
    m_heldStart = m_heldEnd = -1;
    if (m_enabled && m_checker.isReady())
        recheckReleased(start, end);
}

void SpellingUnderline::checkVisible()
{
    const QRect area = m_box.viewport()->rect();
    const int top = m_box.cursorForPosition(area.topLeft()).position();
    const int bottom = m_box.cursorForPosition(area.bottomRight()).position();
    for (QTextBlock block = m_box.document()->findBlock(top); block.isValid() && block.position() <= bottom;
         block = block.next()) {
        if (block.length() <= sliceCharacters) {
            checkBlock(block, -1);
            continue;
        }
        // Of a long paragraph, what is shown is checked now and marked; the rest when idle.
        CheckedBlock *data = checkedDataMade(block);
        const int shownEnd = bottom - block.position() + 1;
        if (data->generation == m_generation && (data->complete || data->checkedTo >= shownEnd))
            continue;
        if (!checkBlock(block, std::max(0, shownEnd - (data->generation == m_generation ? data->checkedTo : 0))))
            applyFormats(block, data->marks);
    }
}

void SpellingUnderline::checkSlice()
{
    if (!m_enabled || !m_checker.isReady() || m_scanFrom < 0)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    beginBatch();
    checkVisible();
    endBatch();
    beginBatch();
    QTextBlock block = m_box.document()->findBlock(m_scanFrom);
    while (block.isValid()) {
        if (checkBlock(block, sliceCharacters))
            block = block.next();
        if (elapsed.elapsed() >= sliceMilliseconds)
            break;
    }
    endBatch();
    if (!block.isValid()) {
        m_scanFrom = -1;
        return;
    }
    m_scanFrom = block.position();
    schedule();
}

void SpellingUnderline::checkEverything()
{
    if (!m_enabled || !m_checker.isReady() || m_scanFrom < 0)
        return;
    beginBatch();
    for (QTextBlock block = m_box.document()->findBlock(m_scanFrom); block.isValid(); block = block.next())
        checkBlock(block, -1);
    endBatch();
    m_scanFrom = -1;
    m_idle.stop();
}

std::pair<int, int> SpellingUnderline::misspeltWordAt(int position) const
{
    const QTextBlock block = m_box.document()->findBlock(position);
    if (!block.isValid() || !block.layout())
        return {position, 0};
    const int offset = position - block.position();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (offset >= range.start && offset <= range.start + range.length)
            return {block.position() + range.start, range.length};
    }
    return {position, 0};
}

QList<std::pair<int, int>> SpellingUnderline::underlined() const
{
    QList<std::pair<int, int>> all;
    for (QTextBlock block = m_box.document()->begin(); block.isValid(); block = block.next()) {
        if (!block.layout())
            continue;
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            all.append({block.position() + range.start, range.length});
    }
    return all;
}
