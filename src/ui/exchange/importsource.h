#pragma once

#include "store/diarystore.h"

#include <QDate>
#include <QIODevice>
#include <QStringList>

#include <memory>
#include <optional>

class DiaryReader;

/** Where imported entries come from: another diary or a copy of one, a folder of dated files, or
 *  a plain-text journal. A source gives its entries one after another and notes, by name, what it
 *  could not read, going on without it. */
class ImportSource
{
public:
    virtual ~ImportSource() = default;
    /** How many entries (or files) it will go through, for the progress. */
    virtual qint64 total() const = 0;
    /** The next entry; nothing once every one was given. */
    virtual std::optional<DiaryStore::ImportedEntry> next() = 0;
    /** What could not be read, one line each. */
    QStringList problems() const { return m_problems; }

    /** The entries of another diary, as it stores them (its dates' texts, its RTF), read through
     *  a reader that holds its key when it is encrypted. */
    static std::unique_ptr<ImportSource> diary(std::unique_ptr<DiaryReader> reader);
    /** The .rtf, .txt and .md files of a folder whose names begin with a date. */
    static std::unique_ptr<ImportSource> folder(const QString &path, QString *error);
    /** A text file of entries that each begin with a date line. */
    static std::unique_ptr<ImportSource> journal(const QString &path, QString *error);

protected:
    QStringList m_problems;
};

/** The pieces of the text sources, on their own for their tests. Dates are read and written in
 *  the default locale (QLocale()), as the diary's order reads them. */
namespace ImportText {

/** One entry of a plain-text journal. */
struct JournalEntry
{
    QDate date;
    /** "09:30", or empty. */
    QString time;
    QString title;
    QString body;
};

struct Journal
{
    QList<JournalEntry> entries;
    /** Lines with words before the first date line, which belong to no entry. */
    int linesBeforeFirstDate = 0;
};

/** Where an entry of a journal lies in its bytes: its date line read, and its body's bytes. */
struct JournalPlace
{
    QDate date;
    QString time;
    QString title;
    qint64 bodyStart = 0;
    qint64 bodyEnd = 0;
};

struct JournalIndex
{
    QList<JournalPlace> places;
    /** Lines with words before the first date line, which belong to no entry. */
    int linesBeforeFirstDate = 0;
};

/** Finds the entries of a journal in one pass over the device from where it stands, a block at
 *  a time and reading only its date lines, so that a large journal is never held whole. Lines
 *  end at "\n", "\r\n" or "\r"; a UTF-8 byte order mark at the start is left out. Each line and
 *  body is read as UTF-8 when it is valid UTF-8, otherwise as Windows-1252. */
JournalIndex indexJournal(QIODevice &device);
/** The entry at that place of the device indexJournal read; nothing when its bytes are no
 *  longer there (the file was cut short since). */
std::optional<JournalEntry> entryAt(QIODevice &device, const JournalPlace &place);

/** Splits a journal at its date lines: "[2026-03-05 09:30] Title", "[2026-03-05] Title",
 *  "2026-03-05" (with a time or not) and a line that is only a date in the locale's short form
 *  (as the diary's text export writes). Blank lines around an entry's body are dropped; a line
 *  of a body written by lineKeptInEntry is read back as it was. */
Journal splitJournal(const QString &text);

/** The date line the text export writes for an entry: the date as the diary holds it when it
 *  reads back as that date, otherwise, in a locale whose dates read otherwise ("5 Mar 2026",
 *  "26. 3. 5."), the date in ISO form. A heading that names no date is as it is. */
QString dateLineFor(const QString &heading, const QDate &date);

/** A line of an entry's words as the text export writes it, so that splitJournal reads it back
 *  as that line of the entry: one that would read as a date line gets a backslash in front, and
 *  so does one that would after the backslashes it begins with. Any other line is as it is. */
QString lineKeptInEntry(const QString &line);

/** The date a file name begins with: 2026-03-05…, or 05-03-2026… read day first or month first
 *  as the locale writes its dates; invalid when it begins with none. */
QDate dateInFileName(const QString &fileName);

/** The text of an "Entry Date" for a date, as the program writes a new entry's: the locale's
 *  short date, or ISO when that would read back as another date (a two-digit year). */
QString entryDateOf(const QDate &date);

/** The entry (RTF) for a journal's entry: its time and title as a first line in bold, then its
 *  words. */
QString entryOf(const JournalEntry &entry);

/** The entry (RTF) for a file's content: RTF as it is, Markdown with its formatting, other text
 *  as it is (UTF-8, or Windows-1252 when it is not valid UTF-8). */
QString entryOfFile(const QByteArray &content, const QString &suffix);

} // namespace ImportText
