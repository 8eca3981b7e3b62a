/*
 * Writes the diary's entries through a writer chosen by format, and decides which destinations an
 * export may not replace. The list of headings is read first and fixes the count and the order;
 * the entries are then read and handed over one at a time, so the texts need not all be held at
 * once. The writer's calls keep the order begin, add for each entry, finish.
 */
#include "ui/exchange/diaryexport.h"

#include "store/diarybackup.h"
#include "store/diaryreader.h"
#include "ui/exchange/exportwriter.h"

#include <QDir>
#include <QFileInfo>

namespace DiaryExport {

Result write(const DiaryReader &reader, Format format, const QString &destination, const QDate &from,
             const QDate &to, const Progress &progress, Outcome *outcome)
{
    QString error;
    const std::optional<QList<EntryHeading>> headings = reader.headings(from, to, &error);
    if (!headings)
        return Result::failure(QStringLiteral("The diary could not be read: %1").arg(error));
    std::unique_ptr<ExportWriter> writer;
    switch (format) {
    case Format::Html:
        writer = ExportWriter::html(destination);
        break;
    case Format::Pdf:
        writer = ExportWriter::pdf(destination);
        break;
    case Format::Text:
        writer = ExportWriter::text(destination);
        break;
    case Format::RtfFiles:
        writer = ExportWriter::rtfFiles(destination);
        break;
    }
    Result result = writer->begin(*headings);
    Outcome counted;
    const qint64 total = headings->size();
    // The loop stops at the first failed add. Progress is told the number already done: three
    // entries give 0, 1 and 2 of 3 here, and 3 of 3 after finish.
    for (qint64 done = 0; result && done < total; ++done) {
        if (progress && !progress(done, total))
            return Result::failure(QString());
        const ReadEntry entry = reader.entry(headings->at(done));
        // An unreadable entry is counted but still handed to the writer, so it does not stop the
        // export and is part of the number of entries too.
        if (entry.state != EntryState::Readable)
            ++counted.unreadable;
        result = writer->add(entry);
        ++counted.entries;
    }
    if (result)
        result = writer->finish();
    // The answer is ignored: the export is complete and can no longer be cancelled.
    if (result && progress)
        progress(total, total);
    // The caller's outcome is filled only on success and may be null.
    if (result && outcome)
        *outcome = counted;
    return result;
}

namespace {

// The path as the system resolves it, for a file that may not be there yet.
QString resolved(const QString &path)
{
    // Qt gives an empty canonical path for a file that does not exist. The folder is then resolved
    // alone and the name put back, so a new file reached through a linked folder still compares
    // equal to its real path.
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

} // namespace

QString refusedDestination(const QString &destination, const QString &diaryPath)
{
    const QString target = resolved(destination);
    const QString diary = resolved(diaryPath);
    // The endings are those of SQLite's companion files. For "diary.mdb" the names refused are
    // "diary.mdb", "diary.mdb-wal", "diary.mdb-shm" and "diary.mdb-journal".
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (target == diary + suffix)
            return QStringLiteral("\"%1\" is the diary itself: an export may not replace it. Choose another name.")
                .arg(QDir::toNativeSeparators(destination));
    }
    const QString backups = resolved(DiaryBackup::folderOf(diaryPath));
    // Only a file that exists is refused here; a new name in the backup folder replaces nothing
    // and passes.
    if (QFileInfo(target).absolutePath() == backups && QFileInfo::exists(target))
        return QStringLiteral("\"%1\" is a backup copy of the diary: an export may not replace it. Choose another name.")
            .arg(QDir::toNativeSeparators(destination));
    return QString();
}

QString filterOf(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("HTML Page (*.html)|*.html");
    case Format::Pdf:
        return QStringLiteral("PDF Document (*.pdf)|*.pdf");
    case Format::Text:
        return QStringLiteral("Text Document (*.txt)|*.txt");
    case Format::RtfFiles:
        return QStringLiteral("Rich Text Format (*.rtf)|*.rtf");
    }
    return QString();
}

QString suffixOf(Format format)
{
    switch (format) {
    case Format::Html:
        return QStringLiteral("html");
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::RtfFiles:
        return QStringLiteral("rtf");
    }
    return QString();
}

} // namespace DiaryExport
