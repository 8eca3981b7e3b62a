#pragma once

#include "store/diaryreader.h"
#include "store/result.h"

#include <QList>
#include <QString>

#include <memory>

class QTextDocument;

/** Writes exported entries to their destination, one entry at a time, so that memory does not
 *  grow with the diary. What a writer wrote stays only once finish() succeeds: a writer
 *  destroyed before leaves nothing at the destination. */
class ExportWriter
{
public:
    virtual ~ExportWriter() = default;
    /** Starts the export of the entries of the headings, which follow in that order. */
    virtual Result begin(const QList<EntryHeading> &headings) = 0;
    virtual Result add(const ReadEntry &entry) = 0;
    virtual Result finish() = 0;

    static std::unique_ptr<ExportWriter> html(const QString &path);
    static std::unique_ptr<ExportWriter> pdf(const QString &path);
    static std::unique_ptr<ExportWriter> text(const QString &path);
    static std::unique_ptr<ExportWriter> rtfFiles(const QString &folder);
};

/** What exported files share. */
namespace ExportedEntry {

/** The line that stands for an entry that could not be read. */
QString unreadableText(const ReadEntry &entry);

/** The entry as a document with its formatting and pictures, in the entry box's font. */
void read(const ReadEntry &entry, QTextDocument &document);

/** The entry's date as a heading: its text, or a word for an entry without one. */
QString heading(const EntryHeading &heading);

} // namespace ExportedEntry
