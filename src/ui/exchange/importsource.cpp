/*
 * Supplies an import with entries one at a time from another diary, a folder of files named by
 * date, or a single journal file. The folder and journal factories return null with an error text
 * when there is nothing to import; otherwise next() is called until it returns no value. Diary
 * entries and files that cannot be read are noted in m_problems and passed over, while a changed
 * journal yields an entry that carries an error text. total() is settled before the first next(),
 * so it also counts what is later passed over.
 */
#include "ui/exchange/importsource.h"

#include "platform/rtf/rtfreader.h"
#include "store/diaryreader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The largest file taken as one entry: a diary entry is words, not a book.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
// The largest journal read: its entries are found in one pass over the file, and read one at a
// time, but a journal beyond it is more likely a wrong file than a diary.
constexpr qint64 MaxJournalBytes = 256 * 1024 * 1024;

// Lists the headings at the start but reads an entry's text only when next() reaches it.
class DiarySource : public ImportSource
{
public:
    // The parameter is empty once m_reader is initialised, so the body has to use the member.
    explicit DiarySource(std::unique_ptr<DiaryReader> reader) : m_reader(std::move(reader))
    {
        QString error;
        // A failed listing leaves a usable source without entries: total() is 0, next() ends at
        // once, and the reason is kept as a problem.
        if (std::optional<QList<EntryHeading>> headings = m_reader->headings({}, {}, &error))
            m_headings = std::move(*headings);
        else
            m_problems.append(QStringLiteral("The diary's entries could not be listed: %1").arg(error));
    }

    qint64 total() const override { return m_headings.size(); }

    std::optional<DiaryStore::ImportedEntry> next() override
    {
        // Goes on past an unreadable entry instead of returning no value, since that marks the end
        // of the source.
        while (m_next < m_headings.size()) {
            // The position advances before the state is known, so an unreadable entry is not tried
            // twice.
            const ReadEntry entry = m_reader->entry(m_headings[m_next++]);
            if (entry.state == EntryState::Readable)
                return DiaryStore::ImportedEntry{entry.heading.entryDate, entry.entry};
            m_problems.append(QStringLiteral("The entry of %1 could not be read: %2")
                                  .arg(entry.heading.entryDate,
                                       entry.state == EntryState::Locked ? QStringLiteral("it is encrypted.")
                                                                         : QStringLiteral("it is damaged.")));
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<DiaryReader> m_reader;
    QList<EntryHeading> m_headings;
    qsizetype m_next = 0;
};

class FolderSource : public ImportSource
{
public:
    explicit FolderSource(const QString &path)
    {
        // ".TXT" counts too. The files go in by the dates their names begin with, and by their
        // names within a date.
        const QFileInfoList files = QDir(path).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString suffix = file.suffix().toLower();
            if (suffix == QLatin1String("rtf") || suffix == QLatin1String("txt") || suffix == QLatin1String("md"))
                m_files.append(file);
        }
        // Names without a date sort after the dated ones and count as equal among themselves. The
        // sort is stable, so files of equal date keep the name order from QDir: "notes.txt",
        // "2026-03-05.txt" and "2026-01-10.txt" come out as January, March, notes.
        std::stable_sort(m_files.begin(), m_files.end(), [](const QFileInfo &a, const QFileInfo &b) {
            const QDate first = ImportText::dateInFileName(a.fileName());
            const QDate second = ImportText::dateInFileName(b.fileName());
            return first.isValid() && (!second.isValid() || first < second);
        });
    }

    // Files without a date in their name are counted too, although next() only reports them.
    qint64 total() const override { return m_files.size(); }

    std::optional<DiaryStore::ImportedEntry> next() override
    {
        while (m_next < m_files.size()) {
            const QFileInfo &file = m_files[m_next++];
            const QDate date = ImportText::dateInFileName(file.fileName());
            if (!date.isValid()) {
                m_problems.append(QStringLiteral("%1: its name does not begin with a date.").arg(file.fileName()));
                continue;
            }
            QFile content(file.filePath());
            // Checked before any content is read. A file of exactly 67108864 bytes still passes.
            if (file.size() > MaxFileBytes) {
                m_problems.append(QStringLiteral("%1: it is too large for an entry.").arg(file.fileName()));
                continue;
            }
            if (!content.open(QIODevice::ReadOnly)) {
                m_problems.append(QStringLiteral("%1: %2").arg(file.fileName(), content.errorString()));
                continue;
            }
            const QByteArray bytes = content.readAll();
            // readAll() returns what it has even when reading breaks off, so only the error state
            // tells a partial text from a whole one.
            if (content.error() != QFileDevice::NoError) {
                m_problems.append(QStringLiteral("%1: %2").arg(file.fileName(), content.errorString()));
                continue;
            }
            return DiaryStore::ImportedEntry{ImportText::entryDateOf(date),
                                             ImportText::entryOfFile(bytes, file.suffix())};
        }
        return std::nullopt;
    }

private:
    QFileInfoList m_files;
    qsizetype m_next = 0;
};

// Holds the places of the entries and not their texts, which keeps a large journal out of memory.
// open() has to come first: before it the index is empty and next() returns nothing.
class JournalSource : public ImportSource
{
public:
    // The file is read once to find its entries, and each entry again when it is imported.
    bool open(const QString &path, QString *error)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("\"%1\" cannot be read: %2").arg(QDir::toNativeSeparators(path), m_file.errorString());
            return false;
        }
        // Size and time are taken before the indexing, so a change made while it runs also shows
        // as a difference in next().
        const QFileInfo before(path);
        // Made absolute so that the later checks look at the same file even if the current folder
        // changes.
        m_path = before.absoluteFilePath();
        m_size = before.size();
        m_modified = before.lastModified();
        m_index = ImportText::indexJournal(m_file);
        // Stray lines at the top are reported but do not stop the import of the entries after
        // them.
        if (m_index.linesBeforeFirstDate > 0)
            m_problems.append(m_index.linesBeforeFirstDate == 1
                                  ? QStringLiteral("1 line before the first date line belongs to no entry and was left out.")
                                  : QStringLiteral("%1 lines before the first date line belong to no entry and were left "
                                                   "out.")
                                        .arg(m_index.linesBeforeFirstDate));
        return true;
    }

    qint64 total() const override { return m_index.places.size(); }

    std::optional<DiaryStore::ImportedEntry> next() override
    {
        if (m_next >= m_index.places.size())
            return std::nullopt;
        const ImportText::JournalPlace &place = m_index.places[m_next++];
        // The places found hold only for the file as it was read: one changed since would give
        // entries made of two versions of it.
        const QFileInfo now(m_path);
        // Empty when the size or the time differs, or when entryAt() gives nothing; each of these
        // leads to the error entry below.
        const std::optional<ImportText::JournalEntry> entry =
            now.size() == m_size && now.lastModified() == m_modified
                ? ImportText::entryAt(m_file, place)
                : std::nullopt;
        // Only the third field is filled. Returning no value here would look like the normal end
        // of the journal, and the entries still to come would be dropped without a word.
        if (!entry)
            return DiaryStore::ImportedEntry{
                {}, {},
                QStringLiteral("\"%1\" was changed while its entries were read. Import it again.")
                    .arg(QDir::toNativeSeparators(m_path))};
        return DiaryStore::ImportedEntry{ImportText::entryDateOf(place.date), ImportText::entryOf(*entry)};
    }

private:
    QFile m_file;
    QString m_path;
    qint64 m_size = 0;
    QDateTime m_modified;
    ImportText::JournalIndex m_index;
    qsizetype m_next = 0;
};

} // namespace

// Takes over the reader, which must not be null because the constructor uses it at once. There is
// no error to return: a failed listing is found among the problems.
std::unique_ptr<ImportSource> ImportSource::diary(std::unique_ptr<DiaryReader> reader)
{
    return std::make_unique<DiarySource>(std::move(reader));
}

std::unique_ptr<ImportSource> ImportSource::folder(const QString &path, QString *error)
{
    if (!QFileInfo(path).isDir()) {
        *error = QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    auto source = std::make_unique<FolderSource>(path);
    // The constructor picks files by their ending alone, so a folder of undated .txt files passes
    // here and next() reports each of them.
    if (source->total() == 0) {
        *error = QStringLiteral("The folder \"%1\" holds no .rtf, .txt or .md files.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    return source;
}

std::unique_ptr<ImportSource> ImportSource::journal(const QString &path, QString *error)
{
    // A file that does not exist has size 0 for QFileInfo, so it passes here and open() gives the
    // error.
    if (QFileInfo(path).size() > MaxJournalBytes) {
        *error = QStringLiteral("\"%1\" is too large to import.").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    auto source = std::make_unique<JournalSource>();
    if (!source->open(path, error))
        return nullptr;
    // The note about stray lines is lost with the source here, and this error tells of the missing
    // dates instead.
    if (source->total() == 0) {
        *error = QStringLiteral("\"%1\" holds no entries: no line begins with a date such as [2026-03-05 09:30] or "
                                "2026-03-05.")
                     .arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    return source;
}
