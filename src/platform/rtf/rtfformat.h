#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

/** The character formatting of a run of text as an RTF document gives it. Unset properties
 *  (no font, no size, invalid colours) leave the reader's default in force. */
struct RtfCharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    /** Underlining is turned off in so many words (\ulnone, \ul0): a link's text shows none. */
    bool underlineNone = false;
    bool strike = false;
    QString fontFamily;
    /** The font size in half-points; 0 when none was given. */
    int halfPoints = 0;
    QColor foreground;
    QColor background;
    /** The target of the hyperlink the run belongs to; empty outside links. */
    QString link;
};

/** How the items of a list are marked. */
enum class RtfListKind { None, Bullet, Circle, Square, Decimal, LowerAlpha, UpperAlpha,
                         LowerRoman, UpperRoman };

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

    /** The list the paragraph is an item of: 0 for none, the document's list number (\ls)
     *  otherwise; items of one list at one level share their numbering. */
    int list = 0;
    /** The nesting level of the item, from 0. */
    int listLevel = 0;
    RtfListKind listKind = RtfListKind::None;
};

/** A picture found in the text. */
struct RtfPicture
{
    enum class Kind { Png, Jpeg, Other };

    Kind kind = Kind::Other;
    /** The encoded picture (PNG or JPEG); for other kinds, the picture's whole RTF group as it
     *  stands in the input, so that it can be written back unchanged. */
    QByteArray data;
    /** The size it is shown at, in twips; 0 when the input gives none. */
    int widthTwips = 0;
    int heightTwips = 0;
};

/** Receives what the reader finds, in document order. */
class RtfSink
{
public:
    virtual ~RtfSink() = default;

    /** A run of text in one format. Tabs are '\t' and line breaks U+2028. */
    virtual void text(QStringView run, const RtfCharFormat &format) = 0;

    /** A picture in the run of text, in the format of the text around it. */
    virtual void picture(const RtfPicture &picture, const RtfCharFormat &format) = 0;

    /** The end of a paragraph, with its formatting; a new paragraph begins. */
    virtual void paragraphEnd(const RtfParagraphFormat &format) = 0;

    /** The end of the document, with the formatting of its last paragraph. A paragraph end
     *  with nothing after it closed the last paragraph; it does not begin an empty one. */
    virtual void documentEnd(const RtfParagraphFormat &format) = 0;
};
