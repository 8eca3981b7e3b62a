#pragma once

#include <QString>

#include <memory>

class QFont;
class QMimeData;
class QTextDocument;

/** What is pasted or dropped into an entry, brought down to what an entry keeps: the text with
 *  the formatting, lists, links and pictures the stored RTF holds. A table becomes lines of
 *  cells separated by tabs; a picture that is not at hand (on the web) or not a picture is
 *  left out. So what the box shows after a paste is what it shows again after a save. */
namespace PastedContent {

/** Whether the data holds anything richer than plain text that an entry takes: RTF, HTML, a
 *  picture, or picture files. */
bool hasRichContent(const QMimeData &source);

/** The pasted content as a document in the stored form; the font is the box's. When a picture
 *  file cannot be taken (too large, no picture), errorText says why and the rest is kept. */
std::unique_ptr<QTextDocument> read(const QMimeData &source, const QFont &font, QString *errorText);

/** Brings a document to the stored form, in place. */
void normalise(QTextDocument &document);

} // namespace PastedContent
