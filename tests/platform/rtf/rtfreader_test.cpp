/*
 * Feeds RTF and plain text to the reader and compares the resulting document, written out as one
 * line of text, with what is expected. Two tables of rows drive the same check: one of well-formed
 * input in many dialects, one of truncated and broken input that must still yield its readable
 * text. Separate tests cover nesting far beyond the reader's bound and the state in which a
 * document is left after reading. The helper starts from a new document for each input, so no row
 * can lean on an earlier one.
 */
#include "platform/rtf/rtfreader.h"

#include "support/documentdescription.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextDocument>

namespace {

QString readAndDescribe(const QByteArray &input)
{
    // A new document per call means that lists, fonts and formats of one input cannot leak into
    // the next.
    QTextDocument document;
    RtfReader::read(input, document);
    return describeDocument(document);
}

} // namespace

class RtfReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void brokenInputNeverFails_data();
    void brokenInputNeverFails();
    void deepNestingIsBounded();
    void readingLeavesDocumentUnmodified();
};

// In the expected texts ¶ parts paragraphs and ⏎ is a line break within one. Braces hold the
// character format of the run that follows, and square brackets the paragraph or list format. A
// list shows its style, its depth and, where it counts, the item's number.
void RtfReaderTest::reads_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    // Character formatting and groups.
    QTest::newRow("plain text") << QByteArray(R"({\rtf1 Hello, world})")
                                << QStringLiteral("Hello, world");
    // Plain runs carry no mark, so "a{b}bc" reads as plain a, bold b and plain c. The end of the
    // bold run is not visible in the description.
    QTest::newRow("bold on and off") << QByteArray(R"({\rtf1 a\b b\b0 c})")
                                     << QStringLiteral("a{b}bc");
    QTest::newRow("group keeps its formatting") << QByteArray(R"({\rtf1 a{\i b}c})")
                                                << QStringLiteral("a{i}bc");
    QTest::newRow("underline forms and ulnone")
        << QByteArray(R"({\rtf1 \ul a\ulnone b\uldb c\ul0 d})") << QStringLiteral("{u}ab{u}cd");
    QTest::newRow("strike") << QByteArray(R"({\rtf1 \strike x\strike0 y})")
                            << QStringLiteral("{s}xy");
    // Sizes are in half-points, so \fs40 is 20 points. A single \plain drops the bold, the italic
    // and the size together.
    QTest::newRow("plain resets character formatting")
        << QByteArray(R"({\rtf1 \b\i\fs40 x\plain y})") << QStringLiteral("{b,i,pt:20}xy");
    // An odd number of half-points keeps its fraction: \fs19 is 9.5 points.
    QTest::newRow("font table and size in half-points")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Times;}{\f1\fswiss Arial;}}\f1\fs28 x\f0\fs19 y})")
        << QStringLiteral("{f:Arial,pt:14}x{f:Times,pt:9.5}y");
    // Without groups the semicolon alone ends an entry, and the next \f starts a new one.
    QTest::newRow("font table without groups")
        << QByteArray(R"({\rtf1{\fonttbl\f0\froman Tms Rmn;\f1\fswiss Helv;}\f1 x})")
        << QStringLiteral("{f:Helv}x");
    // The empty entry before the first colour is index 0 and stands for the automatic colour, so
    // \cf1 is red and \highlight2 blue. Going back to 0 removes the colour and does not set black,
    // which is why neither n has a mark of its own.
    QTest::newRow("colour table: foreground, auto and highlight")
        << QByteArray(
               R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf0 n\highlight2 h\cb0 n})")
        << QStringLiteral("{fg:#ff0000}rn{bg:#0000ff}hn");
    QTest::newRow("colour index outside the table is ignored")
        << QByteArray(R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf9 x})") << QStringLiteral("x");

    // Paragraphs.
    QTest::newRow("par, line and tab") << QByteArray(R"({\rtf1 one\par two\line three\tab four})")
                                       << QStringLiteral("one¶two⏎three\tfour");
    // A backslash directly before a line break means \par, while the bare line breaks of the next
    // row only fold the file.
    QTest::newRow("escaped newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}")
                                                    << QStringLiteral("a¶b");
    QTest::newRow("raw newlines are not text") << QByteArray("{\\rtf1 a\r\nb\nc}")
                                               << QStringLiteral("abc");
    QTest::newRow("paragraph formatting")
        << QByteArray(R"({\rtf1\pard\qc\li720\ri360\fi-360\sb120\sa240 x\par\pard y})")
        << QStringLiteral("[c li=720 ri=360 fi=-360 sb=120 sa=240]x¶y");
    // The \pard before l clears the justification, and left alignment, being the default, is not
    // described.
    QTest::newRow("alignments") << QByteArray(R"({\rtf1\qr r\par\qj j\par\ql l})")
                                << QStringLiteral("[r]r¶[j]j¶l");
    // In RTF \par ends a paragraph, while a document's paragraphs are parted by separators. The
    // last \par must therefore not open another, empty paragraph.
    QTest::newRow("closing par ends the last paragraph")
        << QByteArray(R"({\rtf1 x\par})") << QStringLiteral("x");
    // The \pard comes after the paragraph has ended, so it must not reach back and undo the
    // centring.
    QTest::newRow("closing par keeps the last paragraph's format")
        << QByteArray(R"({\rtf1\qc x\par\pard})") << QStringLiteral("[c]x");
    // Only one \par at the end is absorbed: the first ends x and the second ends an empty
    // paragraph that stays.
    QTest::newRow("two closing pars leave one empty paragraph")
        << QByteArray(R"({\rtf1 x\par\par})") << QStringLiteral("x¶");
    QTest::newRow("a lone par is one empty paragraph") << QByteArray(R"({\rtf1\qr\par})")
                                                        << QStringLiteral("[r]");
    // A tab stands between cells and not after the last one, so two cells give one tab, and \row
    // gives the paragraph break.
    QTest::newRow("table cells and rows are flattened")
        << QByteArray(R"({\rtf1\trowd a\cell b\cell\row c})") << QStringLiteral("a\tb¶c");
    // Empty cells still count. The first row is a and an empty cell, so its tab comes last; the
    // second is an empty cell and b, so its tab comes first.
    QTest::newRow("empty last cell of a row")
        << QByteArray(R"({\rtf1\trowd a\cell\cell\row\trowd\cell b\cell\row})") << QStringLiteral("a\t¶\tb");

    // Characters.
    QTest::newRow("escaped braces and backslash") << QByteArray(R"({\rtf1 \{a\}\\})")
                                                  << QStringLiteral("{a}\\");
    // No code page is named, so the bytes are read as Windows-1252, where 80 is the euro sign and
    // 96 an en dash.
    QTest::newRow("hex in Windows-1252") << QByteArray(R"({\rtf1 caf\'e9 \'80\'96})")
                                         << QStringLiteral("café €–");
    QTest::newRow("hex in another ANSI code page")
        << QByteArray(R"({\rtf1\ansi\ansicpg1251 \'c0\'e1})") << QStringLiteral("Аб");
    // The same byte C0 gives two letters: the charset of \f1 selects the Cyrillic code page, and
    // \f0, which names none, falls back to that of the document.
    QTest::newRow("font charset names the code page")
        << QByteArray(
               R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f1\'c0\f0\'c0})")
        << QStringLiteral("{f:Arial Cyr}А{f:Arial}À");
    // One character is spread over two escapes, so bytes have to be gathered before decoding.
    // Taken singly, neither gives the letter.
    QTest::newRow("double-byte code page") << QByteArray(R"({\rtf1\ansi\ansicpg932 \'82\'a0})")
                                           << QStringLiteral("あ");
    QTest::newRow("unicode with uc1 skips one fallback") << QByteArray(R"({\rtf1 \u233?x})")
                                                         << QStringLiteral("éx");
    QTest::newRow("unicode with uc0 skips nothing") << QByteArray(R"({\rtf1\uc0\u233 x})")
                                                    << QStringLiteral("éx");
    // Each hex escape counts as one fallback, not as four characters, so both go and x stays.
    QTest::newRow("unicode with uc2 skips two hex escapes")
        << QByteArray(R"({\rtf1\uc2\u233\'65\'66x})") << QStringLiteral("éx");
    // The space that ends \emdash belongs to the control word and is skipped with it.
    QTest::newRow("unicode fallback counts a control word as one")
        << QByteArray(R"({\rtf1\uc1\u8364\emdash x})") << QStringLiteral("€x");
    QTest::newRow("negative unicode value") << QByteArray(R"({\rtf1 \u-3913?})")
                                            << QString(QChar(0xF0B7));
    // The two values are D83D and DE00, the halves of one character. Each has its own fallback,
    // and skipping the first must not keep the halves from joining.
    QTest::newRow("surrogate pair") << QByteArray(R"({\rtf1 \u-10179?\u-8704?})")
                                    << QStringLiteral("😀");
    // The count of 2 ends with its group. Were it still in force, the x after the question mark
    // would be skipped too.
    QTest::newRow("uc is scoped to its group") << QByteArray(R"({\rtf1{\uc2 a}\u233?x})")
                                               << QStringLiteral("aéx");
    QTest::newRow("special symbols") << QByteArray(R"({\rtf1 a\~b\-c\_d})")
                                     << QStringLiteral("a\u00A0b\u00ADc\u2011d");
    QTest::newRow("named characters")
        << QByteArray(R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})")
        << QStringLiteral("—–•‘’“”");
    // RTF is meant to be ASCII, but raw bytes that form valid UTF-8 are read as such. The single
    // E9 in the next row does not, so the code page decides there.
    QTest::newRow("literal UTF-8 keeps its characters") << QByteArray("{\\rtf1 Gr\xc3\xbc\xc3\x9f""e}")
                                                        << QStringLiteral("Grüße");
    QTest::newRow("literal high byte in the code page") << QByteArray("{\\rtf1 caf\xe9}")
                                                        << QStringLiteral("café");

    // Destinations.
    QTest::newRow("stylesheet, info and generator are skipped")
        << QByteArray(R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\*\generator Gen;}x})")
        << QStringLiteral("x");
    // The four bytes are not a whole PNG, so nothing is left between a and b.
    QTest::newRow("unreadable picture is dropped")
        << QByteArray(R"({\rtf1 a{\pict\pngblip 89504e47}b})") << QStringLiteral("ab");
    // The star allows a reader to skip what it does not know. The skip has to follow the inner
    // braces, or " text" would leak out.
    QTest::newRow("unknown starred destination is skipped")
        << QByteArray(R"({\rtf1 a{\*\unknowndest {nested} text}b})") << QStringLiteral("ab");
    QTest::newRow("field other than a link keeps its result only")
        << QByteArray(R"({\rtf1 {\field{\*\fldinst PAGE }{\fldrslt 7}}})") << QStringLiteral("7");
    // The space ends the control word and the next three bytes are data: an opening brace, a
    // closing brace and x. Counting these braces as groups would upset the nesting.
    QTest::newRow("bin data is skipped exactly") << QByteArray("{\\rtf1 a\\bin3 {}xb}")
                                                 << QStringLiteral("ab");
    // The two braces after \bin2 are data and only the third closes the picture. No size is given,
    // and the kept picture is described as 64 by 64.
    QTest::newRow("bin inside a picture") << QByteArray("{\\rtf1 a{\\pict\\bin2 }}}b}")
                                          << QStringLiteral("a[kept 64x64 f09d09]b");
    QTest::newRow("unknown control words are ignored") << QByteArray(R"({\rtf1 a\foo123 b\bar c})")
                                                       << QStringLiteral("abc");

    // What other programs write.
    QTest::newRow("WordPad")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
                      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                      "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Hello \\b world\\b0\\par\r\n}\r\n")
        << QStringLiteral("[sa=200]{f:Calibri,pt:11}Hello {b,f:Calibri,pt:11}world");
    // The alternative name sits in a group inside the font entry and must not be added to
    // "Liberation Sans". Sizes and colours follow the usual rules: \fs24 is 12 points and \cf2 is
    // three times 128, or 80 in hex.
    QTest::newRow("LibreOffice")
        << QByteArray("{\\rtf1\\ansi\\deff3\\adeflang1025\n"
                      "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f3\\fswiss\\fprq2\\fcharset0 "
                      "Liberation Sans{\\*\\falt Arial};}}\n"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green128\\blue128;}\n"
                      "{\\stylesheet{\\s0\\snext0\\dbch\\af4\\langfe2052\\loch\\f3\\fs24\\lang2057 Normal;}}\n"
                      "{\\*\\generator LibreOffice/7.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}"
                      "{\\info{\\creatim\\yr2024\\mo1\\dy2\\hr3\\min4}{\\revtim\\yr0\\mo0\\dy0\\hr0\\min0}}\n"
                      "\\deftab709\\pard\\plain \\s0\\f3\\fs24 Text \\cf2 grey\\par }")
        << QStringLiteral("{f:Liberation Sans,pt:12}Text {f:Liberation Sans,pt:12,fg:#808080}grey");

    // Font names.
    QTest::newRow("font name in unicode with its fallback skipped")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fnil \u26126?\u26397?;}}\f0 x})")
        << QStringLiteral("{f:明朝}x");
    // Each hex escape is one fallback here too, so both bytes go and the name continues with the
    // space and the A.
    QTest::newRow("font name with uc2 skips two fallbacks")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fnil\uc2 \u26126\'96\'be A;}}\f0 x})")
        << QStringLiteral("{f:明 A}x");
    // The name is decoded by the charset of its own entry: 82 6C and 82 72 are two wide letters in
    // the Japanese code page, and the ASCII part follows as it is.
    QTest::newRow("font name in its charset's code page")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 \'82\'6c\'82\'72 Mincho;}}\f0 x})")
        << QStringLiteral("{f:ＭＳ Mincho}x");
    // Only a bare semicolon ends the entry. One written as \'3b, like the escaped braces, is part
    // of the name.
    QTest::newRow("font name with an escaped semicolon and braces")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fnil A\'3bB \{C\};}}\f0 x})")
        << QStringLiteral("{f:A;B {C}}x");

    // Links.
    QTest::newRow("hyperlink field") << QByteArray(R"({\rtf1 a{\field{\*\fldinst HYPERLINK "http://x/"}{\fldrslt link}}b})")
                                     << QStringLiteral("a{u,fg:#0000ff,a:http://x/}linkb");
    // The quoted text after the \o switch is its argument, not the target, so the second quoted
    // string is the address. The target may hold a space, and the instruction may lie in a group
    // of its own.
    QTest::newRow("hyperlink in a nested group with switches")
        << QByteArray(R"({\rtf1{\field{\*\fldinst{\f0 HYPERLINK \\o "tip" "https://e.org/a b"}}{\fldrslt{\cf1\ul x}}}})")
        << QStringLiteral("{u,fg:#0000ff,a:https://e.org/a b}x");
    // The \l switch names a place within the document, which becomes an address of just a
    // fragment.
    QTest::newRow("hyperlink to a bookmark") << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}})")
                                             << QStringLiteral("{u,fg:#0000ff,a:#top}up");
    // Two layers of escaping are undone in turn. RTF turns the text between the outer quotes into
    // a\\b\"c, and the field's own rules turn that into a\b"c.
    QTest::newRow("escaped quote and backslash in a target")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "a\\\\b\\"c"}{\fldrslt x}}})")
        << QStringLiteral("{u,fg:#0000ff,a:a\\b\"c}x");
    // Blue and the underline are only defaults for a link. A colour the file sets wins, and the
    // underline stays because nothing was said about it.
    QTest::newRow("link keeps its own colour") << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;}{\field{\*\fldinst HYPERLINK "h"}{\fldrslt\cf1 x}}})")
                                               << QStringLiteral("{u,fg:#ff0000,a:h}x");
    // Both ways of switching the underline off beat the default. The two links then have the same
    // format and target and are described as one run.
    QTest::newRow("link that says it has no underline")
        << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "h"}{\fldrslt\ulnone x}}{\field{\*\fldinst HYPERLINK "h"}{\fldrslt\ul0 y}}})")
        << QStringLiteral("{fg:#0000ff,a:h}xy");
    QTest::newRow("text after a link is plain") << QByteArray(R"({\rtf1{\field{\*\fldinst HYPERLINK "h"}{\fldrslt x}} y})")
                                                << QStringLiteral("{u,fg:#0000ff,a:h}x y");

    // Lists.
    QTest::newRow("list table with levels")
        << QByteArray(R"({\rtf1{\*\listtable{\list\listtemplateid9{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}}{\listlevel\levelnfc4{\leveltext\'02\'01);}}\listid77}})"
                      R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}})"
                      R"(\pard\ls1\li720\fi-360{\listtext 1.\tab}a\par\pard\ls1\ilvl1{\listtext a)\tab}b\par\pard\ls1{\listtext 2.\tab}c\par\pard d})")
        << QStringLiteral("[decimal/1 1.]a¶[alpha/2 a.]b¶[decimal/1 2.]c¶d");
    // The character in the level text chooses the bullet: 8226 gives a disc, the letter o a circle
    // and 9642 a square. The second number in the description is \ilvl plus one.
    QTest::newRow("bullet kinds from the level text")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}}{\listlevel\levelnfc23{\leveltext\'01o;}}{\listlevel\levelnfc23{\leveltext\'01\u9642 ?;}}\listid5}})"
                      R"({\*\listoverridetable{\listoverride\listid5\ls2}})"
                      R"(\pard\ls2 a\par\pard\ls2\ilvl1 b\par\pard\ls2\ilvl2 c\par})")
        << QStringLiteral("[disc/1 ]a¶[circle/2 ]b¶[square/3 ]c");
    // The outer count goes on over the inner items, so d is 2. The inner count starts afresh below
    // d, so e is a. and not c.
    QTest::newRow("nested numbers begin again under each item")
        << QByteArray(R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0}{\listlevel\levelnfc4}\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}})"
                      R"(\pard\ls1 a\par\pard\ls1\ilvl1 b\par\pard\ls1\ilvl1 c\par\pard\ls1 d\par\pard\ls1\ilvl1 e\par})")
        << QStringLiteral("[decimal/1 1.]a¶[alpha/2 a.]b¶[alpha/2 b.]c¶[decimal/1 2.]d¶[alpha/2 a.]e");
    // \ls4 has no entry, yet the paragraph asks to be in a list, so it gets the plainest kind. The
    // marker in \pntext is dropped, as the list draws its own.
    QTest::newRow("list number the table lacks is a bullet list")
        << QByteArray(R"({\rtf1\pard\ls4{\pntext x\tab}a\par})") << QStringLiteral("[disc/1 ]a");
    // This older form describes the list in the paragraph itself. The second item has no \pn group
    // and stays in the list, because only \pard ends it; the list after that is numbered and
    // starts at 1.
    QTest::newRow("WordPad bullets and numbers")
        << QByteArray(R"({\rtf1{\pntext\f0 \'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720 a\par)"
                      R"({\pntext\f0 \'B7\tab}b\par\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pnf0\pnindent0\pnstart1\pndec{\pntxta.}}c\par\pard d})")
        << QStringLiteral("[disc/1 ]a¶[disc/1 ]b¶[decimal/1 1.]c¶d");

    // Text that is not RTF.
    QTest::newRow("plain text, two lines") << QByteArray("just text\nsecond")
                                           << QStringLiteral("just text¶second");
    // CR LF is one line end and a lone CR is one too, so three paragraphs result and no empty one.
    QTest::newRow("plain text with CR LF") << QByteArray("a\r\nb\rc") << QStringLiteral("a¶b¶c");
    QTest::newRow("plain UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f""e \xe2\x9c\x93")
                                 << QStringLiteral("Grüße ✓");
    // These bytes are not valid UTF-8, so the text is read as Windows-1252 instead.
    QTest::newRow("plain Windows-1252") << QByteArray("caf\xe9 \x80") << QStringLiteral("café €");
    // The length is given because a byte array made from the literal alone would end at the NUL.
    QTest::newRow("plain text with NUL bytes") << QByteArray("a\0b", 3) << QStringLiteral("ab");
    // The byte 1D after C3 breaks the UTF-8, so the whole text is read as Windows-1252 and the
    // earlier C3 BC becomes two letters as well. The codes 1D and 07 vanish, while the tab is
    // kept.
    QTest::newRow("plain text drops control codes")
        << QByteArray("Pr\xc3\xbc\xc3\x1d""e\x07\tx") << QStringLiteral("Pr\u00C3\u00BC\u00C3e\tx");
    // 65532 is the object replacement character, which a QTextDocument uses for embedded objects
    // such as pictures. Let through as text it would pose as one.
    QTest::newRow("unicode control codes are not text") << QByteArray(R"({\rtf1 a\u1?\u65532?b})")
                                                        << QStringLiteral("ab");
    // Without a digit after \rt this is not the header, so the text is kept whole, braces
    // included.
    QTest::newRow("rtf-like but not the header") << QByteArray("{\\rt x}")
                                                 << QStringLiteral("{\\rt x}");
    QTest::newRow("empty input") << QByteArray() << QString();
    QTest::newRow("header after blanks is RTF") << QByteArray("  \r\n{\\rtf1 x}")
                                                << QStringLiteral("x");
}

void RtfReaderTest::reads()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(readAndDescribe(input), expected);
}

void RtfReaderTest::brokenInputNeverFails_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    // The end of the input closes whatever is still open, and the text read so far keeps its
    // format.
    QTest::newRow("unclosed groups") << QByteArray(R"({\rtf1 a{\b bold)") << QStringLiteral("a{b}bold");
    // The first brace closes the outermost group, which ends the document. The extra brace must
    // not take the nesting below zero.
    QTest::newRow("text after the last brace is ignored") << QByteArray(R"({\rtf1 a}}b)")
                                                          << QStringLiteral("a");
    QTest::newRow("truncated hex escape") << QByteArray(R"({\rtf1 a\')") << QStringLiteral("a");
    // A single digit at the end of the input makes no byte, and it is not shown as text either.
    QTest::newRow("hex escape with one digit") << QByteArray(R"({\rtf1 a\'4)") << QStringLiteral("a");
    // Only the escape itself is dropped. The letters after it were never part of a byte and remain
    // text.
    QTest::newRow("hex escape with no hex digits") << QByteArray(R"({\rtf1 a\'zz})")
                                                   << QStringLiteral("azz");
    QTest::newRow("truncated control word") << QByteArray(R"({\rtf1 a\)") << QStringLiteral("a");
    // Numbers too long for an integer are held at a limit instead of wrapping round: the size
    // comes out as 1638 points and the indent as -31680 twips, with its sign kept.
    QTest::newRow("huge numbers") << QByteArray(R"({\rtf1\fs99999999999999999999 x\li-99999999999 y})")
                                  << QStringLiteral("[li=-31680]{pt:1638}xy");
    // The count is cut to what is left, so the rest of the input is taken as data.
    QTest::newRow("bin longer than the data") << QByteArray(R"({\rtf1 a\bin999999999 xyz)")
                                              << QStringLiteral("a");
    // A negative count skips nothing. Moving back by it would read the same bytes again.
    QTest::newRow("negative bin") << QByteArray(R"({\rtf1 a\bin-5 b})") << QStringLiteral("ab");
    // There is no character to insert, but the fallback is still skipped, and here that is the x.
    QTest::newRow("unicode without a value") << QByteArray(R"({\rtf1 \u x})") << QStringLiteral("");
    // 99999 does not fit in 16 bits, so no character comes of it, and its question mark is skipped
    // all the same.
    QTest::newRow("unicode out of range") << QByteArray(R"({\rtf1 \u99999?x})")
                                          << QStringLiteral("x");
    QTest::newRow("uc skipping past the end") << QByteArray(R"({\rtf1\uc9 \u233)")
                                              << QStringLiteral("é");
    // The length of 20 covers the NUL inside the literal. Control codes are dropped both as raw
    // bytes and as hex escapes.
    QTest::newRow("NUL and control bytes") << QByteArray("{\\rtf1 a\0\x01\\'00\\'07b}", 20)
                                           << QStringLiteral("ab");
    QTest::newRow("very long control word")
        << QByteArray("{\\rtf1 a\\" + QByteArray(10000, 'x') + " b}") << QStringLiteral("ab");
    QTest::newRow("closing brace first is not RTF") << QByteArray("}{\\rtf1 x}")
                                                    << QStringLiteral("}{\\rtf1 x}");
    // The star marks a group only together with the control word after it. With none, the group is
    // ordinary and its space is text.
    QTest::newRow("star without a word") << QByteArray(R"({\rtf1 {\* }x})") << QStringLiteral(" x");
}

// The check is the one in reads(). Merely returning is not enough: the text that can be rescued
// has to be exactly right.
void RtfReaderTest::brokenInputNeverFails()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(readAndDescribe(input), expected);
}

void RtfReaderTest::deepNestingIsBounded()
{
    // A million nested groups: the text inside survives, in the formatting of the deepest kept
    // group, and the reader neither overflows its stack nor keeps a state per level.
    const int depth = 1000000;
    QByteArray input = "{\\rtf1 a";
    input += QByteArray(depth, '{');
    input += "\\b deep";
    // The braces beyond the bound have to be counted off one by one. If they closed the kept
    // groups instead, the outermost would end too early and z would be lost as text after the end.
    input += QByteArray(depth, '}');
    input += "z}";
    QCOMPARE(readAndDescribe(input), QStringLiteral("a{b}deepz"));

    // A picture that deep is not kept: its own group cannot be told from the groups around it.
    QByteArray picture = "{\\rtf1 a";
    picture += QByteArray(600, '{');
    // A link with visible text lies inside the picture, so dropping the picture's data alone would
    // not do: "hidden" must not come out as text.
    picture += "\\pict\\wmetafile8 0102{\\field{\\*\\fldinst HYPERLINK \"h\"}{\\fldrslt hidden}}";
    picture += QByteArray(600, '}');
    picture += "z}";
    // The reader still finds the end of the groups, so the z behind them is kept.
    QCOMPARE(readAndDescribe(picture), QStringLiteral("az"));
}

void RtfReaderTest::readingLeavesDocumentUnmodified()
{
    QTextDocument document;
    // The old text shows that reading replaces the content and does not add to it.
    document.setPlainText(QStringLiteral("old"));
    RtfReader::read(QByteArray(R"({\rtf1 new})"), document);
    QCOMPARE(document.toPlainText(), QStringLiteral("new"));
    // Filling a document counts as editing it, so the reader has to leave the flag cleared, or an
    // entry just opened would look changed. Undo must be on afterwards for the edits that follow.
    QVERIFY(!document.isModified());
    QVERIFY(document.isUndoRedoEnabled());
}

// This main sets up a GUI application, which QTextDocument needs for its fonts.
QTEST_MAIN(RtfReaderTest)
#include "rtfreader_test.moc"
