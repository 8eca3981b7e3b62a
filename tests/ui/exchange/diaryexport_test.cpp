/*
 * Exports a small diary through DiaryExport as HTML, PDF, plain text and a folder of RTF files,
 * and checks the results by reading them back from disk. One fixture diary is made before the
 * first test and shared; a test that needs other content makes a diary of its own beside it. Each
 * test row gets a new output folder and a fixed locale, and both are undone afterwards. The
 * fixture adds its entries out of date order, so the expected results show the order the export
 * puts them in, with the undated entry last. Further tests cover cancelling, failing, damaged
 * entries, harmful text and refused destinations.
 */
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/textpicture.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "support/testpictures.h"
#include "support/rawdiary.h"
#include "ui/exchange/diaryexport.h"

#include "exchangefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

using Format = DiaryExport::Format;

namespace {

const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// A file that cannot be opened reads as an empty string, so a contains() check fails on it while a
// !contains() check passes.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs pdftotext with "-" as its output file, so that the text comes back on standard output. A
// missing program, an error or a wait of over a minute gives an empty list.
QStringList pdfPages(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return {};
    // pdftotext ends each page with a form feed, so four pages split into five parts, the last one
    // empty. Only that one part is dropped: a blank last page leaves two empty parts and is still
    // counted.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Returns the whole line pdfinfo prints, which ends in the paper's name when the size is a known
// one, as in "(A4)". The result is empty if pdfinfo gives no such line.
QString pdfPageSize(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Page size:")))
            return line;
    }
    return QString();
}

// The comparison is exact, so one more bit for the group, for others or for execution makes it
// fail. On Unix, Qt reports the owner's rights a second time as the User flags when the process
// runs as the owner, hence both sets are listed.
bool privateFile(const QString &path)
{
    return QFileInfo(path).permissions() ==
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

} // namespace

// Qt Test calls the private slots in the order declared, with init() and cleanup() around each
// data row. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class DiaryExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void htmlIsOnePageWithEverything();
    void pdfHasAPagePerEntryUnderItsDate_data();
    void pdfHasAPagePerEntryUnderItsDate();
    void textIsDateLineBlankLineWords();
    void rtfFilesAreOnePerEntry();
    void aSpanOfDatesExportsOnlyIts_data();
    void aSpanOfDatesExportsOnlyIts();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void failureLeavesNothing();
    void replacesAFileWholeAndPrivately();
    void encryptedDiaryExportsWhatIsReadable();
    void htmlLinksThatWouldRunCodeLoseTheirAddress();
    void htmlHeadingsAreText();
    void pdfShowsALargePictureWholeOnItsPage();
    void theDiaryItselfIsNoDestination_data();
    void theDiaryItselfIsNoDestination();

private:
    // Without dates the whole diary is exported, the undated entry included.
    Result exportTo(Format format, const QString &destination, const QDate &from = {}, const QDate &to = {},
                    DiaryExport::Outcome *outcome = nullptr, const DiaryExport::Progress &progress = {});

    // Holds the diaries, the output folder and the backup folder; it is deleted with all its
    // contents when the test object goes.
    QTemporaryDir m_dir;
    // Shared by all the tests and only read by them, so no test depends on what another did to it.
    QString m_diary;
    QString m_out;
};

// When a check in here fails, Qt Test runs none of the tests, so they can rely on the diary being
// there.
void DiaryExportTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_diary = m_dir.filePath(QStringLiteral("diary.mdb"));
    QVERIFY(ExchangeFixture::make(m_diary));
}

// The locale is pinned because results depend on it: the HTML test looks for the English month
// name "March", and the PDF test expects the paper to follow the default locale.
void DiaryExportTest::init()
{
    m_out = m_dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// Runs after a failed test too, so neither leftover files nor a locale set by the PDF test reach
// the next row.
void DiaryExportTest::cleanup()
{
    QDir(m_out).removeRecursively();
    QLocale::setDefault(QLocale::c());
}

// A diary that cannot be opened comes back as a failed Result with the reader's message, so
// callers have one place to look. The reader lives until the export has returned, and is closed
// before the caller looks at the files.
Result DiaryExportTest::exportTo(Format format, const QString &destination, const QDate &from, const QDate &to,
                                 DiaryExport::Outcome *outcome, const DiaryExport::Progress &progress)
{
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_diary, &error);
    if (!reader)
        return Result::failure(error);
    return DiaryExport::write(*reader, format, destination, from, to, progress, outcome);
}

// Looks at the page twice: first as raw text, for its structure and escaping, then through
// QTextDocument, for what a reader of the page would get.
void DiaryExportTest::htmlIsOnePageWithEverything()
{
    const QString path = QDir(m_out).filePath(QStringLiteral("diary.html"));
    DiaryExport::Outcome outcome;
    const Result written = exportTo(Format::Html, path, {}, {}, &outcome);
    QVERIFY2(written, qPrintable(written.error));
    QCOMPARE(outcome.entries, 4);
    QVERIFY(privateFile(path));
    const QString html = readText(path);
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html>")));
    // The contents by year and month, linked to the months' headings.
    for (const QString &anchor : {QStringLiteral("m2025-12"), QStringLiteral("m2026-01"), QStringLiteral("m2026-03"),
                                  QStringLiteral("undated")}) {
        QVERIFY2(html.contains(QStringLiteral("href=\"#%1\"").arg(anchor)), qPrintable(anchor));
        QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(anchor));
    }
    QVERIFY(html.contains(QLatin1String("<li>2026")));
    QVERIFY(html.contains(QLatin1String(">March</a> (1)")));
    // The entries in the diary's order, each under its date; text from another tool escaped.
    const qsizetype contents = html.indexOf(QLatin1String("</nav>"));
    // Starting behind the contents keeps a match there from counting as a heading. Each search
    // then starts at the heading found before it, so found > at holds only if the dates come in
    // this order; a missing heading gives -1 and fails.
    qsizetype at = contents;
    for (const QString &date : {QStringLiteral("2025-12-31"), QStringLiteral("2026-01-10"), QStringLiteral("2026-03-05"),
                                QStringLiteral("someday")}) {
        const qsizetype found = html.indexOf(QStringLiteral(">%1</h3>").arg(date), at);
        QVERIFY2(found > at, qPrintable(date));
        at = found;
    }
    QVERIFY(html.contains(QStringLiteral("January &lt;text&gt; &amp; caf\u00e9")));
    // Nothing is fetched from elsewhere: the picture is in the page.
    QVERIFY(!html.contains(QLatin1String("src=\"file")));

    // Read back by Qt's HTML reader: the formatting, the list, the link and the picture.
    QTextDocument document;
    document.setHtml(html);
    const QString text = document.toPlainText();
    for (const QString &words : {QStringLiteral("Bold words and plain ones."), QStringLiteral("first item"),
                                 QStringLiteral("Old year"), QStringLiteral("No date here.")})
        QVERIFY2(text.contains(words), qPrintable(words));
    bool bold = false;
    bool link = false;
    int listItems = 0;
    QImage picture;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The fixture's two list entries both end in "item". The line with the link and the
        // picture comes after the list, so the expected count is 2.
        if (block.textList() && block.text().endsWith(QLatin1String("item")))
            ++listItems;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Neighbouring text of one format forms a single fragment, so comparing the whole text
            // also shows where the bold stops: if it ran on into " and plain ones.", the fragment
            // would be longer and would not match.
            if (fragment.text() == QLatin1String("Bold words") && format.fontWeight() == QFont::Bold)
                bold = true;
            if (fragment.text() == QLatin1String("our site") &&
                format.anchorHref() == QLatin1String("https://example.org/quillo"))
                link = true;
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                QVERIFY(name.startsWith(QLatin1String("data:image/png;base64,")));
                // The image data is the base64 text behind the comma of the data address; decoding
                // it lets the size and colour be compared with the fixture's red 8 by 6 picture.
                picture.loadFromData(QByteArray::fromBase64(name.mid(name.indexOf(QLatin1Char(',')) + 1).toLatin1()));
            }
        }
    }
    QVERIFY(bold);
    QVERIFY(link);
    QCOMPARE(listItems, 2);
    QCOMPARE(picture.size(), QSize(8, 6));
    // PNG keeps colours exactly, so the pixel can be compared with pure red without any tolerance.
    QCOMPARE(picture.pixelColor(3, 3), QColor(Qt::red));
}

void DiaryExportTest::pdfHasAPagePerEntryUnderItsDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("paper");
    // The paper names are spelled as pdfinfo prints them, since the test looks for them with a
    // case-sensitive search.
    QTest::newRow("letter where the locale uses it") << QLocale(QLocale::English, QLocale::UnitedStates)
                                                     << QStringLiteral("letter");
    QTest::newRow("A4 elsewhere") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("A4");
    QTest::newRow("A4 in Britain") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QStringLiteral("A4");
    QTest::newRow("letter in Canada") << QLocale(QLocale::English, QLocale::Canada) << QStringLiteral("letter");
}

void DiaryExportTest::pdfHasAPagePerEntryUnderItsDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, paper);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    // Replaces the locale init() has set, and must come before the export, which takes its paper
    // size from it. cleanup() sets it back.
    QLocale::setDefault(locale);
    const QString path = QDir(m_out).filePath(QStringLiteral("diary.pdf"));
    const Result written = exportTo(Format::Pdf, path);
    QVERIFY2(written, qPrintable(written.error));
    QVERIFY(privateFile(path));
    const QStringList pages = pdfPages(path);
    // Every entry of the fixture is short enough for a single page, so the four entries must give
    // exactly four pages.
    QCOMPARE(pages.size(), 4);
    const QStringList dates = {QStringLiteral("2025-12-31"), QStringLiteral("2026-01-10"), QStringLiteral("2026-03-05"),
                               QStringLiteral("someday")};
    for (int page = 0; page < 4; ++page) {
        // Trimming takes off the blanks and line ends pdftotext puts around the words, so that the
        // date is the first thing on the page and the page number the last.
        const QString text = pages[page].trimmed();
        QVERIFY2(text.startsWith(dates[page]), qPrintable(text));
        // Its number at the foot of the page.
        QVERIFY2(text.endsWith(QString::number(page + 1)), qPrintable(text));
    }
    QVERIFY(pages[2].contains(QLatin1String("Bold words and plain ones.")));
    QVERIFY(pages[2].contains(QLatin1String("second item")));
    QVERIFY(pages[1].contains(QStringLiteral("January <text> & caf\u00e9")));
    // Without pdfinfo only the paper size goes unchecked; the checks above still count.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QVERIFY2(pdfPageSize(path).contains(paper), qPrintable(pdfPageSize(path)));
}

void DiaryExportTest::textIsDateLineBlankLineWords()
{
    const QString path = QDir(m_out).filePath(QStringLiteral("diary.txt"));
    const Result written = exportTo(Format::Text, path);
    QVERIFY2(written, qPrintable(written.error));
    QVERIFY(privateFile(path));
    QFile file(path);
    // Opened without the Text flag, so line ends are not converted and the comparison covers the
    // bytes as they are on disk.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The picture has no words, so its line ends in the blank that stood before it. A blank line
    // follows every entry, the last one too.
    QCOMPARE(QString::fromUtf8(bytes),
             QStringLiteral("2025-12-31\n\nOld year\nsecond line\n\n"
                            "2026-01-10\n\nJanuary <text> & caf\u00e9\n\n"
                            "2026-03-05\n\nBold words and plain ones.\nfirst item\nsecond item\nour site and a picture: \n\n"
                            "someday\n\nNo date here.\n\n"));
}

void DiaryExportTest::rtfFilesAreOnePerEntry()
{
    const Result written = exportTo(Format::RtfFiles, m_out);
    QVERIFY2(written, qPrintable(written.error));
    const QStringList files = QDir(m_out).entryList(QDir::Files, QDir::Name);
    // Each name is the date, a blank and the entry's id, with "undated" in place of text that is
    // no date. The ids follow the order of adding: 2026-03-05 was added first and has 1,
    // 2025-12-31 was added last and has 4. Sorting by name puts digits before letters, so the
    // undated file comes last, and the checks below can pick files by position.
    QCOMPARE(files, (QStringList{QStringLiteral("2025-12-31 4.rtf"), QStringLiteral("2026-01-10 3.rtf"),
                                 QStringLiteral("2026-03-05 1.rtf"), QStringLiteral("undated 2.rtf")}));
    for (const QString &name : files) {
        const QString path = QDir(m_out).filePath(name);
        QVERIFY(privateFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(RtfReader::isRtf(file.readAll()));
    }
    // Reopened by the RTF reader: the words, the formatting and the picture of each entry.
    QFile rich(QDir(m_out).filePath(files[2]));
    QVERIFY(rich.open(QIODevice::ReadOnly));
    QTextDocument document;
    RtfReader::read(rich.readAll(), document);
    QVERIFY(document.toPlainText().startsWith(QLatin1String("Bold words and plain ones.")));
    // The first fragment of the first block is the fixture's "Bold words", so its weight shows
    // whether the formatting came through.
    QCOMPARE(document.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    bool picture = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            picture = picture || TextPicture::isPicture(it.fragment().charFormat());
    }
    QVERIFY(picture);
    // The entry another tool stored as plain text is a real RTF document now.
    QFile plain(QDir(m_out).filePath(files[1]));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QTextDocument plainDocument;
    RtfReader::read(plain.readAll(), plainDocument);
    QCOMPARE(plainDocument.toPlainText(), QStringLiteral("January <text> & caf\u00e9"));
}

void DiaryExportTest::aSpanOfDatesExportsOnlyIts_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("one year") << QDate(2026, 1, 1) << QDate(2026, 12, 31)
                              << QStringList{QStringLiteral("2026-01-10"), QStringLiteral("2026-03-05")};
    // The span begins and ends on the dates of two entries, so treating either end as excluded
    // would lose one of them.
    QTest::newRow("both ends included") << QDate(2025, 12, 31) << QDate(2026, 1, 10)
                                        << QStringList{QStringLiteral("2025-12-31"), QStringLiteral("2026-01-10")};
    // A span without entries is a success with a count of 0, not an error.
    QTest::newRow("nothing in it") << QDate(2027, 1, 1) << QDate(2027, 2, 1) << QStringList();
}

void DiaryExportTest::aSpanOfDatesExportsOnlyIts()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, dates);
    for (const Format format : {Format::Text, Format::Html, Format::RtfFiles}) {
        // For RTF files the destination is a folder that exists; for the other formats it is the
        // file to be made.
        const QString path = format == Format::RtfFiles ? m_out : QDir(m_out).filePath(QStringLiteral("diary.out"));
        DiaryExport::Outcome outcome;
        const Result written = exportTo(format, path, from, to, &outcome);
        QVERIFY2(written, qPrintable(written.error));
        QCOMPARE(outcome.entries, dates.size());
        // The RTF file names begin with the entry's date, so the joined names can be searched in
        // the same way as the text of a single file.
        const QString content = format == Format::RtfFiles ? QDir(m_out).entryList(QDir::Files).join(QLatin1Char(' '))
                                                           : readText(path);
        // Both "someday" and "undated" are looked for because the undated entry goes by its own
        // words in a page or text and by "undated" in a file name. It belongs to no span, so
        // neither may turn up.
        for (const QString &date : {QStringLiteral("2025-12-31"), QStringLiteral("2026-01-10"),
                                    QStringLiteral("2026-03-05"), QStringLiteral("someday"), QStringLiteral("undated")})
            QCOMPARE(content.contains(date), dates.contains(date));
        // init() runs once for a row, not for each format, so the folder is emptied here; the next
        // format then starts with nothing left from this one.
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
    }
}

void DiaryExportTest::cancelLeavesNothing_data()
{
    QTest::addColumn<Format>("format");
    QTest::newRow("html") << Format::Html;
    QTest::newRow("pdf") << Format::Pdf;
    QTest::newRow("text") << Format::Text;
    QTest::newRow("rtf files") << Format::RtfFiles;
}

void DiaryExportTest::cancelLeavesNothing()
{
    QFETCH(Format, format);
    const QString path = format == Format::RtfFiles ? m_out : QDir(m_out).filePath(QStringLiteral("diary.out"));
    // A file of the person's own in the folder stays as it is.
    QFile own(QDir(m_out).filePath(QStringLiteral("mine.txt")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    qint64 reached = 0;
    QStringList midway;
    // The callback answers true while fewer than 3 entries are done and false at 3, which stops
    // the export one entry short of the fixture's four. By then there is something to clean up.
    const Result written = exportTo(format, path, {}, {}, nullptr, [&](qint64 done, qint64) {
        reached = done;
        // Half way, a file export is nowhere to be seen under a name.
        if (done == 2 && format != Format::RtfFiles)
            midway = QDir(m_out).entryList(QDir::Files | QDir::Hidden);
        return done < 3;
    });
    // RTF files are left out of this check, as midway stays empty for them.
    if (format != Format::RtfFiles)
        QCOMPARE(midway, QStringList{QStringLiteral("mine.txt")});
    QVERIFY(!written);
    // An empty message is what tells a cancelled export from a failed one; both give a false
    // Result.
    QVERIFY(written.error.isEmpty());
    // Had the export gone on after the callback said no, it would have reported 4 here.
    QCOMPARE(reached, 3);
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed, as
    // would RTF files written before the stop.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mine.txt")});
}

void DiaryExportTest::failureLeavesNothing()
{
    // A folder that is not there.
    const QString missing = m_dir.filePath(QStringLiteral("no such folder/diary.html"));
    Result written = exportTo(Format::Html, missing);
    QVERIFY(!written);
    // The message has to name the destination in the form the person knows it, with the platform's
    // own separators.
    QVERIFY2(written.error.contains(QDir::toNativeSeparators(missing)), qPrintable(written.error));
    written = exportTo(Format::Pdf, missing);
    QVERIFY(!written);
    // A missing folder is an error and must not be created along the way.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no such folder"))));
    written = exportTo(Format::RtfFiles, m_dir.filePath(QStringLiteral("no such folder")));
    QVERIFY(!written);

    // A folder that holds a file of the name an entry's file would take: nothing is replaced,
    // nothing is written.
    QFile taken(QDir(m_out).filePath(QStringLiteral("2026-03-05 1.rtf")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("the person's own");
    taken.close();
    // The name in the way belongs to the third entry by date. That this one file is alone in the
    // folder afterwards shows that nothing stays behind for the two entries before it either.
    written = exportTo(Format::RtfFiles, m_out);
    QVERIFY(!written);
    QVERIFY2(written.error.contains(QLatin1String("2026-03-05 1.rtf")), qPrintable(written.error));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList{QStringLiteral("2026-03-05 1.rtf")});
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("the person's own"));
}

void DiaryExportTest::replacesAFileWholeAndPrivately()
{
    const QString path = QDir(m_out).filePath(QStringLiteral("diary.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Far longer than the exported text, so writing over the old file without cutting it off would
    // leave a tail of x behind, which the search for "xxx" finds.
    old.write(QByteArray(100000, 'x'));
    old.close();
    // Makes the old file readable by others, so that the check for a private file fails if the new
    // one takes over the old permissions.
    QVERIFY(old.setPermissions(old.permissions() | QFileDevice::ReadOther));
    const Result written = exportTo(Format::Text, path);
    QVERIFY2(written, qPrintable(written.error));
    QVERIFY(readText(path).startsWith(QLatin1String("2025-12-31\n\n")));
    QVERIFY(!readText(path).contains(QLatin1String("xxx")));
    QVERIFY(privateFile(path));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList{QStringLiteral("diary.txt")});
}

// Uses a diary of its own, because encrypting the shared one would change it for the other tests.
void DiaryExportTest::encryptedDiaryExportsWhatIsReadable()
{
    const QString path = m_dir.filePath(QStringLiteral("sealed.mdb"));
    QVERIFY(ExchangeFixture::make(path));
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.encryptEntries(PassPhrase));
    // One entry damaged behind the diary's back.
    RawDiary::sql(path, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = substr(\"Entry\", 1, 40) || 'AAAA' "
                                       "WHERE \"Entry Date\" = '2026-01-10'"));
    QString error;
    // The reader comes from the store that encrypted the entries, not from DiaryReader::open(),
    // which is given no pass phrase.
    const std::unique_ptr<DiaryReader> reader = store.reader(&error);
    QVERIFY2(reader, qPrintable(error));
    const QString text = QDir(m_out).filePath(QStringLiteral("diary.txt"));
    DiaryExport::Outcome outcome;
    const Result written = DiaryExport::write(*reader, Format::Text, text, {}, {}, {}, &outcome);
    QVERIFY2(written, qPrintable(written.error));
    // The damaged entry counts among the 4 as well as being the 1 that is unreadable: it is
    // exported as a notice in its place instead of being left out or ending the export.
    QCOMPARE(outcome.entries, 4);
    QCOMPARE(outcome.unreadable, 1);
    const QString content = readText(text);
    QVERIFY(content.contains(QLatin1String("Old year")));
    QVERIFY(content.contains(QLatin1String("2026-01-10\n\n[This entry could not be read")));
}

void DiaryExportTest::htmlLinksThatWouldRunCodeLoseTheirAddress()
{
    const QString path = m_dir.filePath(QStringLiteral("links.mdb"));
    {
        // The inner scope destroys the store before the reader opens the same file.
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.addNew());
        // Five links, of which only the https one may keep its address. The others vary the
        // spelling: plain, with a leading blank and capitals, split by a tab, and another script
        // kind around a picture. In RTF the blank after \tab only ends the control word, so the
        // fourth address is "java", a tab and "script:".
        QVERIFY(store.updateRecord(PendingEdit{
            QStringLiteral("2026-03-05"),
            QStringLiteral("{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"javascript:alert(1)\"}}{\\fldrslt run me}} and "
                           "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt a page}} "
                           // Browsers drop blanks and control characters before they read the kind.
                           "{\\field{\\*\\fldinst{HYPERLINK \" JavaScript:alert(2)\"}}{\\fldrslt spaced}} "
                           "{\\field{\\*\\fldinst{HYPERLINK \"java\\tab script:alert(3)\"}}{\\fldrslt tabbed}} "
                           "{\\field{\\*\\fldinst{HYPERLINK \"vbscript:x\"}}{\\fldrslt "
                           "{\\pict\\pngblip\\picw8\\pich6 %1}}}}")
                .arg(QString::fromLatin1(ExchangeFixture::picture().toHex()))}));
    }
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(path, &error);
    const QString html = QDir(m_out).filePath(QStringLiteral("links.html"));
    QVERIFY(DiaryExport::write(*reader, Format::Html, html, {}, {}, {}, nullptr));
    const QString page = readText(html);
    for (const QString &words : {QStringLiteral("run me"), QStringLiteral("spaced"), QStringLiteral("tabbed")})
        QVERIFY2(page.contains(words), qPrintable(words));
    // The search is for "script:" and not "javascript:", because this shorter ending is also found
    // in the vbscript address and in the one split by a tab. Ignoring case covers "JavaScript:".
    QVERIFY(!page.contains(QLatin1String("script:"), Qt::CaseInsensitive));
    // Besides the contents' links into the page, one link stays.
    QCOMPARE(page.count(QLatin1String("href=\"")) - page.count(QLatin1String("href=\"#")), 1);
    QVERIFY(page.contains(QLatin1String("href=\"https://example.org/\"")));
    // A picture under such a link is still in the page.
    QVERIFY(page.contains(QLatin1String("<img src=\"data:image/png;base64,")));
}

void DiaryExportTest::htmlHeadingsAreText()
{
    const QString path = m_dir.filePath(QStringLiteral("headings.mdb"));
    // The date field takes any text, so it can carry markup just as an entry can. This one holds
    // an image tag that would run a script if it reached the page unescaped, and an ampersand.
    const QString date = QStringLiteral("Tea <img src=x onerror=alert(1)> & cake");
    {
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.addNew());
        QVERIFY(store.updateRecord(PendingEdit{date, QStringLiteral("{\\rtf1 Crumbs.}")}));
    }
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(path, &error);
    QVERIFY2(reader, qPrintable(error));
    const QString html = QDir(m_out).filePath(QStringLiteral("headings.html"));
    QVERIFY(DiaryExport::write(*reader, Format::Html, html, {}, {}, {}, nullptr));
    const QString page = readText(html);
    // The heading must read "Tea &lt;img src=x onerror=alert(1)&gt; &amp; cake" in the page's
    // source.
    QVERIFY(page.contains(QStringLiteral(">%1</h3>").arg(date.toHtmlEscaped())));
    QVERIFY(!page.contains(QLatin1String("<img src=x")));
    QVERIFY(!page.contains(QLatin1String("onerror=alert(1)>")));
    // Read back as a browser would: the date is the heading's words.
    QTextDocument document;
    document.setHtml(page);
    QVERIFY(document.toPlainText().contains(date));
}

void DiaryExportTest::pdfShowsALargePictureWholeOnItsPage()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const QString path = m_dir.filePath(QStringLiteral("tall.mdb"));
    {
        // A picture far taller than a page, shown at its natural size in the entry box.
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("before"));
        // At 96 pixels to the inch, 4000 pixels are 3000 points, while an A4 page is 842 points
        // high; unscaled, the picture would run over more than three pages.
        cursor.insertImage(TextPicture::pictureFormat(pictureBytes("PNG", QSize(300, 4000), Qt::blue)));
        cursor.insertText(QStringLiteral("after"));
        DiaryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.addNew());
        QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2026-03-05"), QString::fromLatin1(RtfWriter::write(document))}));
    }
    QString error;
    const std::unique_ptr<DiaryReader> reader = DiaryReader::open(path, &error);
    const QString pdf = QDir(m_out).filePath(QStringLiteral("tall.pdf"));
    QVERIFY(DiaryExport::write(*reader, Format::Pdf, pdf, {}, {}, {}, nullptr));
    // Shown smaller, on one page: the words around it are on the first page or the next.
    const QStringList pages = pdfPages(pdf);
    // Two pages are allowed because the words and the shrunken picture need not fit on one
    // together. An empty list would pass here, but not the next check.
    QVERIFY2(pages.size() <= 2, qPrintable(QString::number(pages.size())));
    // The word stands behind the picture in the entry, so finding it shows that the picture did
    // not push the rest of the text out of the file.
    QVERIFY(pages.join(QString()).contains(QLatin1String("after")));
}

void DiaryExportTest::theDiaryItselfIsNoDestination_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the diary") << QStringLiteral("diary.mdb") << true;
    // SQLite keeps recent changes in a file with this suffix, so writing over it could damage the
    // diary as much as writing over the diary itself.
    QTest::newRow("its log") << QStringLiteral("diary.mdb-wal") << true;
    // The link has a harmless name and an ending that suits an export; only following it shows
    // that it leads to the diary.
    QTest::newRow("through a link") << QStringLiteral("out/link.html") << true;
    // As text this path differs from the diary's, so comparing the strings alone would let it
    // through.
    QTest::newRow("the diary by another way") << QStringLiteral("out/../diary.mdb") << true;
    QTest::newRow("a backup copy") << QStringLiteral("backups/diary.mdb.2026-12-13T204500.backup") << true;
    QTest::newRow("a new file beside it") << QStringLiteral("diary.html") << false;
    // The backup folder as such is not off limits; the copies in it are.
    QTest::newRow("a new file among the copies") << QStringLiteral("backups/diary.html") << false;
}

void DiaryExportTest::theDiaryItselfIsNoDestination()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // Each row can make the link afresh, because cleanup() removes it with the output folder. That
    // deletes the link itself and not the diary it points to.
    QVERIFY(QFile::link(m_diary, QDir(m_out).filePath(QStringLiteral("link.html"))));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("backups")));
    QFile copy(m_dir.filePath(QStringLiteral("backups/diary.mdb.2026-12-13T204500.backup")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    // Only asks for a verdict and writes nothing. The answer is the reason for refusing, or an
    // empty string when the destination may be used.
    const QString reason = DiaryExport::refusedDestination(m_dir.filePath(name), m_diary);
    QCOMPARE(!reason.isEmpty(), refused);
    // The reason has to show the path as it was given, such as "out/link.html", and not the diary
    // it leads to, so that the person recognises it.
    if (refused)
        QVERIFY2(reason.contains(QDir::toNativeSeparators(m_dir.filePath(name))), qPrintable(reason));
}

// Supplies main() with the application object that Qt's fonts and text layout need. The .moc file
// has to be included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(DiaryExportTest)
#include "diaryexport_test.moc"
