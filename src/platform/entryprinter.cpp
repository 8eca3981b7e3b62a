/*
 * Joins a header line and a formatted body into one new document, then paints such a document on a
 * printer in bands of one page height. The body passed to compose is copied and stays unchanged,
 * while print changes the layout device and page size of the document it gets.
 */
#include "platform/entryprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace EntryPrinter {

std::unique_ptr<QTextDocument> compose(const QString &header, const QFont &font,
                                       const QTextDocument &body)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font);
    QTextCursor cursor(document.get());
    QString line = header;
    // The header ends its line with CR LF; the body begins on the next line.
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    QTextCharFormat headerFormat;
    headerFormat.setFont(font);
    cursor.insertText(line, headerFormat);
    // The new block starts with empty formats, so the body does not take over the header's.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertFragment(QTextDocumentFragment(&body));
    return document;
}

std::optional<QString> print(QTextDocument &document, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started.");
    // Lay the text out for the printer's page, inside its margins.
    document.documentLayout()->setPaintDevice(&printer);
    // Just the size is used, since the painter's origin already lies at the corner of the
    // printable area. The page count below depends on this size, so it must be set first.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    document.setPageSize(page.size());
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        // The first page is open once the painter has begun, so a new one is asked for from the
        // second on. Here index equals the number of pages already drawn, as the message needs.
        if (index > 0 && !printer.newPage()) {
            painter.end();
            return QStringLiteral("The printer stopped after page %1.").arg(index);
        }
        painter.save();
        // With a page height of 1000, index 2 draws the band from 2000 to 3000, moved up by 2000
        // to the top of the sheet.
        painter.translate(0, -index * page.height());
        document.drawContents(&painter, QRectF(0, index * page.height(), page.width(), page.height()));
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("The printer reported an error.");
    return std::nullopt;
}

} // namespace EntryPrinter
