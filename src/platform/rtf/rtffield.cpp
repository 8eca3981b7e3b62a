/*
 * Translates between the instruction text of a HYPERLINK field and a link target. Reading splits
 * the instruction into tokens and joins address and bookmark with "#"; writing quotes and escapes
 * the target so that the tokenizer gives it back unchanged. Other fields yield an empty target.
 */
#include "platform/rtf/rtffield.h"

#include <QStringList>

namespace RtfField {
namespace {

struct Token
{
    // A switch keeps its leading backslash here, which is why names are compared as "\\l".
    QString text;
    bool isSwitch = false;
};

// Splits an instruction into its words, quoted arguments and switches.
QList<Token> tokens(QStringView instruction)
{
    QList<Token> result;
    qsizetype at = 0;
    const qsizetype size = instruction.size();
    while (at < size) {
        const QChar c = instruction[at];
        if (c.isSpace()) {
            ++at;
            continue;
        }
        Token token;
        if (c == u'"') {
            ++at;
            while (at < size && instruction[at] != u'"') {
                if (instruction[at] == u'\\' && at + 1 < size)
                    ++at;
                token.text += instruction[at++];
            }
            // Steps over the closing quote. If it is missing, the index passes the end and the
            // loop stops with the text read so far.
            ++at;
        } else {
            token.isSwitch = c == u'\\';
            while (at < size && !instruction[at].isSpace() && instruction[at] != u'"') {
                // Outside quotes a backslash also escapes the next character, except in a switch,
                // where it is part of the name.
                if (!token.isSwitch && instruction[at] == u'\\' && at + 1 < size)
                    ++at;
                token.text += instruction[at++];
            }
        }
        result.append(token);
    }
    return result;
}

} // namespace

QString hyperlinkTarget(QStringView instruction)
{
    const QList<Token> words = tokens(instruction);
    if (words.isEmpty() || words.first().isSwitch ||
        words.first().text.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString target;
    QString bookmark;
    for (qsizetype index = 1; index < words.size(); ++index) {
        const Token &word = words[index];
        if (word.isSwitch) {
            const QString name = word.text.toLower();
            // \l names a bookmark; \o and \t take a tip and a frame, which are not kept.
            if ((name == QLatin1String("\\l") || name == QLatin1String("\\o") ||
                 name == QLatin1String("\\t")) && index + 1 < words.size()) {
                ++index;
                if (name == QLatin1String("\\l"))
                    bookmark = words[index].text;
            }
            continue;
        }
        // The first plain word is the target; later ones are ignored.
        if (target.isEmpty())
            target = word.text;
    }
    // A bookmark "notes" alone gives "#notes"; with the address "page.htm" it gives
    // "page.htm#notes".
    if (target.isEmpty() && !bookmark.isEmpty())
        return QLatin1Char('#') + bookmark;
    if (!bookmark.isEmpty())
        return target + QLatin1Char('#') + bookmark;
    return target;
}

QString hyperlinkInstruction(const QString &target)
{
    QString escaped = target;
    // Backslashes go first: after the quotes, this step would double the backslashes just added to
    // them.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1String("HYPERLINK \"") + escaped + QLatin1Char('"');
}

} // namespace RtfField
