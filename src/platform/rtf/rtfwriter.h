#pragma once

#include <QByteArray>

class QTextDocument;

/** Writes a document as a standard RTF 1.x document that word processors open: the ANSI code
 *  page 1252, a font table, a colour table, a paragraph per block and a group per run of text.
 *  The output is plain 7-bit ASCII: other characters are written as \'hh when the code page
 *  holds them and as \uN with a "?" fallback otherwise. */
namespace RtfWriter {

QByteArray write(const QTextDocument &document);

} // namespace RtfWriter
