#pragma once

#include "platform/rtf/rtfformat.h"

#include <QByteArrayView>
#include <QString>

class QTextDocument;

/** Reads RTF. The reader takes any input: text without an RTF header is plain text, and broken
 *  RTF gives the best text it can. It runs in time linear in the input, bounds the nesting of
 *  groups it keeps, and never reads past the end of the input. */
namespace RtfReader {

/** Whether the data begins, after any blanks, with the RTF header "{\rtf". */
bool isRtf(QByteArrayView data);

/** Parses RTF and hands its text and formatting to the sink. */
void parse(QByteArrayView rtf, RtfSink &sink);

/** Removes what is not text: control codes other than tab and newline, and the object
 *  replacement character, which stands for nothing the reader can show. */
void removeNonText(QString &text);

/** Text stored without RTF, as another tool may have written it: UTF-8 when it is valid UTF-8,
 *  otherwise Windows-1252; line ends become '\n' and what is not text is removed. */
QString decodeText(QByteArrayView data);
/** As decodeText, for a piece of a longer text: a byte order mark at its start is a character of
 *  the text, kept. */
QString decodeTextPiece(QByteArrayView data);

/** The words of the data alone, without formatting, as a search reads them: paragraphs and line
 *  breaks as '\n', pictures left out. Any data is read as read() reads it. */
QString plainText(QByteArrayView data);

/** Replaces the document's content by what the data holds: RTF with its formatting, any other
 *  data as plain text (UTF-8 when it is valid UTF-8, otherwise Windows-1252). Text without a
 *  font or size of its own takes the document's default font. */
void read(QByteArrayView data, QTextDocument &document);

} // namespace RtfReader
