#include "ui/exchange/exportfile.h"
#include "ui/exchange/exportwriter.h"

#include "platform/rtf/rtfreader.h"
#include "ui/exchange/importsource.h"

namespace {

/** One UTF-8 file: each entry as its date line, a blank line and its words, then a blank line. */
class TextExport : public ExportWriter
{
public:
    explicit TextExport(const QString &path) : m_file(path) {}

    Result begin(const QList<EntryHeading> &) override { return m_file.open(); }

    Result add(const ReadEntry &entry) override
    {
        QString text = entry.state == EntryState::Readable ? RtfReader::plainText(entry.entry.toUtf8())
                                                           : ExportedEntry::unreadableText(entry);
        text.remove(QLatin1Char('\r'));
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        // A line of the words that reads as a date would start an entry of its own when the
        // file is imported as a journal.
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = ImportText::lineKeptInEntry(line);
        text = lines.join(QLatin1Char('\n'));
        m_file.write((ImportText::dateLineFor(ExportedEntry::heading(entry.heading), entry.heading.date) +
                      QStringLiteral("\n\n") + text + QStringLiteral("\n\n"))
                         .toUtf8());
        return Result::success();
    }

    Result finish() override { return m_file.commit(); }

private:
    ExportFile m_file;
};

} // namespace

std::unique_ptr<ExportWriter> ExportWriter::text(const QString &path)
{
    return std::make_unique<TextExport>(path);
}
