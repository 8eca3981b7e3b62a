#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

/** What a person typed to find entries, read as the words and phrases an entry must hold.
 *
 *  Words separated by blanks must all occur; text in double quotes must occur as a phrase, its
 *  words in that order; a word ending in '*' matches every word it begins. Case and accents do
 *  not count. A word is a run of letters and digits, as the full-text index reads them, so any
 *  other character typed only separates words: nothing typed is ever read as an operator, and
 *  a quote left open is dropped. */
class SearchQuery
{
public:
    /** One thing an entry must hold: a word, or a phrase of words in a row. */
    struct Term
    {
        /** The words as typed, without accents or case folded away. */
        QStringList words;
        /** The last word matches every word it begins. */
        bool prefix = false;
    };

    static SearchQuery parse(QStringView typed);

    bool isEmpty() const { return m_terms.isEmpty(); }
    const QList<Term> &terms() const { return m_terms; }

    /** The query in the full-text index's syntax (FTS5): every term in quotes, so that its
     *  operators never come from what was typed; empty when there is nothing to find. */
    QString ftsExpression() const;

    /** Where the terms occur in the text: the start and length of every word that is part of
     *  a match, in the order of the text, each once. */
    QList<std::pair<qsizetype, qsizetype>> matchesIn(QStringView text) const;

    /** A word as the index compares it: accents removed, case folded. */
    static QString fold(QStringView word);

    /** Whether the character belongs to a word (a letter, digit or combining mark), as the
     *  index's tokenizer has it. */
    static bool isWordCharacter(QChar c);
    static bool isWordCodePoint(char32_t c);

    /** The characters a snippet puts around each matching word. */
    static constexpr QChar MatchStart = QChar(0x0001);
    static constexpr QChar MatchEnd = QChar(0x0002);

    /** The words of the text around the first match (or its first words when none matches),
     *  each matching word between MatchStart and MatchEnd, "…" where text is left out. */
    QString snippetOf(QStringView text, int wordsBefore = 6, int wordsAfter = 16) const;

private:
    using Spans = QList<std::pair<qsizetype, qsizetype>>;
    /** matchesIn, given the words of the text. */
    Spans matchesAmong(QStringView text, const Spans &words) const;

    QList<Term> m_terms;
};
