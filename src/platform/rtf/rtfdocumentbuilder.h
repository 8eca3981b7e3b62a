#pragma once

#include "platform/rtf/rtfformat.h"

#include <QTextCursor>

class QTextDocument;

/** Builds a QTextDocument from what the RTF reader finds. */
class RtfDocumentBuilder : public RtfSink
{
public:
    /** Clears the document and writes into it. */
    explicit RtfDocumentBuilder(QTextDocument &document);

    void text(QStringView run, const RtfCharFormat &format) override;
    void paragraphEnd(const RtfParagraphFormat &format) override;
    void documentEnd(const RtfParagraphFormat &format) override;

    static QTextCharFormat charFormat(const RtfCharFormat &format);
    static QTextBlockFormat blockFormat(const RtfParagraphFormat &format);

private:
    QTextCursor m_cursor;
};
