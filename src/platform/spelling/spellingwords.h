#pragma once

#include <QList>
#include <QString>

/** A word of a text as a spell checker is to see it: where it stands, and, for a word joined
 *  by hyphens, where each of its parts stands (a hyphenated word the dictionary lacks is right
 *  when each part is). Positions count UTF-16 units from the start of the text. */
struct SpellingWord
{
    int start = 0;
    int length = 0;
    /** Start and length of each part between hyphens; one part for a word without hyphens. */
    QList<std::pair<int, int>> parts;

    int end() const { return start + length; }
};

/** Finds the words of a text that are to be checked, as a writer means them: letters with
 *  apostrophes (' and ’) and hyphens inside them. Left out are numbers and words with digits,
 *  words in capitals (abbreviations), and web and mail addresses. */
namespace SpellingWords {

/** The words that lie wholly or partly within [from, to) of the text, in order. A word is
 *  taken whole even where it reaches past either end. */
QList<SpellingWord> in(const QString &text, int from = 0, int to = -1);

/** The word at a position (inside it or just after its last letter), whether or not it is
 *  one to check; an empty word (length 0) when there is none. */
SpellingWord at(const QString &text, int position);

} // namespace SpellingWords
