#include "platform/rtf/rtfreader.h"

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

enum class Destination { Text, FontTable, ColorTable, Skip };

struct GroupState
{
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;
    int halfPoints = 0;
    int foreground = -1;
    int background = -1;
    int unicodeSkip = 1;
    /** The code page of the group's font; 0 for the document's. */
    int codePage = 0;
    RtfParagraphFormat paragraph;
};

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
};

struct WordInfo
{
    Word word;
    char16_t character = 0;
};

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
        {"pict", {Word::SkippedDestination}},
        {"fldinst", {Word::SkippedDestination}},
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
        {"listtable", {Word::SkippedDestination}},
        {"listoverridetable", {Word::SkippedDestination}},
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
    const unsigned char lead = data[0];
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || available < length)
        return 0;
    for (int index = 1; index < length; ++index)
        if ((data[index] & 0xC0) != 0x80)
            return 0;
    return length;
}

class Parser
{
public:
    Parser(QByteArrayView input, RtfSink &sink) : m_input(input), m_sink(sink) {}

    void run();

private:
    GroupState &state() { return m_stack.back(); }
    bool atEnd() const { return m_position >= m_input.size(); }
    unsigned char peek() const { return static_cast<unsigned char>(m_input[m_position]); }

    void openGroup();
    void closeGroup();
    void controlSequence();
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    void literalByte(unsigned char byte);
    void codePageByte(unsigned char byte);
    void character(char16_t character);
    void textCharacter(char16_t character);
    bool consumeSkippedFallback();

    void decodePendingBytes();
    void flushText();
    void endParagraph();
    RtfCharFormat currentFormat() const;
    int currentCodePage() const;
    int codePageOfFont(int font) const;
    void commitFont();
    void commitColour();

    QByteArrayView m_input;
    qsizetype m_position = 0;
    RtfSink &m_sink;

    std::vector<GroupState> m_stack;
    int m_overflowDepth = 0;
    bool m_starPending = false;
    int m_skipFallback = 0;

    int m_documentCodePage = DefaultCodePage;
    int m_defaultFont = -1;
    int m_defaultFontCodePage = 0;
    QHash<int, FontEntry> m_fonts;
    int m_fontEntryNumber = -1;
    int m_fontEntryCodePage = 0;
    QByteArray m_fontEntryName;
    QList<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourHasComponents = false;

    QByteArray m_pendingBytes;
    int m_pendingBytesCodePage = DefaultCodePage;
    QString m_pendingText;
    std::unordered_map<int, QStringDecoder> m_decoders;
    RtfParagraphFormat m_lastParagraph;
};

void Parser::run()
{
    // Everything before the first brace is not part of the document.
    while (!atEnd() && peek() != '{')
        ++m_position;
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
            if (!m_stack.empty())
                literalByte(byte);
            break;
        }
    }
    flushText();
    m_sink.documentEnd(m_stack.empty() ? m_lastParagraph : state().paragraph);
}

void Parser::openGroup()
{
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    // A fallback being skipped after \u ends at a group boundary.
    m_skipFallback = 0;
    if (static_cast<int>(m_stack.size()) >= MaxKeptDepth) {
        ++m_overflowDepth;
        return;
    }
    m_stack.push_back(m_stack.back());
}

void Parser::closeGroup()
{
    m_skipFallback = 0;
    m_starPending = false;
    if (m_stack.empty())
        return;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    const Destination closing = state().destination;
    if (closing == Destination::Text)
        flushText();
    if (closing == Destination::FontTable)
        commitFont();
    if (m_stack.size() == 1) {
        flushText();
        m_lastParagraph = state().paragraph;
    }
    m_stack.pop_back();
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
    while (!atEnd()) {
        const unsigned char c = peek();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            break;
        ++m_position;
    }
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
        if (value < 100000000000LL)
            value = value * 10 + (peek() - '0');
        ++m_position;
    }
    if (!atEnd() && peek() == ' ')
        ++m_position;
    const int parameter = clampedInt(negative ? -value : value);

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
    const bool starred = m_starPending;
    m_starPending = false;
    if (m_stack.empty())
        return;

    const auto found = wordTable().find(name);
    const WordInfo info = found == wordTable().end() ? WordInfo{Word::Unknown} : found->second;

    // \bin is data of a given length whatever the destination; it is never text.
    if (info.word == Word::Binary) {
        if (hasParameter && parameter > 0)
            m_position += std::min<qsizetype>(parameter, m_input.size() - m_position);
        return;
    }

    GroupState &current = state();
    if (current.destination == Destination::Skip)
        return;

    // A destination marked \* that we do not know is skipped whole.
    if (starred && info.word == Word::Unknown) {
        flushText();
        current.destination = Destination::Skip;
        return;
    }

    const bool on = !hasParameter || parameter != 0;

    if (current.destination == Destination::FontTable) {
        switch (info.word) {
        case Word::Font:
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
        default:
            break;
        }
        return;
    }
    if (current.destination == Destination::ColorTable) {
        switch (info.word) {
        case Word::Red:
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
        return;
    }

    switch (info.word) {
    case Word::Unknown:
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
        m_defaultFontCodePage = codePageOfFont(parameter);
        break;
    case Word::FontTable:
        flushText();
        current.destination = Destination::FontTable;
        m_fontEntryNumber = -1;
        m_fontEntryCodePage = 0;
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
        break;
    case Word::UnderlineNone:
        flushText();
        current.underline = false;
        break;
    case Word::Strike:
        flushText();
        current.strike = on;
        break;
    case Word::FontSize:
        flushText();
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
        current.font = -1;
        current.codePage = 0;
        current.halfPoints = 0;
        current.foreground = current.background = -1;
        break;
    case Word::Pard:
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
    case Word::Cell:
        character(u'\t');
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
    case Word::FontCharset:
    case Word::FontCodePage:
    case Word::Red:
    case Word::Green:
    case Word::Blue:
    case Word::Binary:
        break;
    }
}

void Parser::literalByte(unsigned char byte)
{
    if (consumeSkippedFallback())
        return;
    GroupState &current = state();
    switch (current.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        if (byte == ';')
            commitFont();
        else if (m_fontEntryName.size() < 256)
            m_fontEntryName.append(static_cast<char>(byte));
        return;
    case Destination::ColorTable:
        if (byte == ';')
            commitColour();
        return;
    case Destination::Text:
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
    const int length = utf8SequenceLength(
        reinterpret_cast<const unsigned char *>(m_input.data()) + start, m_input.size() - start);
    if (length > 0) {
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
    if (current.destination == Destination::FontTable) {
        if (m_fontEntryName.size() < 256)
            m_fontEntryName.append(static_cast<char>(byte));
        return;
    }
    if (current.destination != Destination::Text)
        return;
    if (byte == '\t') {
        character(u'\t');
        return;
    }
    // Control codes are not text.
    if (byte < 0x20 || byte == 0x7F)
        return;
    const int codePage = currentCodePage();
    if (!m_pendingBytes.isEmpty() && m_pendingBytesCodePage != codePage)
        decodePendingBytes();
    m_pendingBytesCodePage = codePage;
    m_pendingBytes.append(static_cast<char>(byte));
}

void Parser::character(char16_t value)
{
    if (m_stack.empty() || state().destination != Destination::Text)
        return;
    decodePendingBytes();
    m_pendingText.append(QChar(value));
}

int Parser::currentCodePage() const
{
    const int codePage = m_stack.back().font >= 0 ? m_stack.back().codePage : m_defaultFontCodePage;
    return codePage != 0 ? codePage : m_documentCodePage;
}

int Parser::codePageOfFont(int font) const
{
    const auto found = m_fonts.constFind(font);
    return found == m_fonts.constEnd() ? 0 : found->codePage;
}

void Parser::decodePendingBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const int codePage = m_pendingBytesCodePage;
    bool ascii = true;
    for (const char byte : std::as_const(m_pendingBytes))
        ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
    if (ascii) {
        m_pendingText.append(QLatin1String(m_pendingBytes));
    } else if (codePage == 1252) {
        m_pendingText.append(Windows1252::decode(m_pendingBytes));
    } else {
        auto decoder = m_decoders.find(codePage);
        if (decoder == m_decoders.end())
            decoder = m_decoders.try_emplace(codePage, codecName(codePage).constData()).first;
        if (decoder->second.isValid()) {
            decoder->second.resetState();
            m_pendingText.append(decoder->second.decode(m_pendingBytes));
        } else {
            m_pendingText.append(Windows1252::decode(m_pendingBytes));
        }
    }
    m_pendingBytes.clear();
}

RtfCharFormat Parser::currentFormat() const
{
    const GroupState &current = m_stack.back();
    RtfCharFormat format;
    format.bold = current.bold;
    format.italic = current.italic;
    format.underline = current.underline;
    format.strike = current.strike;
    if (current.font >= 0) {
        const auto found = m_fonts.constFind(current.font);
        if (found != m_fonts.constEnd())
            format.fontFamily = found->name;
    }
    format.halfPoints = current.halfPoints;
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
    m_sink.text(m_pendingText, currentFormat());
    m_pendingText.clear();
}

void Parser::endParagraph()
{
    flushText();
    m_sink.paragraphEnd(state().paragraph);
}

void Parser::commitFont()
{
    if (m_fontEntryNumber >= 0) {
        const QString name = Windows1252::decode(m_fontEntryName).trimmed();
        FontEntry &entry = m_fonts[m_fontEntryNumber];
        entry.name = name;
        entry.codePage = m_fontEntryCodePage;
        if (m_fontEntryNumber == m_defaultFont)
            m_defaultFontCodePage = m_fontEntryCodePage;
    }
    m_fontEntryNumber = -1;
    m_fontEntryCodePage = 0;
    m_fontEntryName.clear();
}

void Parser::commitColour()
{
    if (m_colours.size() < 4096)
        m_colours.append(m_colourHasComponents ? QColor(m_red, m_green, m_blue) : QColor());
    m_red = m_green = m_blue = 0;
    m_colourHasComponents = false;
}

} // namespace

void removeNonText(QString &text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F ||
               u == QChar::ObjectReplacementCharacter;
    });
}

bool isRtf(QByteArrayView data)
{
    qsizetype start = 0;
    while (start < data.size() && (data[start] == ' ' || data[start] == '\t' ||
                                   data[start] == '\r' || data[start] == '\n'))
        ++start;
    return data.sliced(start).startsWith(QByteArrayView("{\\rtf"));
}

void parse(QByteArrayView rtf, RtfSink &sink)
{
    Parser(rtf, sink).run();
}

} // namespace RtfReader
