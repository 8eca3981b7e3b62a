#pragma once

#include "store/result.h"

#include <QDate>
#include <QString>

#include <functional>

class DiaryReader;

/** The diary, or the entries of a span of dates, written out whole in another format. */
namespace DiaryExport {

enum class Format {
    /** One self-contained HTML page. */
    Html,
    /** One PDF document. */
    Pdf,
    /** One UTF-8 text file. */
    Text,
    /** A folder with one RTF file per entry. */
    RtfFiles,
};

/** Told how far the export has come; false cancels it. */
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Outcome
{
    int entries = 0;
    /** Entries that could not be read and stand in the export as a line that says so. */
    int unreadable = 0;
};

/** Writes the entries dated from one date to another (both invalid: every entry) in the
 *  diary's order. A failure, and a cancel (a failure without a text), leave nothing at the
 *  destination. */
Result write(const DiaryReader &reader, Format format, const QString &destination, const QDate &from,
             const QDate &to, const Progress &progress, Outcome *outcome);

/** Why the destination may not be written: it is the diary's own file, its log, or one of its
 *  backup copies, which an export would replace. Empty when it may be. */
QString refusedDestination(const QString &destination, const QString &diaryPath);

/** The save dialog's filter of a format ("HTML Page (*.html)|*.html") and its file ending. */
QString filterOf(Format format);
QString suffixOf(Format format);

} // namespace DiaryExport
