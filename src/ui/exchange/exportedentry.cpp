/*
 * Turns an entry into what the exported files show: a document read from its RTF, or one plain
 * sentence when its state is not Readable.
 */
#include "ui/exchange/exportwriter.h"

#include "platform/richtextbox.h"
#include "platform/rtf/rtfreader.h"

#include <QTextDocument>

namespace ExportedEntry {

QString unreadableText(const ReadEntry &entry)
{
    return entry.state == EntryState::Locked
               ? QStringLiteral("[This entry is encrypted and could not be read.]")
               : QStringLiteral("[This entry could not be read: it is damaged or was changed by another program.]");
}

void read(const ReadEntry &entry, QTextDocument &document)
{
    // Set ahead of the early return, so the sentence for an unreadable entry gets this font too.
    document.setDefaultFont(RichTextBox::designFont());
    if (entry.state != EntryState::Readable) {
        document.setPlainText(unreadableText(entry));
        return;
    }
    RtfReader::read(entry.entry.toUtf8(), document);
}

QString heading(const EntryHeading &heading)
{
    // A date of blanks alone counts as none and gives "(no date)".
    const QString text = heading.entryDate.trimmed();
    return text.isEmpty() ? QStringLiteral("(no date)") : text;
}

} // namespace ExportedEntry
