/*
 * Recognises conflict copies by name alone, with patterns built afresh from the diary's own file
 * name. One pattern list serves all three queries: testing a single name, listing the diary's
 * folder, and reading the day out of a copy's name. The contents of the files are not looked at.
 */
#include "store/conflictcopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ConflictCopies {
namespace {

// The patterns of the services, on the diary's name without and with its extension; each
// captures the day the copy was made, in the form the pattern's third element reads.
struct Pattern
{
    QRegularExpression expression;
    // The format QDate::fromString needs for the expression's first capture; the two must change
    // together.
    QString dayFormat;
};

QList<Pattern> patternsFor(const QString &diaryPath)
{
    const QFileInfo diary(diaryPath);
    const QString name = diary.fileName();
    // Only the last dot splits the name: "my.diary.mdb" gives "my.diary" and ".mdb". A leading dot
    // does not count, so ".diary" is all base with no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = QRegularExpression::escape(dot > 0 ? name.left(dot) : name);
    const QString extension = QRegularExpression::escape(dot > 0 ? name.mid(dot) : QString());
    const auto pattern = [&](const QString &middle, const QString &dayFormat) {
        // Anchored at both ends, so a longer name that merely contains a copy's name does not
        // match. Base and extension come in escaped, so their dots and brackets are literal.
        return Pattern{QRegularExpression(QLatin1Char('^') + base + middle + extension + QLatin1Char('$')), dayFormat};
    };
    return {
        pattern(QStringLiteral("\\.sync-conflict-(\\d{8})-\\d{6}-[A-Z0-9]{7}"), QStringLiteral("yyyyMMdd")),
        pattern(QStringLiteral(" \\(conflicted copy (\\d{4}-\\d{2}-\\d{2}) \\d{6}\\)"), QStringLiteral("yyyy-MM-dd")),
        pattern(QStringLiteral("_conflict-(\\d{8})-\\d{6}"), QStringLiteral("yyyyMMdd")),
        pattern(QStringLiteral(" \\([^()]*conflicted copy (\\d{4}-\\d{2}-\\d{2})(?: \\(\\d+\\))?\\)"),
                QStringLiteral("yyyy-MM-dd")),
    };
}

} // namespace

bool isCopyOf(const QString &diaryPath, const QString &fileName)
{
    // Expects a bare file name; with a folder in front the anchored patterns would fail.
    for (const Pattern &pattern : patternsFor(diaryPath)) {
        if (pattern.expression.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QStringList of(const QString &diaryPath)
{
    const QDir folder = QFileInfo(diaryPath).absoluteDir();
    const QList<Pattern> patterns = patternsFor(diaryPath);
    QStringList copies;
    // Hidden files are included because copies of a diary whose name starts with a dot start with
    // one too.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        for (const Pattern &pattern : patterns) {
            if (pattern.expression.match(name).hasMatch()) {
                copies << folder.filePath(name);
                break;
            }
        }
    }
    return copies;
}

QDate madeOn(const QString &diaryPath, const QString &copyPath)
{
    const QString name = QFileInfo(copyPath).fileName();
    for (const Pattern &pattern : patternsFor(diaryPath)) {
        const QRegularExpressionMatch match = pattern.expression.match(name);
        if (match.hasMatch()) {
            const QDate day = QDate::fromString(match.captured(1), pattern.dayFormat);
            // The digits may fit the pattern without being a day, as in 20261399; the file's time
            // is then used.
            if (day.isValid())
                return day;
        }
    }
    return QFileInfo(copyPath).lastModified().date();
}

} // namespace ConflictCopies
