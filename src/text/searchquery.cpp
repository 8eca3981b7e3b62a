#include "text/searchquery.h"

#include <algorithm>

namespace {

// How many UTF-16 units the character at i takes (2 for a surrogate pair), and whether it
// belongs to a word.
std::pair<qsizetype, bool> characterAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.unicode() < 0x80) {
        const char16_t a = c.unicode();
        return {1, (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9')};
    }
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {2, SearchQuery::isWordCodePoint(QChar::surrogateToUcs4(c, text[i + 1]))};
    return {1, SearchQuery::isWordCodePoint(c.unicode())};
}

// The words of a piece of text: start and length of each run of word characters.
QList<std::pair<qsizetype, qsizetype>> wordsOf(QStringView text)
{
    QList<std::pair<qsizetype, qsizetype>> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size();) {
        const auto [width, inWord] = i < text.size() ? characterAt(text, i) : std::pair<qsizetype, bool>(1, false);
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            words.append({start, i - start});
            start = -1;
        }
        i += width;
    }
    return words;
}

QStringList wordTexts(QStringView text)
{
    QStringList words;
    for (const auto &[start, length] : wordsOf(text))
        words << text.sliced(start, length).toString();
    return words;
}

// Reads a run of text outside quotes: each blank-separated piece is a term of its own.
void addPlainPieces(QStringView text, QList<SearchQuery::Term> &terms)
{
    for (const QStringView piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        SearchQuery::Term term{wordTexts(piece), false};
        if (term.words.isEmpty())
            continue;
        // "walk*" matches "walked"; a '*' before other characters means nothing.
        term.prefix = piece.size() > 1 && piece.endsWith(QLatin1Char('*')) && !wordsOf(piece).isEmpty() &&
                      wordsOf(piece).last().first + wordsOf(piece).last().second == piece.size() - 1;
        terms.append(term);
    }
}

} // namespace

bool SearchQuery::isWordCharacter(QChar c)
{
    return isWordCodePoint(c.unicode());
}

bool SearchQuery::isWordCodePoint(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_PrivateUse:
        return true;
    default:
        return QChar::isLetterOrNumber(c);
    }
}

QString SearchQuery::fold(QStringView typed)
{
    // Most words of most diaries: ASCII is composed already, has no accents and folds to its
    // lower case. Read at every word of every entry a snippet is made from, so done by hand.
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString folded(typed.size(), Qt::Uninitialized);
        QChar *out = folded.data();
        for (const QChar c : typed)
            *out++ = c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + ('a' - 'A')) : c;
        return folded;
    }
    // Composed first, as the index's words are.
    const QString composed = typed.toString().normalized(QString::NormalizationForm_C);
    const QStringView word(composed);
    // As the index's tokenizer folds: accents come off Latin letters only (other scripts keep
    // their marks, which tell words apart there), and case is folded everywhere.
    QString folded;
    folded.reserve(word.size());
    for (qsizetype i = 0; i < word.size();) {
        const QChar c = word[i];
        if (c.unicode() < 0x80) {
            folded += c;
            ++i;
            continue;
        }
        const qsizetype width = c.isHighSurrogate() && i + 1 < word.size() && word[i + 1].isLowSurrogate() ? 2 : 1;
        const QString one = word.sliced(i, width).toString();
        const QString decomposed = one.normalized(QString::NormalizationForm_D);
        if (decomposed.size() > 1 && decomposed[0].unicode() < 0x250 && decomposed[0].isLetter()) {
            for (const QChar part : decomposed) {
                const QChar::Category category = part.category();
                if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
                    category != QChar::Mark_Enclosing)
                    folded += part;
            }
        } else {
            folded += one;
        }
        i += width;
    }
    return folded.toCaseFolded();
}

SearchQuery SearchQuery::parse(QStringView typed)
{
    SearchQuery query;
    // Blanks of every kind separate words; a quote opens or closes a phrase. Composed as the
    // entries' words are when they are indexed.
    QString text = typed.toString().normalized(QString::NormalizationForm_C);
    for (QChar &c : text) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('"'), at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
        if (open < 0 || close < 0) {
            // No phrase left; a quote that is never closed is not read as one.
            addPlainPieces(QStringView(text).sliced(at), query.m_terms);
            break;
        }
        addPlainPieces(QStringView(text).sliced(at, open - at), query.m_terms);
        Term phrase{wordTexts(QStringView(text).sliced(open + 1, close - open - 1)), false};
        // A phrase ending in '*' before its closing quote matches as a prefix too.
        const QStringView inside = QStringView(text).sliced(open + 1, close - open - 1).trimmed();
        phrase.prefix = inside.size() > 1 && inside.endsWith(QLatin1Char('*')) && !wordsOf(inside).isEmpty() &&
                        wordsOf(inside).last().first + wordsOf(inside).last().second == inside.size() - 1;
        if (!phrase.words.isEmpty())
            query.m_terms.append(phrase);
        at = close + 1;
    }
    return query;
}

QString SearchQuery::ftsExpression() const
{
    QStringList parts;
    for (const Term &term : m_terms) {
        // Only word characters are left in a term's words, so a quote cannot occur inside.
        QString part = QLatin1Char('"') + term.words.join(QLatin1Char(' ')) + QLatin1Char('"');
        if (term.prefix)
            part += QLatin1Char('*');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QList<std::pair<qsizetype, qsizetype>> SearchQuery::matchesIn(QStringView text) const
{
    return matchesAmong(text, wordsOf(text));
}

SearchQuery::Spans SearchQuery::matchesAmong(QStringView text, const Spans &words) const
{
    // Words are folded only when they may match: one whose first letter is ASCII folds to
    // that letter in lower case, and most words are told apart by it.
    QStringList folded(words.size());
    QList<bool> isFolded(words.size(), false);
    const auto foldedAt = [&](qsizetype i) -> const QString & {
        if (!isFolded[i]) {
            folded[i] = fold(text.sliced(words[i].first, words[i].second));
            isFolded[i] = true;
        }
        return folded[i];
    };
    const auto mayBe = [&](qsizetype i, const QString &wanted) {
        const char16_t c = text[words[i].first].unicode();
        if (c >= 0x80 || wanted.isEmpty())
            return true;
        return (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) == wanted[0].unicode();
    };
    QList<bool> marked(words.size(), false);
    for (const Term &term : m_terms) {
        QStringList wanted;
        for (const QString &word : term.words)
            wanted << fold(word);
        const qsizetype count = wanted.size();
        for (qsizetype first = 0; first + count <= words.size(); ++first) {
            bool matches = true;
            for (qsizetype k = 0; k < count && matches; ++k) {
                if (!mayBe(first + k, wanted[k])) {
                    matches = false;
                    break;
                }
                const QString &have = foldedAt(first + k);
                const bool last = k == count - 1;
                matches = last && term.prefix ? have.startsWith(wanted[k]) : have == wanted[k];
            }
            if (!matches)
                continue;
            for (qsizetype k = 0; k < count; ++k)
                marked[first + k] = true;
        }
    }
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (marked[i])
            spans.append(words[i]);
    }
    return spans;
}

QString SearchQuery::snippetOf(QStringView text, int wordsBefore, int wordsAfter) const
{
    const Spans words = wordsOf(text);
    if (words.isEmpty())
        return QString();
    const Spans spans = matchesAmong(text, words);
    // The words around the first match, or the entry's first words when nothing matches.
    qsizetype firstWord = 0;
    if (!spans.isEmpty()) {
        while (firstWord < words.size() && words[firstWord].first < spans.first().first)
            ++firstWord;
    }
    const qsizetype fromWord = std::max<qsizetype>(0, firstWord - wordsBefore);
    const qsizetype toWord = std::min<qsizetype>(words.size() - 1, firstWord + wordsAfter);
    // From the text's start, or to its end, when no word is left out there.
    const qsizetype from = fromWord == 0 ? 0 : words[fromWord].first;
    const qsizetype to = toWord == words.size() - 1 ? text.size() : words[toWord].first + words[toWord].second;
    QString snippet;
    if (fromWord > 0)
        snippet += QStringLiteral("…");
    qsizetype at = from;
    for (const auto &[start, length] : spans) {
        if (start < from || start + length > to)
            continue;
        snippet += text.sliced(at, start - at);
        snippet += MatchStart;
        snippet += text.sliced(start, length);
        snippet += MatchEnd;
        at = start + length;
    }
    snippet += text.sliced(at, to - at);
    if (toWord < words.size() - 1)
        snippet += QStringLiteral("…");
    return snippet;
}
