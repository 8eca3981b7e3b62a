#pragma once

#include "platform/rtf/rtfformat.h"

#include <QHash>
#include <QTextCursor>

class QTextDocument;
class QTextList;

/** Builds a QTextDocument from what the RTF reader finds. The whole document is built in one
 *  edit block, so that a document shown in a view is laid out once, not after every run. */
class RtfDocumentBuilder : public RtfSink
{
public:
    /** Clears the document and writes into it. */
    explicit RtfDocumentBuilder(QTextDocument &document);
    ~RtfDocumentBuilder() override;

    void text(QStringView run, const RtfCharFormat &format) override;
    void picture(const RtfPicture &picture, const RtfCharFormat &format) override;
    void paragraphEnd(const RtfParagraphFormat &format) override;
    void documentEnd(const RtfParagraphFormat &format) override;

    static QTextCharFormat charFormat(const RtfCharFormat &format);
    static QTextBlockFormat blockFormat(const RtfParagraphFormat &format);

private:
    void beginContent();
    void applyParagraph(const RtfParagraphFormat &format);

    QTextCursor m_cursor;
    /** The last paragraph has ended; a new one begins only when something follows it. */
    bool m_paragraphEnded = false;
    bool m_finished = false;
    /** The lists met so far, by list number and level. */
    QHash<QPair<int, int>, QTextList *> m_lists;
};
