/*
 * Reads RTF in one pass over the bytes and reports text runs, pictures and paragraph ends to an
 * RtfSink in document order. run() sends braces to openGroup() and closeGroup(), control words
 * through controlSequence() to controlWord(), and other bytes to literalByte(). Formatting and the
 * meaning of content sit in a stack of group states, copied when a group opens and dropped when it
 * closes. Text gathers in pending buffers, which must be flushed before the format or destination
 * changes. Font, colour and list tables are looked up as the parser stands at that moment, so they
 * must precede the text that uses them.
 */
#include "platform/rtf/rtfreader.h"

#include "platform/rtf/rtffield.h"
#include "text/windows1252.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace RtfReader {
namespace {

// Deeper groups are still matched brace for brace, but share the state of the deepest kept one,
// so that a hostile nesting cannot grow memory.
constexpr int MaxKeptDepth = 512;
// Control words longer than this are not RTF; the rest of the letters is consumed and ignored.
constexpr int MaxWordLength = 32;
constexpr int DefaultCodePage = 1252;
// Paragraph lengths beyond 22 inches (in twips) are not a page's; they are clamped to it.
constexpr int MaxLength = 31680;
// Pictures are shown at most four pages wide or high (the same as TextPicture's largest size).
constexpr int MaxPictureLength = 4 * MaxLength;
// Field instructions, list level texts and font names longer than this are not kept whole.
constexpr int MaxCollectedText = 4096;
// The longest font name kept; what is read to find it is longer, so that a name written back
// reads the same.
constexpr int MaxFontName = 255;

// What becomes of a group's content. Nested groups inherit it with the rest of the state, so a
// skipped group takes its whole subtree with it, and the old destination returns by itself when
// the group closes.
enum class Destination {
    Text,
    FontTable,
    ColorTable,
    Skip,
    // A field's instruction: its text is collected, not shown.
    FieldInstruction,
    // Picture data in hex or binary.
    Picture,
    // The list table and the list override table, with their lists and levels.
    ListTable,
    ListLevelText,
    ListOverrideTable,
    // An old-style paragraph numbering (\pn).
    ParagraphNumbering,
};

// What closing a group completes.
enum class GroupEnd { Nothing, FieldInstruction, Picture, List, ListLevel, ListOverride,
                      ParagraphNumbering };

// The state that ends with its group: openGroup() copies the parent's and closeGroup() drops the
// copy, which is how {\b x} stops being bold without a \b0. Anything that must outlive the group,
// such as a field's link, is kept in Parser instead.
struct GroupState
{
    Destination destination = Destination::Text;
    // Not inherited: openGroup() resets it, so a group nested in a picture or field instruction
    // does not complete that picture or instruction a second time.
    GroupEnd end = GroupEnd::Nothing;
    /** Where the group's opening brace stands in the input; in a picture's group, where its
     *  \pict stands. */
    qsizetype start = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool underlineNone = false;
    bool strike = false;
    // The font's number in the font table; -1 means none was chosen, and then the default font's
    // code page applies to the bytes.
    int font = -1;
    int halfPoints = 0;
    // Index into the colour table; -1 when unset. It is turned into a colour only in
    // currentFormat().
    int foreground = -1;
    int background = -1;
    int unicodeSkip = 1;
    /** The code page of the group's font; 0 for the document's. */
    int codePage = 0;
    // Set by \fldrslt from m_fieldLink. As part of the group state it covers the groups nested in
    // the field's result and ends with it.
    QString link;
    RtfParagraphFormat paragraph;
};

// An old-style paragraph numbering being read.
struct Numbering
{
    // Stays None until a level word is met; a group that ends with None leaves the paragraph as it
    // was.
    RtfListKind kind = RtfListKind::None;
    // The number style is held apart from kind because the style word may come before or after the
    // level word; see numberingWord().
    RtfListKind bodyKind = RtfListKind::Decimal;
    int level = 0;
};

// A font as later text needs it, stored under its \f number. An empty name leaves the reader's
// default font in force, and code page 0 means the document's.
struct FontEntry
{
    QString name;
    int codePage = 0;
};

enum class Word {
    Unknown,
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont,
    FontTable, ColorTable, SkippedDestination,
    Font, FontCharset, FontCodePage, Red, Green, Blue,
    Bold, Italic, Underline, UnderlineNone, Strike, FontSize, Foreground, Background,
    Plain, Pard, AlignLeft, AlignCentre, AlignRight, AlignJustify,
    LeftIndent, RightIndent, FirstIndent, SpaceBefore, SpaceAfter,
    Par, Line, Tab, Cell, UnicodeSkip, Unicode, Binary, Character,
    // Known destinations whose content is read like the text around them.
    Transparent,
    Field, FieldInstruction, FieldResult,
    Picture, PngBlip, JpegBlip, OtherBlip, PictureWidth, PictureHeight, PictureGoalWidth,
    PictureGoalHeight, PictureScaleX, PictureScaleY,
    ListTable, List, ListLevel, LevelNumberFormat, LevelText, ListId, ListOverrideTable,
    ListOverride, ListOverrideNumber, ListLevelNumber,
    Numbering, NumberingBullet, NumberingBody, NumberingLevel, NumberingKind,
};

// A table entry: the action, and for some actions a value that tells apart the words sharing it.
struct WordInfo
{
    Word word;
    // For Word::Character the UTF-16 unit to insert; for Word::NumberingKind an RtfListKind cast
    // to a number, which numberingWord() casts back.
    char16_t character = 0;
};

// Built on the first call and shared by later parses. The keys are views of string literals, which
// live as long as the program, and a word can be looked up straight from the input without a copy.
// Matching is case-sensitive: \B is not \b.
const std::unordered_map<std::string_view, WordInfo> &wordTable()
{
    static const std::unordered_map<std::string_view, WordInfo> table = {
        {"ansi", {Word::Ansi}},
        {"mac", {Word::Mac}},
        {"pc", {Word::Pc}},
        {"pca", {Word::Pca}},
        {"ansicpg", {Word::AnsiCodePage}},
        {"deff", {Word::DefaultFont}},
        {"fonttbl", {Word::FontTable}},
        {"colortbl", {Word::ColorTable}},
        // Destinations whose content is not part of the entry's text.
        {"stylesheet", {Word::SkippedDestination}},
        {"info", {Word::SkippedDestination}},
        {"pntext", {Word::SkippedDestination}},
        {"listtext", {Word::SkippedDestination}},
        {"listname", {Word::SkippedDestination}},
        {"levelnumbers", {Word::SkippedDestination}},
        {"pntxta", {Word::SkippedDestination}},
        {"pntxtb", {Word::SkippedDestination}},
        {"shppict", {Word::Transparent}},
        {"field", {Word::Field}},
        {"fldinst", {Word::FieldInstruction}},
        {"fldrslt", {Word::FieldResult}},
        {"pict", {Word::Picture}},
        {"pngblip", {Word::PngBlip}},
        {"jpegblip", {Word::JpegBlip}},
        {"emfblip", {Word::OtherBlip}},
        {"wmetafile", {Word::OtherBlip}},
        {"macpict", {Word::OtherBlip}},
        {"pmmetafile", {Word::OtherBlip}},
        {"dibitmap", {Word::OtherBlip}},
        {"wbitmap", {Word::OtherBlip}},
        {"picw", {Word::PictureWidth}},
        {"pich", {Word::PictureHeight}},
        {"picwgoal", {Word::PictureGoalWidth}},
        {"pichgoal", {Word::PictureGoalHeight}},
        {"picscalex", {Word::PictureScaleX}},
        {"picscaley", {Word::PictureScaleY}},
        {"list", {Word::List}},
        {"listlevel", {Word::ListLevel}},
        {"levelnfc", {Word::LevelNumberFormat}},
        {"levelnfcn", {Word::LevelNumberFormat}},
        {"leveltext", {Word::LevelText}},
        {"listid", {Word::ListId}},
        {"listoverride", {Word::ListOverride}},
        {"ls", {Word::ListOverrideNumber}},
        {"ilvl", {Word::ListLevelNumber}},
        {"pn", {Word::Numbering}},
        {"pnlvlblt", {Word::NumberingBullet}},
        {"pnlvlbody", {Word::NumberingBody}},
        {"pnlvl", {Word::NumberingLevel}},
        {"pndec", {Word::NumberingKind, static_cast<char16_t>(RtfListKind::Decimal)}},
        {"pnlcltr", {Word::NumberingKind, static_cast<char16_t>(RtfListKind::LowerAlpha)}},
        {"pnucltr", {Word::NumberingKind, static_cast<char16_t>(RtfListKind::UpperAlpha)}},
        {"pnlcrm", {Word::NumberingKind, static_cast<char16_t>(RtfListKind::LowerRoman)}},
        {"pnucrm", {Word::NumberingKind, static_cast<char16_t>(RtfListKind::UpperRoman)}},
        {"header", {Word::SkippedDestination}},
        {"headerl", {Word::SkippedDestination}},
        {"headerr", {Word::SkippedDestination}},
        {"headerf", {Word::SkippedDestination}},
        {"footer", {Word::SkippedDestination}},
        {"footerl", {Word::SkippedDestination}},
        {"footerr", {Word::SkippedDestination}},
        {"footerf", {Word::SkippedDestination}},
        {"footnote", {Word::SkippedDestination}},
        {"objdata", {Word::SkippedDestination}},
        {"filetbl", {Word::SkippedDestination}},
        {"listtable", {Word::ListTable}},
        {"listoverridetable", {Word::ListOverrideTable}},
        {"revtbl", {Word::SkippedDestination}},
        {"rsidtbl", {Word::SkippedDestination}},
        {"xmlnstbl", {Word::SkippedDestination}},
        {"themedata", {Word::SkippedDestination}},
        {"colorschememapping", {Word::SkippedDestination}},
        {"latentstyles", {Word::SkippedDestination}},
        {"datastore", {Word::SkippedDestination}},
        {"generator", {Word::SkippedDestination}},
        {"author", {Word::SkippedDestination}},
        {"operator", {Word::SkippedDestination}},
        {"title", {Word::SkippedDestination}},
        {"subject", {Word::SkippedDestination}},
        {"comment", {Word::SkippedDestination}},
        {"keywords", {Word::SkippedDestination}},
        {"doccomm", {Word::SkippedDestination}},
        {"nonshppict", {Word::SkippedDestination}},
        {"f", {Word::Font}},
        {"fcharset", {Word::FontCharset}},
        {"cpg", {Word::FontCodePage}},
        {"red", {Word::Red}},
        {"green", {Word::Green}},
        {"blue", {Word::Blue}},
        {"b", {Word::Bold}},
        {"i", {Word::Italic}},
        {"ul", {Word::Underline}},
        {"uld", {Word::Underline}},
        {"uldb", {Word::Underline}},
        {"ulw", {Word::Underline}},
        {"ulth", {Word::Underline}},
        {"ulwave", {Word::Underline}},
        {"uldash", {Word::Underline}},
        {"ulnone", {Word::UnderlineNone}},
        {"strike", {Word::Strike}},
        {"striked", {Word::Strike}},
        {"fs", {Word::FontSize}},
        {"cf", {Word::Foreground}},
        {"cb", {Word::Background}},
        {"highlight", {Word::Background}},
        {"chcbpat", {Word::Background}},
        {"plain", {Word::Plain}},
        {"pard", {Word::Pard}},
        {"ql", {Word::AlignLeft}},
        {"qc", {Word::AlignCentre}},
        {"qr", {Word::AlignRight}},
        {"qj", {Word::AlignJustify}},
        {"li", {Word::LeftIndent}},
        {"ri", {Word::RightIndent}},
        {"fi", {Word::FirstIndent}},
        {"sb", {Word::SpaceBefore}},
        {"sa", {Word::SpaceAfter}},
        {"par", {Word::Par}},
        {"sect", {Word::Par}},
        {"page", {Word::Par}},
        {"row", {Word::Par}},
        {"line", {Word::Line}},
        {"tab", {Word::Tab}},
        {"cell", {Word::Cell}},
        {"nestcell", {Word::Cell}},
        {"uc", {Word::UnicodeSkip}},
        {"u", {Word::Unicode}},
        {"bin", {Word::Binary}},
        {"emdash", {Word::Character, 0x2014}},
        {"endash", {Word::Character, 0x2013}},
        {"emspace", {Word::Character, 0x2003}},
        {"enspace", {Word::Character, 0x2002}},
        {"qmspace", {Word::Character, 0x2005}},
        {"bullet", {Word::Character, 0x2022}},
        {"lquote", {Word::Character, 0x2018}},
        {"rquote", {Word::Character, 0x2019}},
        {"ldblquote", {Word::Character, 0x201C}},
        {"rdblquote", {Word::Character, 0x201D}},
        {"zwj", {Word::Character, 0x200D}},
        {"zwnj", {Word::Character, 0x200C}},
        {"ltrmark", {Word::Character, 0x200E}},
        {"rtlmark", {Word::Character, 0x200F}},
    };
    return table;
}

// The code page a font's character set names; 0 when it names none of its own.
int codePageOfCharset(int charset)
{
    // Charset 0 gives 1252 outright, so such a font overrides a document code page of, say, 1251.
    // An unlisted charset gives 0, which currentCodePage() and decode() replace with the
    // document's code page.
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

// The name under which QStringDecoder is asked for a code page: 1251 becomes "windows-1251". A
// number without a converter still yields a name; decode() notices the invalid decoder and falls
// back to Windows-1252.
QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 932: return QByteArrayLiteral("Shift_JIS");
    case 936: return QByteArrayLiteral("GBK");
    case 949: return QByteArrayLiteral("windows-949");
    case 950: return QByteArrayLiteral("Big5");
    case 10000: return QByteArrayLiteral("macintosh");
    case 437: return QByteArrayLiteral("IBM437");
    case 850: return QByteArrayLiteral("IBM850");
    default: return QByteArrayLiteral("windows-") + QByteArray::number(codePage);
    }
}

int clampedInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The length of a valid UTF-8 sequence of two to four bytes at the start of data, or 0.
int utf8SequenceLength(const unsigned char *data, qsizetype available)
{
    // The first byte is read before the length is looked at, so the caller must offer at least one
    // byte.
    const unsigned char lead = data[0];
    int length = 0;
    // C0 and C1 are left out because they could only begin overlong forms, and leads above F4
    // because they lie beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence cut off by the end of the input counts as none, which also keeps the loop below
    // within the data.
    if (length == 0 || available < length)
        return 0;
    for (int index = 1; index < length; ++index)
        if ((data[index] & 0xC0) != 0x80)
            return 0;
    return length;
}

// One parse of one input. Results of tables and fields gather in the members and are not reset
// between runs, so an instance serves for a single run().
class Parser
{
public:
    Parser(QByteArrayView input, RtfSink &sink) : m_input(input), m_sink(sink) {}

    void run();

private:
    // Needs a non-empty stack. The reference lasts only until a group opens or closes, since
    // either changes the vector.
    GroupState &state() { return m_stack.back(); }
    bool atEnd() const { return m_position >= m_input.size(); }
    // Reads without a bounds check; callers test atEnd() first. The unsigned result keeps bytes
    // from 0x80 up comparable with ranges.
    unsigned char peek() const { return static_cast<unsigned char>(m_input[m_position]); }

    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    void literalByte(unsigned char byte);
    void codePageByte(unsigned char byte);
    /** Bytes of text in the current code page, in a destination that collects text. */
    void appendCodePageBytes(QByteArrayView bytes);
    void character(char16_t character);
    void textCharacter(char16_t character);
    bool consumeSkippedFallback();

    bool tableWord(const WordInfo &info, bool hasParameter, int parameter);
    bool pictureWord(const WordInfo &info, int parameter);
    bool listWord(const WordInfo &info, int parameter);
    void numberingWord(const WordInfo &info, int parameter);
    void pictureByte(unsigned char byte);
    void finishGroup(const GroupState &closed);
    void emitPicture(const GroupState &closed);

    QString decode(const QByteArray &bytes, int codePage);
    void beginText();
    void decodePendingBytes();
    void flushText();
    void endParagraph();
    RtfParagraphFormat paragraphFormat(const RtfParagraphFormat &paragraph) const;
    RtfCharFormat currentFormat() const;
    int currentCodePage() const;
    int codePageOfFont(int font) const;
    void commitFont();
    void commitColour();

    // A view, not a copy: the caller's bytes must stay in place until run() returns. Control word
    // names and kept picture groups are cut from it.
    QByteArrayView m_input;
    qsizetype m_position = 0;
    /** Where the control word being handled begins (its backslash). */
    qsizetype m_wordStart = 0;
    RtfSink &m_sink;

    // The open groups, outermost first. It is empty before the first brace and again once the
    // outermost group has closed, which ends the parse.
    std::vector<GroupState> m_stack;
    // Open groups beyond MaxKeptDepth. They have no entry in m_stack, so closing braces must use
    // up this count before any state is popped.
    int m_overflowDepth = 0;
    // A \* was read and applies to the next control word; controlWord() takes it, and the end of a
    // group cancels it.
    bool m_starPending = false;
    int m_skipFallback = 0;

    int m_documentCodePage = DefaultCodePage;
    int m_defaultFont = -1;
    // Kept beside the font's number because \deff may be read before the font table; commitFont()
    // fills it in once that font is known.
    int m_defaultFontCodePage = 0;
    QHash<int, FontEntry> m_fonts;
    // The font entry being read; -1 between entries, which makes a further commitFont() store
    // nothing.
    int m_fontEntryNumber = -1;
    int m_fontEntryCodePage = 0;
    QByteArray m_fontEntryBytes;
    QString m_fontEntryName;
    QList<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry with components from an empty one: \red0\green0\blue0; is black, a bare ; is
    // the automatic colour.
    bool m_colourHasComponents = false;

    // Bytes still to be decoded, all in m_pendingBytesCodePage. They stand after m_pendingText in
    // the text, so whatever is appended to m_pendingText must first call decodePendingBytes(), or
    // the order of characters would change.
    QByteArray m_pendingBytes;
    int m_pendingBytesCodePage = DefaultCodePage;
    QString m_pendingText;
    // Decoders by code page, kept because looking one up by name for each piece of text would be
    // wasteful. Invalid ones are kept too, so a failed lookup is not repeated.
    std::unordered_map<int, QStringDecoder> m_decoders;
    // The paragraph format saved when the outermost group closes, for documentEnd(), which is
    // called after its state is gone.
    RtfParagraphFormat m_lastParagraph;

    QString m_fieldInstruction;
    // Carries the target from the closed instruction group to the result group beside it; the two
    // are siblings, so the group state cannot pass it on.
    QString m_fieldLink;
    /** A table cell ended; a tab separates it from what follows in the row. */
    bool m_cellEnded = false;

    RtfPicture::Kind m_pictureKind = RtfPicture::Kind::Other;
    QByteArray m_pictureData;
    // The first half of a hex byte waiting for its second; -1 when none is.
    int m_pictureNibble = -1;
    int m_pictureWidth = 0, m_pictureHeight = 0;
    // The size asked for in twips, which takes precedence over the picture's own size; 0 when not
    // given.
    int m_pictureGoalWidth = 0, m_pictureGoalHeight = 0;
    // Scaling in percent, applied to whichever size was chosen.
    int m_pictureScaleX = 100, m_pictureScaleY = 100;

    // The list table: each list's levels by its id, and the list numbers that refer to them.
    QHash<int, QList<RtfListKind>> m_listLevelsById;
    QList<RtfListKind> m_listLevels;
    // 0 until a \listid is read; a list that closes without one is not stored, as nothing could
    // refer to it.
    int m_listId = 0;
    RtfListKind m_levelKind = RtfListKind::Decimal;
    QString m_levelText;
    // From the number paragraphs use (\ls) to the list's id; paragraphFormat() goes on from the id
    // to the levels.
    QHash<int, int> m_listIdByNumber;
    int m_overrideListId = 0;
    int m_overrideNumber = 0;
    Numbering m_numbering;
};

// Turns a \levelnfc value into a kind. A format not listed still counts as a number, so the items
// stay numbered, in decimal.
RtfListKind kindOfLevelFormat(int format)
{
    switch (format) {
    case 1: return RtfListKind::UpperRoman;
    case 2: return RtfListKind::LowerRoman;
    case 3: return RtfListKind::UpperAlpha;
    case 4: return RtfListKind::LowerAlpha;
    case 23: return RtfListKind::Bullet;
    // No number at all: shown as a bullet, the nearest a list item has.
    case 255: return RtfListKind::Bullet;
    default: return RtfListKind::Decimal;
    }
}

// The kind of bullet a level's text shows: a circle, a square, or the common disc.
RtfListKind kindOfBullet(QStringView levelText)
{
    // The first printable character decides; only control codes are passed over. A level text of
    // U+F0B7 and a semicolon matches no case, stops the loop at once and gives the common disc.
    for (const QChar c : levelText) {
        switch (c.unicode()) {
        case u'o':
        case 0x25E6:
        case 0x25CB:
            return RtfListKind::Circle;
        case 0x25AA:
        case 0x25A0:
        case 0x00A7: // the square of the Wingdings font
        case 0xF0A7:
            return RtfListKind::Square;
        default:
            break;
        }
        if (c.unicode() >= 0x20)
            break;
    }
    return RtfListKind::Bullet;
}

// A group of the input as 7-bit RTF: binary data (\bin) becomes the same bytes in hex, and
// other bytes outside ASCII and control codes, which are no part of a picture's data, become
// blanks.
QByteArray sevenBitGroup(QByteArrayView group)
{
    static const char Hex[] = "0123456789abcdef";
    QByteArray result;
    result.reserve(group.size());
    qsizetype at = 0;
    while (at < group.size()) {
        const auto byte = static_cast<unsigned char>(group[at]);
        if (byte == '\\' && at + 1 < group.size()) {
            const char next = group[at + 1];
            if (next == '\\' || next == '{' || next == '}') {
                // The pair is copied together so that the second character is not read afresh: in
                // \\bin3 the second backslash would otherwise look like the start of a \bin.
                result.append(group.sliced(at, 2));
                at += 2;
                continue;
            }
            if (group.sliced(at + 1).startsWith("bin")) {
                qsizetype end = at + 4;
                long long length = 0;
                while (end < group.size() && group[end] >= '0' && group[end] <= '9') {
                    // Further digits are consumed but no longer added, which keeps the value below
                    // 10^12 and free of overflow. The length is cut to the bytes that remain in
                    // any case.
                    if (length < 100000000000LL)
                        length = length * 10 + (group[end] - '0');
                    ++end;
                }
                if (end > at + 4) {
                    // One blank after the number ends the control word and is not data; taking it
                    // for data would shift the bytes by one.
                    if (end < group.size() && group[end] == ' ')
                        ++end;
                    // The bytes are taken by count and not examined, since binary data may well
                    // contain braces and backslashes.
                    const qsizetype data = std::min<qsizetype>(length, group.size() - end);
                    // The blank keeps the hex digits apart from a control word before them. With
                    // \picw8\bin2 and the bytes 01 AB, the result reads \picw8 01ab; without it
                    // the width would become 801. pictureByte() ignores blanks, so it is harmless
                    // among hex digits.
                    result.append(' ');
                    for (const char c : group.sliced(end, data)) {
                        result.append(Hex[static_cast<unsigned char>(c) >> 4]);
                        result.append(Hex[static_cast<unsigned char>(c) & 0xF]);
                    }
                    at = end + data;
                    continue;
                }
            }
        }
        // A byte left out still ends the control word before it, as it did.
        const bool text = byte < 0x80 && (byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\t');
        result.append(text ? static_cast<char>(byte) : ' ');
        ++at;
    }
    return result;
}

// The destinations whose content passes through the pending buffers. One added here also needs its
// own case in flushText(), whose default hands the text to the sink.
bool collectsText(Destination destination)
{
    return destination == Destination::Text || destination == Destination::FieldInstruction ||
           destination == Destination::ListLevelText;
}

void Parser::run()
{
    // Everything before the first brace is not part of the document.
    while (!atEnd() && peek() != '{')
        ++m_position;
    // Room for ordinary nesting, so that opening groups seldom moves the vector.
    m_stack.reserve(64);
    while (!atEnd()) {
        const unsigned char byte = peek();
        switch (byte) {
        case '{':
            ++m_position;
            openGroup();
            break;
        case '}':
            ++m_position;
            closeGroup();
            // The outermost group has closed: the rest of the input is not part of the document,
            // and moving to the end stops the loop.
            if (m_stack.empty()) {
                m_position = m_input.size();
                continue;
            }
            break;
        case '\\':
            ++m_position;
            controlSequence();
            break;
        case '\r':
        case '\n':
            ++m_position;
            break;
        default:
            ++m_position;
            if (m_stack.empty())
                break;
            // A run of printable ASCII in text, the most of an entry, taken whole rather than
            // byte by byte, to the same end.
            if (byte >= 0x20 && byte < 0x7F && m_skipFallback <= 0 && collectsText(state().destination)) {
                // The first byte was already stepped over, so the run begins one back. Nothing
                // inside it can change the format or the destination, so the test above holds to
                // its end; tabs, high bytes and RTF syntax stop it and go through the switch.
                const qsizetype start = m_position - 1;
                while (!atEnd()) {
                    const unsigned char next = peek();
                    if (next < 0x20 || next >= 0x7F || next == '\\' || next == '{' || next == '}')
                        break;
                    ++m_position;
                }
                appendCodePageBytes(m_input.sliced(start, m_position - start));
                break;
            }
            literalByte(byte);
            break;
        }
    }
    // Matters for input that ends with groups still open: their text has not been flushed by a
    // closing brace.
    flushText();
    // An empty stack means the document closed properly, or had no brace at all, in which case the
    // saved format is the default one. Otherwise the innermost open group tells the last
    // paragraph's format.
    m_sink.documentEnd(m_stack.empty() ? m_lastParagraph : paragraphFormat(state().paragraph));
}

void Parser::openGroup()
{
    if (m_stack.empty()) {
        // The outermost group has no parent to copy and starts from the defaults of GroupState.
        m_stack.emplace_back();
        m_stack.back().start = m_position - 1;
        return;
    }
    // A fallback being skipped after \u ends at a group boundary.
    m_skipFallback = 0;
    if (static_cast<int>(m_stack.size()) >= MaxKeptDepth) {
        ++m_overflowDepth;
        return;
    }
    // Pending text is not flushed here: the new group starts in the same format, so the run may go
    // on into it. In a{\b b} it is \b that sends out "a", and the closing brace that sends out "b"
    // in bold.
    m_stack.push_back(m_stack.back());
    m_stack.back().start = m_position - 1;
    m_stack.back().end = GroupEnd::Nothing;
}

void Parser::closeGroup()
{
    m_skipFallback = 0;
    m_starPending = false;
    if (m_stack.empty())
        return;
    // Such a group never had a state of its own, so there is nothing to restore and no reason to
    // flush.
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    const Destination closing = state().destination;
    // Must come before the pop: flushText() reads the format and destination from the group being
    // closed.
    if (collectsText(closing))
        flushText();
    // An entry that lacks its final semicolon is stored here. After {\f1 Arial;} the semicolon has
    // already stored it and set the number to -1, so this call adds nothing.
    if (closing == Destination::FontTable)
        commitFont();
    if (m_stack.size() == 1) {
        flushText();
        m_lastParagraph = paragraphFormat(state().paragraph);
    }
    // The state is taken off before finishGroup(), so that state() there means the enclosing
    // group, the one that receives the picture or the list formatting.
    const GroupState closed = std::move(m_stack.back());
    m_stack.pop_back();
    finishGroup(closed);
}

void Parser::finishGroup(const GroupState &closed)
{
    switch (closed.end) {
    case GroupEnd::Nothing:
        break;
    case GroupEnd::FieldInstruction:
        // Parsed once the whole instruction is in: pieces from nested groups were appended to
        // m_fieldInstruction as those groups closed.
        m_fieldLink = RtfField::hyperlinkTarget(m_fieldInstruction);
        break;
    case GroupEnd::Picture:
        emitPicture(closed);
        break;
    case GroupEnd::ListLevel:
        if (m_levelKind == RtfListKind::Bullet)
            m_levelKind = kindOfBullet(m_levelText);
        // The position in the list is the level's number. Nine levels match the range 0 to 8 to
        // which \ilvl is clamped.
        if (m_listLevels.size() < 9)
            m_listLevels.append(m_levelKind);
        break;
    case GroupEnd::List:
        // Stored only now because the id may stand after the levels within the group. A repeated
        // id replaces the earlier list.
        if (m_listId != 0)
            m_listLevelsById.insert(m_listId, m_listLevels);
        break;
    case GroupEnd::ListOverride:
        if (m_overrideNumber > 0)
            m_listIdByNumber.insert(m_overrideNumber, m_overrideListId);
        break;
    case GroupEnd::ParagraphNumbering:
        if (!m_stack.empty() && m_numbering.kind != RtfListKind::None) {
            // This is the group the \pn group stood in, so the list applies to its paragraphs
            // until \pard or its end. The numbers made below are negative, Bullet (1) giving -2
            // and Decimal (4) giving -5, and cannot meet a \ls number, which is kept at 0 or more.
            RtfParagraphFormat &paragraph = state().paragraph;
            paragraph.listKind = m_numbering.kind;
            paragraph.listLevel = m_numbering.level;
            // Old-style lists have no number of their own: one list per kind.
            paragraph.list = -1 - static_cast<int>(m_numbering.kind);
        }
        break;
    }
}

void Parser::emitPicture(const GroupState &closed)
{
    RtfPicture picture;
    picture.kind = m_pictureKind;
    // The goal size wins over the natural one, and the percentage applies to either. A PNG 100
    // pixels wide without a goal is 1500 twips, and at 50 percent 750. With neither size the
    // result is 0, meaning no size is given.
    const auto shown = [this](int goal, int natural, int scale) {
        long long twips = goal;
        // Without a goal size, PNG and JPEG sizes are in pixels, other kinds in 0.01 mm.
        if (twips <= 0 && natural > 0)
            twips = m_pictureKind == RtfPicture::Kind::Other ? natural * 1440LL / 2540
                                                             : natural * 15LL;
        if (scale > 0)
            twips = twips * scale / 100;
        return std::clamp<long long>(twips, 0, 1000LL * MaxPictureLength);
    };
    const long long width = shown(m_pictureGoalWidth, m_pictureWidth, m_pictureScaleX);
    const long long height = shown(m_pictureGoalHeight, m_pictureHeight, m_pictureScaleY);
    // Larger than is shown: smaller in proportion.
    const long long largest = std::max(width, height);
    // Both sides are divided by the same number, at least MaxPictureLength (126720), so a picture
    // within the limit is unchanged. One of 253440 by 126720 twips becomes 126720 by 63360.
    const long long scale = std::max<long long>(largest, MaxPictureLength);
    picture.widthTwips = static_cast<int>(width * MaxPictureLength / scale);
    picture.heightTwips = static_cast<int>(height * MaxPictureLength / scale);
    if (picture.kind == RtfPicture::Kind::Other) {
        // Kept as it stands, to be written back unchanged, in the 7-bit form stored RTF has.
        picture.data = '{' + sevenBitGroup(m_input.sliced(closed.start, m_position - closed.start));
    } else {
        picture.data = std::move(m_pictureData);
    }
    m_pictureData.clear();
    // The state is now the enclosing group's. A picture that stands in anything but text is
    // dropped.
    if (!m_stack.empty() && state().destination == Destination::Text) {
        // First the tab owed after a table cell, then the text so far: both precede the picture
        // and must reach the sink before it.
        beginText();
        flushText();
        m_sink.picture(picture, currentFormat());
    }
}

bool Parser::consumeSkippedFallback()
{
    if (m_skipFallback <= 0)
        return false;
    --m_skipFallback;
    return true;
}

void Parser::controlSequence()
{
    if (atEnd())
        return;
    const unsigned char first = peek();
    const bool isLetter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!isLetter) {
        ++m_position;
        if (first == '\'') {
            // Up to two hex digits: \'e9 gives 14 * 16 + 9 = 233. A character that is no hex digit
            // ends the escape and stays in the input.
            int value = 0;
            int digits = 0;
            while (digits < 2 && !atEnd()) {
                const int digit = QChar::fromLatin1(static_cast<char>(peek())).digitValue();
                const char lower = static_cast<char>(peek() | 0x20);
                int nibble = -1;
                if (digit >= 0 && digit <= 9)
                    nibble = digit;
                else if (lower >= 'a' && lower <= 'f')
                    nibble = lower - 'a' + 10;
                if (nibble < 0)
                    break;
                value = value * 16 + nibble;
                ++digits;
                ++m_position;
            }
            // Asked only after the digits were consumed, so that a skipped \'e9 counts as one item
            // and does not leave "e9" behind as text.
            if (consumeSkippedFallback() || digits == 0)
                return;
            codePageByte(static_cast<unsigned char>(value));
            return;
        }
        if (consumeSkippedFallback())
            return;
        switch (first) {
        case '\\':
        case '{':
        case '}':
            literalByte(first);
            break;
        case '~':
            character(0x00A0);
            break;
        case '-':
            character(0x00AD);
            break;
        case '_':
            character(0x2011);
            break;
        case '*':
            m_starPending = true;
            break;
        case '\r':
        case '\n':
            // A backslash before a line break is another way to write \par. Of a CR LF pair the CR
            // is taken here and run() drops the LF, so there is one paragraph end, not two.
            if (m_stack.empty() || state().destination != Destination::Text)
                break;
            endParagraph();
            break;
        default:
            break;
        }
        return;
    }

    const qsizetype nameStart = m_position;
    // Points at the backslash; \pict uses it as the start of the group it keeps.
    m_wordStart = nameStart - 1;
    while (!atEnd()) {
        const unsigned char c = peek();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            break;
        ++m_position;
    }
    // The loop above has consumed the whole word. A name cut to 32 letters is longer than any in
    // the table, so it comes out as unknown.
    const qsizetype nameLength = std::min<qsizetype>(m_position - nameStart, MaxWordLength);
    const std::string_view name(m_input.data() + nameStart, static_cast<size_t>(nameLength));

    bool hasParameter = false;
    bool negative = false;
    long long value = 0;
    if (!atEnd() && peek() == '-') {
        negative = true;
        ++m_position;
    }
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        hasParameter = true;
        // Stops growing long before long long could overflow; clampedInt() then brings the value
        // into int range.
        if (value < 100000000000LL)
            value = value * 10 + (peek() - '0');
        ++m_position;
    }
    // A single blank ends the word and is swallowed; a second one is text, so \b followed by two
    // blanks and x gives " x".
    if (!atEnd() && peek() == ' ')
        ++m_position;
    const int parameter = clampedInt(negative ? -value : value);

    // The word was read to its end, parameter included, so it counts as one fallback item and is
    // not carried out.
    if (m_skipFallback > 0) {
        --m_skipFallback;
        // \bin data inside a skipped fallback is still data, never RTF.
        if (name == "bin" && hasParameter && parameter > 0)
            m_position += std::min<qsizetype>(parameter, m_input.size() - m_position);
        return;
    }
    controlWord(name, hasParameter, parameter);
}

void Parser::controlWord(std::string_view name, bool hasParameter, int parameter)
{
    // The mark is taken and cleared before anything can return, so it never reaches a later word.
    const bool starred = m_starPending;
    m_starPending = false;
    if (m_stack.empty())
        return;

    const auto found = wordTable().find(name);
    const WordInfo info = found == wordTable().end() ? WordInfo{Word::Unknown} : found->second;

    // \bin is data of a given length whatever the destination; it is never text.
    if (info.word == Word::Binary) {
        if (hasParameter && parameter > 0) {
            const qsizetype length = std::min<qsizetype>(parameter, m_input.size() - m_position);
            if (state().destination == Destination::Picture)
                m_pictureData.append(m_input.sliced(m_position, length));
            // Done in skipped groups too, which is why \bin is handled before the test for Skip: a
            // brace among the data would otherwise be counted as the end of a group.
            m_position += length;
        }
        return;
    }

    GroupState &current = state();
    // Nothing in a skipped group may alter formatting, fonts or fields. The skipping ends when
    // closeGroup() drops the state.
    if (current.destination == Destination::Skip)
        return;

    // A destination marked \* that we do not know is skipped whole.
    if (starred && info.word == Word::Unknown) {
        // What is pending was written under the old destination and must go there before it
        // changes.
        flushText();
        current.destination = Destination::Skip;
        return;
    }

    // For words that switch: \b and \b1 turn bold on, \b0 turns it off.
    const bool on = !hasParameter || parameter != 0;

    // The destination has the first say because words change meaning with it: in the font table \f
    // begins an entry, in text it chooses a font.
    if (tableWord(info, hasParameter, parameter))
        return;

    switch (info.word) {
    case Word::Unknown:
    case Word::Transparent:
        break;
    case Word::Ansi:
        m_documentCodePage = 1252;
        break;
    case Word::Mac:
        m_documentCodePage = 10000;
        break;
    case Word::Pc:
        m_documentCodePage = 437;
        break;
    case Word::Pca:
        m_documentCodePage = 850;
        break;
    case Word::AnsiCodePage:
        if (parameter > 0)
            m_documentCodePage = parameter;
        break;
    case Word::DefaultFont:
        m_defaultFont = parameter;
        // Gives 0 while the font table is unread; commitFont() sets the code page when this font
        // is stored.
        m_defaultFontCodePage = codePageOfFont(parameter);
        break;
    case Word::FontTable:
        // Fonts already known are kept, and an entry with the same number replaces the older one.
        // The colour table, in contrast, is cleared when it begins, because its entries are
        // numbered by position.
        flushText();
        current.destination = Destination::FontTable;
        m_fontEntryNumber = -1;
        m_fontEntryCodePage = 0;
        m_fontEntryBytes.clear();
        m_fontEntryName.clear();
        break;
    case Word::ColorTable:
        flushText();
        current.destination = Destination::ColorTable;
        m_colours.clear();
        m_red = m_green = m_blue = 0;
        m_colourHasComponents = false;
        break;
    case Word::SkippedDestination:
        flushText();
        current.destination = Destination::Skip;
        break;
    case Word::Font:
        // As with the other character properties below, pending text is sent first, since
        // flushText() gives a run the format in force at that moment.
        flushText();
        current.font = parameter;
        current.codePage = codePageOfFont(parameter);
        break;
    case Word::Bold:
        flushText();
        current.bold = on;
        break;
    case Word::Italic:
        flushText();
        current.italic = on;
        break;
    case Word::Underline:
        flushText();
        current.underline = on;
        current.underlineNone = !on;
        break;
    case Word::UnderlineNone:
        flushText();
        current.underline = false;
        current.underlineNone = true;
        break;
    case Word::Strike:
        flushText();
        current.strike = on;
        break;
    case Word::FontSize:
        flushText();
        // In half-points, so \fs48 is 24 points and a bare \fs means 12 points. A size of 0 leaves
        // the reader's default in force.
        current.halfPoints = hasParameter ? std::clamp(parameter, 0, 3276) : 24;
        break;
    case Word::Foreground:
        flushText();
        current.foreground = parameter;
        break;
    case Word::Background:
        flushText();
        current.background = parameter;
        break;
    case Word::Plain:
        flushText();
        current.bold = current.italic = current.underline = current.strike = false;
        current.underlineNone = false;
        current.font = -1;
        current.codePage = 0;
        current.halfPoints = 0;
        current.foreground = current.background = -1;
        break;
    case Word::Pard:
        // Also takes the paragraph out of its list. No flush is needed, since paragraph formatting
        // goes to the sink only with the paragraph's end.
        current.paragraph = RtfParagraphFormat();
        break;
    case Word::AlignLeft:
        current.paragraph.alignment = RtfParagraphFormat::Alignment::Left;
        break;
    case Word::AlignCentre:
        current.paragraph.alignment = RtfParagraphFormat::Alignment::Centre;
        break;
    case Word::AlignRight:
        current.paragraph.alignment = RtfParagraphFormat::Alignment::Right;
        break;
    case Word::AlignJustify:
        current.paragraph.alignment = RtfParagraphFormat::Alignment::Justify;
        break;
    case Word::LeftIndent:
        current.paragraph.leftIndent = std::clamp(parameter, -MaxLength, MaxLength);
        break;
    case Word::RightIndent:
        current.paragraph.rightIndent = std::clamp(parameter, -MaxLength, MaxLength);
        break;
    case Word::FirstIndent:
        // May be negative, for a hanging first line: \li720\fi-360 starts the first line at 360
        // twips and the others at 720.
        current.paragraph.firstLineIndent = std::clamp(parameter, -MaxLength, MaxLength);
        break;
    case Word::SpaceBefore:
        current.paragraph.spaceBefore = std::clamp(parameter, -MaxLength, MaxLength);
        break;
    case Word::SpaceAfter:
        current.paragraph.spaceAfter = std::clamp(parameter, -MaxLength, MaxLength);
        break;
    case Word::Par:
        endParagraph();
        break;
    case Word::Line:
        character(0x2028);
        break;
    case Word::Tab:
        character(u'\t');
        break;
    case Word::Cell:
        // Cells are separated by tabs; the row's last cell ends with the row, not a tab.
        beginText();
        // The tab is owed, not written: beginText() adds it when more follows. a\cell b\cell\row
        // gives "a", tab, "b", and \row cancels the second tab. For an empty cell the call above
        // has already written the tab of the cell before.
        m_cellEnded = current.destination == Destination::Text;
        break;
    case Word::UnicodeSkip:
        current.unicodeSkip = std::clamp(parameter, 0, 16);
        break;
    case Word::Unicode:
        // \u takes a signed 16-bit value; negative values stand for the upper half.
        if (hasParameter && parameter >= -32768 && parameter <= 65535 && parameter != 0)
            character(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
        m_skipFallback = current.unicodeSkip;
        break;
    case Word::Character:
        character(info.character);
        break;
    case Word::Field:
        // A new field must not show the target of the one before it, should its own instruction be
        // absent or no hyperlink.
        m_fieldInstruction.clear();
        m_fieldLink.clear();
        break;
    case Word::FieldInstruction:
        flushText();
        current.destination = Destination::FieldInstruction;
        current.end = GroupEnd::FieldInstruction;
        m_fieldInstruction.clear();
        break;
    case Word::FieldResult:
        flushText();
        // Relies on the instruction group having closed already, which is when the target is
        // worked out.
        current.link = m_fieldLink;
        break;
    case Word::Picture:
        flushText();
        // In groups nested deeper than are kept, the picture's own group cannot be told apart:
        // it is skipped, not kept.
        if (m_overflowDepth > 0) {
            current.destination = Destination::Skip;
            break;
        }
        current.destination = Destination::Picture;
        current.end = GroupEnd::Picture;
        // The picture's group is kept from its \pict on: what stands before it was text.
        current.start = m_wordStart;
        // Settings of the previous picture are cleared, as the words that follow set only what
        // they mention. Without a PNG or JPEG word the picture is of the other kind and its group
        // is kept whole.
        m_pictureKind = RtfPicture::Kind::Other;
        m_pictureData.clear();
        m_pictureNibble = -1;
        m_pictureWidth = m_pictureHeight = m_pictureGoalWidth = m_pictureGoalHeight = 0;
        m_pictureScaleX = m_pictureScaleY = 100;
        break;
    case Word::ListTable:
        flushText();
        current.destination = Destination::ListTable;
        break;
    case Word::ListOverrideTable:
        flushText();
        current.destination = Destination::ListOverrideTable;
        break;
    case Word::ListOverrideNumber:
        // Only the number is noted; its kind is looked up when the paragraph ends.
        current.paragraph.list = std::max(parameter, 0);
        break;
    case Word::ListLevelNumber:
        current.paragraph.listLevel = std::clamp(parameter, 0, 8);
        break;
    case Word::Numbering:
        flushText();
        current.destination = Destination::ParagraphNumbering;
        current.end = GroupEnd::ParagraphNumbering;
        m_numbering = Numbering();
        break;
    // Words with a meaning only in tables, pictures and lists, where tableWord() has taken them;
    // met in text they do nothing. Naming them, rather than using a default, lets the compiler
    // point out a new word that has no case here.
    case Word::FontCharset:
    case Word::FontCodePage:
    case Word::Red:
    case Word::Green:
    case Word::Blue:
    case Word::Binary:
    case Word::PngBlip:
    case Word::JpegBlip:
    case Word::OtherBlip:
    case Word::PictureWidth:
    case Word::PictureHeight:
    case Word::PictureGoalWidth:
    case Word::PictureGoalHeight:
    case Word::PictureScaleX:
    case Word::PictureScaleY:
    case Word::List:
    case Word::ListLevel:
    case Word::LevelNumberFormat:
    case Word::LevelText:
    case Word::ListId:
    case Word::ListOverride:
    case Word::NumberingBullet:
    case Word::NumberingBody:
    case Word::NumberingLevel:
    case Word::NumberingKind:
        break;
    }
}

// Words of the destinations that are not text: tables, pictures, lists. Returns whether the
// word was taken.
bool Parser::tableWord(const WordInfo &info, bool hasParameter, int parameter)
{
    GroupState &current = state();
    switch (current.destination) {
    case Destination::Text:
    case Destination::Skip:
    case Destination::FieldInstruction:
        return false;
    case Destination::FontTable:
        switch (info.word) {
        case Word::Font:
            // Stores an entry that had no semicolon and clears the working fields, so a \fcharset
            // counts for an entry only when it follows the entry's \f.
            commitFont();
            m_fontEntryNumber = parameter;
            break;
        case Word::FontCharset:
            m_fontEntryCodePage = codePageOfCharset(parameter);
            break;
        case Word::FontCodePage:
            m_fontEntryCodePage = parameter;
            break;
        case Word::SkippedDestination:
            current.destination = Destination::Skip;
            break;
        case Word::UnicodeSkip:
            current.unicodeSkip = std::clamp(parameter, 0, 16);
            break;
        case Word::Unicode:
            if (hasParameter && parameter >= -32768 && parameter <= 65535 && parameter != 0 &&
                m_fontEntryName.size() < MaxCollectedText) {
                m_fontEntryName += decode(m_fontEntryBytes, m_fontEntryCodePage);
                m_fontEntryBytes.clear();
                m_fontEntryName += QChar(static_cast<char16_t>(parameter < 0 ? parameter + 65536
                                                                             : parameter));
            }
            m_skipFallback = current.unicodeSkip;
            break;
        default:
            break;
        }
        return true;
    case Destination::ColorTable:
        switch (info.word) {
        case Word::Red:
            // Clamped so that the components always make a valid QColor; an invalid one is
            // reserved for the automatic colour.
            m_red = std::clamp(parameter, 0, 255);
            m_colourHasComponents = true;
            break;
        case Word::Green:
            m_green = std::clamp(parameter, 0, 255);
            m_colourHasComponents = true;
            break;
        case Word::Blue:
            m_blue = std::clamp(parameter, 0, 255);
            m_colourHasComponents = true;
            break;
        default:
            break;
        }
        return true;

    case Destination::Picture:
        return pictureWord(info, parameter);
    case Destination::ListTable:
    case Destination::ListLevelText:
    case Destination::ListOverrideTable:
        return listWord(info, parameter);
    case Destination::ParagraphNumbering:
        numberingWord(info, parameter);
        return true;
    }
    return false;
}

bool Parser::pictureWord(const WordInfo &info, int parameter)
{
    // Sizes are brought within what is shown in proportion, once all are known.
    const int length = std::clamp(parameter, 0, 100 * MaxPictureLength);
    switch (info.word) {
    case Word::PngBlip:
        m_pictureKind = RtfPicture::Kind::Png;
        break;
    case Word::JpegBlip:
        m_pictureKind = RtfPicture::Kind::Jpeg;
        break;
    case Word::OtherBlip:
        m_pictureKind = RtfPicture::Kind::Other;
        break;
    case Word::PictureWidth:
        m_pictureWidth = length;
        break;
    case Word::PictureHeight:
        m_pictureHeight = length;
        break;
    case Word::PictureGoalWidth:
        m_pictureGoalWidth = length;
        break;
    case Word::PictureGoalHeight:
        m_pictureGoalHeight = length;
        break;
    case Word::PictureScaleX:
        m_pictureScaleX = std::clamp(parameter, 1, 10000);
        break;
    case Word::PictureScaleY:
        m_pictureScaleY = std::clamp(parameter, 1, 10000);
        break;
    case Word::SkippedDestination:
        // Data in this nested group is not the picture's; it would otherwise be read as hex
        // digits.
        state().destination = Destination::Skip;
        break;
    default:
        break;
    }
    return true;
}

bool Parser::listWord(const WordInfo &info, int parameter)
{
    GroupState &current = state();
    if (current.destination == Destination::ListLevelText) {
        // The level's text is read like text: its characters tell the bullet.
        switch (info.word) {
        // False hands the word on to controlWord(), which adds the character to the pending text.
        // Other words are swallowed here, so formatting inside a level's text has no effect.
        case Word::Unicode:
        case Word::UnicodeSkip:
        case Word::Character:
            return false;
        default:
            return true;
        }
    }
    switch (info.word) {
    case Word::List:
        current.end = GroupEnd::List;
        // The working fields serve one list at a time and start afresh with each \list, so levels
        // of the previous one do not carry over.
        m_listLevels.clear();
        m_listId = 0;
        break;
    case Word::ListLevel:
        current.end = GroupEnd::ListLevel;
        m_levelKind = RtfListKind::Decimal;
        m_levelText.clear();
        break;
    case Word::LevelNumberFormat:
        m_levelKind = kindOfLevelFormat(parameter);
        break;
    case Word::LevelText:
        flushText();
        current.destination = Destination::ListLevelText;
        m_levelText.clear();
        break;
    case Word::ListId:
        // The same word in two tables: in the override table it names the list referred to, in the
        // list table the list being defined.
        if (current.destination == Destination::ListOverrideTable)
            m_overrideListId = parameter;
        else
            m_listId = parameter;
        break;
    case Word::ListOverride:
        current.end = GroupEnd::ListOverride;
        m_overrideListId = 0;
        m_overrideNumber = 0;
        break;
    case Word::ListOverrideNumber:
        m_overrideNumber = parameter;
        break;
    case Word::SkippedDestination:
        current.destination = Destination::Skip;
        break;
    default:
        break;
    }
    return true;
}

void Parser::numberingWord(const WordInfo &info, int parameter)
{
    // Taken before the switch changes the kind: whether a level word has already made this a
    // numbered list.
    const bool numbered =
        m_numbering.kind != RtfListKind::None && m_numbering.kind != RtfListKind::Bullet;
    switch (info.word) {
    case Word::NumberingBullet:
        m_numbering.kind = RtfListKind::Bullet;
        m_numbering.level = 0;
        break;
    case Word::NumberingBody:
        m_numbering.kind = m_numbering.bodyKind;
        m_numbering.level = 0;
        break;
    case Word::NumberingLevel:
        m_numbering.kind = m_numbering.bodyKind;
        // \pnlvl counts from 1, the paragraph's level from 0: \pnlvl1 gives 0 and \pnlvl3 gives 2.
        m_numbering.level = std::clamp(parameter - 1, 0, 8);
        break;
    case Word::NumberingKind:
        m_numbering.bodyKind = static_cast<RtfListKind>(info.character);
        // Makes both orders work: \pnlvlbody\pnlcrm is first decimal and corrected here,
        // \pnlcrm\pnlvlbody takes the style from bodyKind. A bullet stays a bullet, whatever style
        // is named.
        if (numbered)
            m_numbering.kind = m_numbering.bodyKind;
        break;
    case Word::SkippedDestination:
        state().destination = Destination::Skip;
        break;
    default:
        break;
    }
}

void Parser::pictureByte(unsigned char byte)
{
    int nibble = -1;
    if (byte >= '0' && byte <= '9')
        nibble = byte - '0';
    else if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'f')
        nibble = (byte | 0x20) - 'a' + 10;
    // Blanks and other characters between the digits are passed over without disturbing a
    // half-read byte.
    if (nibble < 0)
        return;
    if (m_pictureNibble < 0) {
        m_pictureNibble = nibble;
        return;
    }
    // Two digits make a byte, the high half first: "4A" gives 4 * 16 + 10 = 74.
    m_pictureData.append(static_cast<char>(m_pictureNibble * 16 + nibble));
    m_pictureNibble = -1;
}

void Parser::literalByte(unsigned char byte)
{
    if (consumeSkippedFallback())
        return;
    GroupState &current = state();
    switch (current.destination) {
    case Destination::Skip:
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::ParagraphNumbering:
        return;
    case Destination::FontTable:
        // The semicolon ends an entry. Past the limit bytes are dropped, but the semicolon is
        // still seen, so the next entry is read normally.
        if (byte == ';')
            commitFont();
        else if (m_fontEntryBytes.size() < MaxCollectedText)
            m_fontEntryBytes.append(static_cast<char>(byte));
        return;
    case Destination::ColorTable:
        // Other characters in the table carry nothing; the components come as control words.
        if (byte == ';')
            commitColour();
        return;
    case Destination::Picture:
        pictureByte(byte);
        return;
    case Destination::Text:
    case Destination::FieldInstruction:
    case Destination::ListLevelText:
        break;
    }
    if (byte < 0x80) {
        if (byte == '\t')
            character(u'\t');
        else if (byte >= 0x20)
            codePageByte(byte);
        return;
    }
    // A high byte written literally: text pasted as UTF-8 keeps its characters; anything else
    // is a byte of the code page.
    const qsizetype start = m_position - 1;
    // C3 A9 is read as one é here, where code page 1252 would show two characters. The byte itself
    // has already been stepped over, so the sequence starts one back, and the position is then
    // moved past its remaining bytes.
    const int length = utf8SequenceLength(
        reinterpret_cast<const unsigned char *>(m_input.data()) + start, m_input.size() - start);
    if (length > 0) {
        beginText();
        decodePendingBytes();
        m_pendingText.append(QString::fromUtf8(m_input.data() + start, length));
        m_position = start + length;
        return;
    }
    codePageByte(byte);
}

void Parser::codePageByte(unsigned char byte)
{
    if (m_stack.empty())
        return;
    GroupState &current = state();
    // Escaped bytes go into the name unexamined: \'3b adds a semicolon to it, while a plain
    // semicolon ends the entry in literalByte().
    if (current.destination == Destination::FontTable) {
        if (m_fontEntryBytes.size() < MaxCollectedText)
            m_fontEntryBytes.append(static_cast<char>(byte));
        return;
    }
    if (!collectsText(current.destination))
        return;
    if (byte == '\t') {
        character(u'\t');
        return;
    }
    // Control codes are not text.
    if (byte < 0x20 || byte == 0x7F)
        return;
    const char one = static_cast<char>(byte);
    appendCodePageBytes(QByteArrayView(&one, 1));
}

void Parser::appendCodePageBytes(QByteArrayView bytes)
{
    // The tab owed after a cell has to precede these bytes.
    beginText();
    const int codePage = currentCodePage();
    // One buffer holds one code page. A word such as \ansicpg changes it without flushing, and
    // bytes read before it must be decoded as they were meant.
    if (!m_pendingBytes.isEmpty() && m_pendingBytesCodePage != codePage)
        decodePendingBytes();
    m_pendingBytesCodePage = codePage;
    // Bytes are collected rather than decoded singly because a character may take two: in code
    // page 932 \'82\'a0 is the one character U+3042, though it comes as two escapes.
    m_pendingBytes.append(bytes);
}

void Parser::character(char16_t value)
{
    if (m_stack.empty() || !collectsText(state().destination))
        return;
    beginText();
    decodePendingBytes();
    m_pendingText.append(QChar(value));
}

int Parser::currentCodePage() const
{
    // A font chosen in the group decides, then the default font; 0 from either means it names no
    // code page, and the document's is used.
    const int codePage = m_stack.back().font >= 0 ? m_stack.back().codePage : m_defaultFontCodePage;
    return codePage != 0 ? codePage : m_documentCodePage;
}

int Parser::codePageOfFont(int font) const
{
    const auto found = m_fonts.constFind(font);
    return found == m_fonts.constEnd() ? 0 : found->codePage;
}

QString Parser::decode(const QByteArray &bytes, int codePage)
{
    if (codePage == 0)
        codePage = m_documentCodePage;
    bool ascii = true;
    // Plain ASCII, the usual case, needs no decoder.
    for (const char byte : bytes)
        ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
    if (ascii)
        return QLatin1String(bytes);
    if (codePage == 1252)
        return Windows1252::decode(bytes);
    auto decoder = m_decoders.find(codePage);
    if (decoder == m_decoders.end())
        decoder = m_decoders.try_emplace(codePage, codecName(codePage).constData()).first;
    // No converter for this code page: the text is read as Windows-1252 rather than lost.
    if (!decoder->second.isValid())
        return Windows1252::decode(bytes);
    // The decoder is shared by separate pieces of text, so half a character left at the end of one
    // must not join the next.
    decoder->second.resetState();
    return decoder->second.decode(bytes);
}

void Parser::beginText()
{
    if (!m_cellEnded || m_stack.empty() || state().destination != Destination::Text)
        return;
    // Cleared before the tab is written, so that one cell gives one tab however many characters
    // follow.
    m_cellEnded = false;
    decodePendingBytes();
    m_pendingText.append(QLatin1Char('\t'));
}

void Parser::decodePendingBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    m_pendingText.append(decode(m_pendingBytes, m_pendingBytesCodePage));
    m_pendingBytes.clear();
}

RtfCharFormat Parser::currentFormat() const
{
    const GroupState &current = m_stack.back();
    RtfCharFormat format;
    format.bold = current.bold;
    format.italic = current.italic;
    format.underline = current.underline;
    format.underlineNone = current.underlineNone;
    format.strike = current.strike;
    if (current.font >= 0) {
        const auto found = m_fonts.constFind(current.font);
        // A font missing from the table leaves the family empty, and so the reader's default.
        if (found != m_fonts.constEnd())
            format.fontFamily = found->name;
    }
    format.halfPoints = current.halfPoints;
    format.link = current.link;
    // Colour 0 of the table is "auto": the reader's default colour.
    if (current.foreground > 0 && current.foreground < m_colours.size())
        format.foreground = m_colours[current.foreground];
    if (current.background > 0 && current.background < m_colours.size())
        format.background = m_colours[current.background];
    return format;
}

void Parser::flushText()
{
    decodePendingBytes();
    removeNonText(m_pendingText);
    if (m_pendingText.isEmpty() || m_stack.empty())
        return;
    // The destination in force decides where the text goes, which is why callers flush before they
    // change it.
    switch (state().destination) {
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < MaxCollectedText)
            m_fieldInstruction += m_pendingText;
        break;
    case Destination::ListLevelText:
        if (m_levelText.size() < MaxCollectedText)
            m_levelText += m_pendingText;
        break;
    default:
        m_sink.text(m_pendingText, currentFormat());
        break;
    }
    m_pendingText.clear();
}

void Parser::endParagraph()
{
    flushText();
    if (state().destination != Destination::Text)
        return;
    // The row has ended, so its last cell gets no tab.
    m_cellEnded = false;
    m_sink.paragraphEnd(paragraphFormat(state().paragraph));
}

RtfParagraphFormat Parser::paragraphFormat(const RtfParagraphFormat &paragraph) const
{
    RtfParagraphFormat result = paragraph;
    // 0 is no list, and the negative numbers of old-style lists already carry their kind.
    if (result.list <= 0)
        return result;
    // An item of a list from the list table: its kind is its level's. A list the table does
    // not describe is shown with bullets.
    result.listKind = RtfListKind::Bullet;
    // With \ls1 mapped to id 500 and that list's levels decimal and lower-case letters, \ilvl1
    // gives letters, while \ilvl2 has no level and stays a bullet. A number without an override is
    // tried as an id itself.
    const auto id = m_listIdByNumber.constFind(result.list);
    const auto levels = m_listLevelsById.constFind(id == m_listIdByNumber.constEnd() ? result.list : *id);
    if (levels != m_listLevelsById.constEnd() && result.listLevel < levels->size())
        result.listKind = levels->at(result.listLevel);
    return result;
}

void Parser::commitFont()
{
    if (m_fontEntryNumber >= 0) {
        QString name = m_fontEntryName + decode(m_fontEntryBytes, m_fontEntryCodePage);
        // Control codes are no part of a name.
        name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        // Trimmed again after the cut, which may have left a blank at the end.
        name = name.trimmed().left(MaxFontName).trimmed();
        FontEntry &entry = m_fonts[m_fontEntryNumber];
        entry.name = name;
        entry.codePage = m_fontEntryCodePage;
        // Completes a \deff that was read before this entry.
        if (m_fontEntryNumber == m_defaultFont)
            m_defaultFontCodePage = m_fontEntryCodePage;
    }
    m_fontEntryNumber = -1;
    m_fontEntryCodePage = 0;
    m_fontEntryBytes.clear();
    m_fontEntryName.clear();
}

void Parser::commitColour()
{
    // Entries are numbered by position, so an empty one is stored as an invalid colour and not
    // left out: in ;\red255; the red has index 1. Past the limit entries are dropped, and indexes
    // beyond the table leave the default colour.
    if (m_colours.size() < 4096)
        m_colours.append(m_colourHasComponents ? QColor(m_red, m_green, m_blue) : QColor());
    m_red = m_green = m_blue = 0;
    m_colourHasComponents = false;
}

} // namespace

// Tabs and line feeds stay, as does U+2028, the line break handed to sinks. U+FFFC goes because
// Qt's text documents use it to stand for an embedded object such as an image.
void removeNonText(QString &text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F ||
               u == QChar::ObjectReplacementCharacter;
    });
}

// Looks only at the start, after blanks and line breaks, and does not check that the rest is well
// formed. Empty or blank data gives false.
bool isRtf(QByteArrayView data)
{
    qsizetype start = 0;
    while (start < data.size() && (data[start] == ' ' || data[start] == '\t' ||
                                   data[start] == '\r' || data[start] == '\n'))
        ++start;
    return data.sliced(start).startsWith(QByteArrayView("{\\rtf"));
}

// Calls the sink directly while reading and returns after its documentEnd(), which is called even
// when the input holds no group. The bytes and the sink are needed only during the call.
void parse(QByteArrayView rtf, RtfSink &sink)
{
    Parser(rtf, sink).run();
}

} // namespace RtfReader
