#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFont;
class QPrinter;
class QTextDocument;

/** Printing an entry: a header line and the entry's formatted text as one print document. */
namespace EntryPrinter {

/** The document to print: the header as the first line, in the given font, then the body. */
std::unique_ptr<QTextDocument> compose(const QString &header, const QFont &font,
                                       const QTextDocument &body);

/** Prints the document onto the printer, page after page; the reason when it fails. */
std::optional<QString> print(QTextDocument &document, QPrinter &printer);

} // namespace EntryPrinter
