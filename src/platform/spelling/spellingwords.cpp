#include "platform/spelling/spellingwords.h"

namespace {

bool isWordLetter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019';
}

bool isHyphen(QChar c)
{
    return c == u'-' || c == u'\u2010';
}

// A character that binds the letters on either side into one word; a soft hyphen only marks
// where the word may break.
bool isJoiner(QChar c)
{
    return isApostrophe(c) || isHyphen(c) || c == u'\u00AD';
}

// The bounds of the word around [start, end): letters joined by apostrophes and hyphens.
int wordEnd(const QString &text, int position)
{
    const int size = static_cast<int>(text.size());
    int end = position;
    while (end < size) {
        if (isWordLetter(text.at(end))) {
            ++end;
        } else if (isJoiner(text.at(end)) && end + 1 < size && isWordLetter(text.at(end + 1)) &&
                   end > 0 && isWordLetter(text.at(end - 1))) {
            ++end;
        } else {
            break;
        }
    }
    return end;
}

int wordStart(const QString &text, int position)
{
    int start = position;
    while (start > 0) {
        const QChar before = text.at(start - 1);
        if (isWordLetter(before)) {
            --start;
        } else if (isJoiner(before) && start - 2 >= 0 && isWordLetter(text.at(start - 2)) &&
                   start < text.size() && isWordLetter(text.at(start))) {
            --start;
        } else {
            break;
        }
    }
    return start;
}

// The stretch of text without spaces around a position: an address is told by its whole. It
// is found once for all the words in it.
std::pair<int, int> chunkAround(const QString &text, int start, int end)
{
    const int size = static_cast<int>(text.size());
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    while (end < size && !text.at(end).isSpace())
        ++end;
    return {start, end};
}

bool looksLikeAddress(QStringView chunk)
{
    // Quotes and brackets around an address are no part of it.
    while (!chunk.isEmpty() && !chunk.front().isLetterOrNumber())
        chunk = chunk.mid(1);
    while (!chunk.isEmpty() && !chunk.back().isLetterOrNumber() && chunk.back() != u'/')
        chunk.chop(1);
    if (chunk.contains(u"://") || chunk.startsWith(u"www.", Qt::CaseInsensitive) ||
        chunk.contains(u"(www.", Qt::CaseInsensitive) || chunk.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    // A mail address: letters before an @ and a dot somewhere after it.
    const qsizetype at = chunk.indexOf(u'@');
    return at > 0 && chunk.indexOf(u'.', at + 2) > at + 1;
}

bool isToBeChecked(QStringView word)
{
    int letters = 0;
    bool allCapitals = true;
    for (const QChar c : word) {
        if (c.isDigit() || c.isNumber())
            return false;
        if (c.isLetter()) {
            ++letters;
            if (!c.isUpper())
                allCapitals = false;
        }
    }
    // Words in capitals are abbreviations and names of things (NASA, BBC); a single capital
    // ("I", "A") is checked.
    if (allCapitals && letters >= 2)
        return false;
    return letters > 0;
}

QList<std::pair<int, int>> partsOf(const QString &text, int start, int end)
{
    QList<std::pair<int, int>> parts;
    int partStart = start;
    for (int i = start; i < end; ++i) {
        if (isHyphen(text.at(i))) {
            parts.append({partStart, i - partStart});
            partStart = i + 1;
        }
    }
    parts.append({partStart, end - partStart});
    return parts;
}

} // namespace

namespace SpellingWords {

QList<SpellingWord> in(const QString &text, int from, int to)
{
    const int size = static_cast<int>(text.size());
    if (to < 0 || to > size)
        to = size;
    from = qBound(0, from, size);
    QList<SpellingWord> words;
    int position = wordStart(text, from);
    // The stretch without spaces a word lies in, and whether it is an address, found once for
    // all its words.
    int chunkEnd = -1;
    bool inAddress = false;
    while (position < to) {
        if (!isWordLetter(text.at(position))) {
            ++position;
            continue;
        }
        const int end = wordEnd(text, position);
        if (position >= chunkEnd) {
            const auto [start, stretchEnd] = chunkAround(text, position, end);
            chunkEnd = std::max(stretchEnd, end);
            inAddress = looksLikeAddress(QStringView(text).mid(start, stretchEnd - start));
        }
        if (inAddress) {
            position = end;
            continue;
        }
        if (isToBeChecked(QStringView(text).mid(position, end - position)))
            words.append({position, end - position, partsOf(text, position, end)});
        position = end;
    }
    return words;
}

SpellingWord at(const QString &text, int position)
{
    const int size = static_cast<int>(text.size());
    position = qBound(0, position, size);
    int start = position;
    if (start < size && isWordLetter(text.at(start)))
        start = wordStart(text, start);
    else if (start > 0 && isWordLetter(text.at(start - 1)))
        start = wordStart(text, start - 1);
    else
        return {position, 0, {}};
    const int end = wordEnd(text, start);
    return {start, end - start, partsOf(text, start, end)};
}

} // namespace SpellingWords
