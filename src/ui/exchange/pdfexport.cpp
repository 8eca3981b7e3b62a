/*
 * Draws diary entries into a PDF, page by page, with one painter that stays active from begin to
 * finish. The calls must come in that order: begin opens the file, the writer and the painter and
 * measures the page, add composes an entry as a document of its own and paints it in page-high
 * strips, and finish ends the painter before the file is committed. The page count runs through
 * all entries, and it also tells whether the first page is still unused.
 */
#include "ui/exchange/exportfile.h"
#include "ui/exchange/exportwriter.h"

#include "platform/richtextbox.h"
#include "platform/rtf/textpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// Whether the locale's paper is Letter: in the United States and the countries that follow it;
// A4 everywhere else.
bool letterPaper(const QLocale &locale)
{
    // Metric countries can use Letter too, so the measurement system alone does not settle it and
    // these are named.
    return locale.measurementSystem() == QLocale::ImperialUSSystem ||
           QList<QLocale::Territory>{QLocale::Canada, QLocale::Mexico, QLocale::Philippines, QLocale::Chile,
                                     QLocale::Colombia, QLocale::Venezuela}
               .contains(locale.territory());
}

// Pictures larger than the page are shown smaller, in proportion, so that each fits on a page
// whole. The size is in the document's pixels (96 to the inch).
void fitPictures(QTextDocument &document, const QSizeF &page)
{
    struct Change
    {
        int at;
        QTextImageFormat format;
    };
    // Changes are gathered first and applied after the walk, because setting a format while
    // iterating could split or merge the fragments being walked.
    QList<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            QTextImageFormat image = format.toImageFormat();
            QSizeF size(image.width(), image.height());
            // A picture without a full size in its format is measured from its encoded data; when
            // that gives no size either, it is left alone.
            if (size.width() <= 0 || size.height() <= 0) {
                const QSize natural =
                    TextPicture::naturalSize(image.property(TextPicture::EncodedProperty).toByteArray());
                if (!natural.isValid())
                    continue;
                size = natural;
            }
            if (size.width() <= page.width() && size.height() <= page.height())
                continue;
            // On a page of 600 x 900, a picture of 1200 x 900 becomes 600 x 450.
            size.scale(page, Qt::KeepAspectRatio);
            image.setWidth(size.width());
            image.setHeight(size.height());
            // Neighbouring pictures of equal format share one fragment, one character each, so
            // every position gets its own change.
            for (int at = it.fragment().position(); at < it.fragment().position() + it.fragment().length(); ++at)
                changes.append(Change{at, image});
        }
    }
    QTextCursor cursor(&document);
    for (const Change &change : std::as_const(changes)) {
        // Only the format of one character is replaced, never its text, so the positions gathered
        // earlier stay right.
        cursor.setPosition(change.at);
        cursor.setPosition(change.at + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

/** A PDF through Qt's PDF writer, on the locale's paper: each entry begins a page under its date,
 *  and every page carries its number. The entries are laid out one at a time. */
class PdfExport : public ExportWriter
{
public:
    explicit PdfExport(const QString &path) : m_path(path), m_file(path) {}

    ~PdfExport() override
    {
        // An export given up midway leaves the painter active; it is ended while its writer and
        // file still exist.
        if (m_painter.isActive())
            m_painter.end();
    }

    Result begin(const QList<EntryHeading> &) override
    {
        // Written into a private file without a name, which takes the destination's name only
        // once it is complete.
        const Result opened = m_file.open();
        if (!opened)
            return opened;
        m_writer = std::make_unique<QPdfWriter>(m_file.device());
        m_writer->setTitle(QStringLiteral("Quillo 96 Diary"));
        m_writer->setCreator(QStringLiteral("Quillo 96"));
        // Paper and margins are set before the painter begins, since beginning it starts the first
        // page.
        m_writer->setPageSize(QPageSize(letterPaper(QLocale()) ? QPageSize::Letter : QPageSize::A4));
        m_writer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        if (!m_painter.begin(m_writer.get()))
            return failure(QStringLiteral("the PDF could not be started."));
        const QRectF page = m_writer->pageLayout().paintRectPixels(m_writer->resolution());
        // A third of an inch at the foot is kept for the page number: 400 pixels at 1200 dpi.
        m_footer = m_writer->resolution() / 3;
        m_page = page.size();
        m_body = QSizeF(page.width(), page.height() - m_footer);
        return Result::success();
    }

    Result add(const ReadEntry &entry) override
    {
        QTextDocument body;
        ExportedEntry::read(entry, body);
        TextPicture::addResources(body);
        QTextDocument document;
        document.setDefaultFont(RichTextBox::designFont());
        QTextCursor cursor(&document);
        QTextCharFormat title;
        QFont titleFont = RichTextBox::designFont();
        titleFont.setPointSizeF(14);
        titleFont.setBold(true);
        title.setFont(titleFont);
        QTextBlockFormat titleBlock;
        titleBlock.setBottomMargin(12);
        cursor.setBlockFormat(titleBlock);
        cursor.insertText(ExportedEntry::heading(entry.heading), title);
        // Fresh formats keep the title's bold font and bottom margin out of the body.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertFragment(QTextDocumentFragment(&body));
        // The body in the document's own pixels, less a little for the layout's margins.
        const qreal scale = 96.0 / m_writer->resolution();
        // At 1200 dpi the scale is 0.08, so a body 8000 device pixels wide allows pictures of 640
        // - 16 = 624.
        fitPictures(document, QSizeF(m_body.width() * scale - 16, m_body.height() * scale - 16));
        TextPicture::addResources(document);
        // Text has to be measured at the writer's resolution, because the page size set next is in
        // the writer's pixels.
        document.documentLayout()->setPaintDevice(m_writer.get());
        document.setPageSize(m_body);
        const int pages = document.pageCount();
        for (int index = 0; index < pages; ++index) {
            // The painter already opened the first page, so a new one is asked for only once
            // something has been drawn.
            if (m_pages > 0 && !m_writer->newPage())
                return failure(QStringLiteral("the printer stopped after page %1.").arg(m_pages));
            m_painter.save();
            // Strip 2 of a body 10000 high spans 20000 to 30000 in the document and is moved up to
            // 0 to 10000; the restore lets the footer use page coordinates again.
            m_painter.translate(0, -index * m_body.height());
            document.drawContents(&m_painter, QRectF(0, index * m_body.height(), m_body.width(), m_body.height()));
            m_painter.restore();
            ++m_pages;
            m_painter.setFont(RichTextBox::designFont());
            m_painter.drawText(QRectF(0, m_page.height() - m_footer, m_page.width(), m_footer),
                               Qt::AlignHCenter | Qt::AlignBottom, QString::number(m_pages));
        }
        return Result::success();
    }

    Result finish() override
    {
        // With no entries added, the page opened by begin would be blank.
        if (m_pages == 0)
            m_painter.drawText(QRectF(QPointF(0, 0), m_page), Qt::AlignCenter, QStringLiteral("No entries."));
        // Ending the painter completes the PDF, so a failure here returns before the commit.
        if (!m_painter.end())
            return failure(QStringLiteral("the PDF could not be written."));
        // The writer goes first, as it still refers to the file's device.
        m_writer.reset();
        return m_file.commit();
    }

private:
    Result failure(const QString &reason) const
    {
        return Result::failure(QStringLiteral("\"%1\" could not be written: %2").arg(QDir::toNativeSeparators(m_path), reason));
    }

    QString m_path;
    // Declared before the writer and the painter, so that it is destroyed after both.
    ExportFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    // The area inside the margins in device pixels; m_body is the same less the footer.
    QSizeF m_page;
    QSizeF m_body;
    qreal m_footer = 0;
    int m_pages = 0;
};

} // namespace

std::unique_ptr<ExportWriter> ExportWriter::pdf(const QString &path)
{
    return std::make_unique<PdfExport>(path);
}
