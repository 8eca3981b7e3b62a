#include "ui/exchange/exportfile.h"
#include "ui/exchange/exportwriter.h"

#include "platform/rtf/rtfreader.h"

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
        m_file.write((ExportedEntry::heading(entry.heading) + QStringLiteral("\n\n") + text + QStringLiteral("\n\n"))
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
