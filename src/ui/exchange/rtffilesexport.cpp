#include "ui/exchange/exportwriter.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

namespace {

/** A folder with one RTF file per entry, named by its date (ISO) and its id. Files are created
 *  new, never over one that is there, each under a temporary name until it is complete; when the
 *  export does not finish, the files it wrote are removed again and the folder is as it was. */
class RtfFilesExport : public ExportWriter
{
public:
    explicit RtfFilesExport(const QString &folder) : m_folder(folder) {}

    ~RtfFilesExport() override
    {
        if (!m_finished) {
            for (const QString &path : std::as_const(m_written))
                QFile::remove(path);
        }
    }

    Result begin(const QList<EntryHeading> &headings) override
    {
        const QFileInfo folder(m_folder);
        if (!folder.isDir())
            return failure(QStringLiteral("it is not a folder."));
        // Nothing that is there is replaced: the export is refused before it writes anything.
        for (const EntryHeading &heading : headings) {
            if (QFileInfo::exists(pathOf(heading)))
                return Result::failure(QStringLiteral("The folder \"%1\" already holds \"%2\". Choose an empty folder.")
                                           .arg(QDir::toNativeSeparators(m_folder), fileNameOf(heading)));
        }
        return Result::success();
    }

    Result add(const ReadEntry &entry) override
    {
        QByteArray rtf;
        if (entry.state == EntryState::Readable && RtfReader::isRtf(entry.entry.toUtf8())) {
            // The entry's own RTF, as the diary holds it.
            rtf = entry.entry.toUtf8();
        } else {
            QTextDocument document;
            ExportedEntry::read(entry, document);
            rtf = RtfWriter::write(document);
        }
        const QString path = pathOf(entry.heading);
        if (QFileInfo::exists(path))
            return failure(QStringLiteral("a file of that name is there already."), path);
        // Each file takes its name only once it is complete: a file of the folder is never
        // found half written, even when the program is ended during the export.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(rtf) != rtf.size() ||
            !file.commit())
            return failure(file.errorString(), path);
        m_written.append(path);
        return Result::success();
    }

    Result finish() override
    {
        m_finished = true;
        return Result::success();
    }

private:
    static QString fileNameOf(const EntryHeading &heading)
    {
        const QString date =
            heading.date.isValid() ? heading.date.toString(Qt::ISODate) : QStringLiteral("undated");
        return QStringLiteral("%1 %2.rtf").arg(date).arg(heading.id);
    }

    QString pathOf(const EntryHeading &heading) const { return QDir(m_folder).filePath(fileNameOf(heading)); }

    Result failure(const QString &reason, const QString &path = QString()) const
    {
        return Result::failure(QStringLiteral("\"%1\" could not be written: %2")
                                   .arg(QDir::toNativeSeparators(path.isEmpty() ? m_folder : path), reason));
    }

    QString m_folder;
    QStringList m_written;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<ExportWriter> ExportWriter::rtfFiles(const QString &folder)
{
    return std::make_unique<RtfFilesExport>(folder);
}
