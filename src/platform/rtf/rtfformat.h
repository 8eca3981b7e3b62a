#pragma once

#include <QColor>
#include <QString>

/** The character formatting of a run of text as an RTF document gives it. Unset properties
 *  (no font, no size, invalid colours) leave the reader's default in force. */
struct RtfCharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString fontFamily;
    /** The font size in half-points; 0 when none was given. */
    int halfPoints = 0;
    QColor foreground;
    QColor background;
};

/** The formatting of a paragraph; lengths in twips. */
struct RtfParagraphFormat
{
    enum class Alignment { Left, Centre, Right, Justify };

    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

/** Receives what the reader finds, in document order. */
class RtfSink
{
public:
    virtual ~RtfSink() = default;

    /** A run of text in one format. Tabs are '\t' and line breaks U+2028. */
    virtual void text(QStringView run, const RtfCharFormat &format) = 0;

    /** The end of a paragraph, with its formatting; a new paragraph begins. */
    virtual void paragraphEnd(const RtfParagraphFormat &format) = 0;

    /** The end of the document, with the formatting of its last paragraph. */
    virtual void documentEnd(const RtfParagraphFormat &format) = 0;
};
