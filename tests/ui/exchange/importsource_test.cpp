/*
 * Checks how journals, folders of files and other diaries become diary entries, from single text
 * conversions up to whole imports. The lower tests call ImportText directly and compare how it
 * splits, dates and converts text. The upper ones make an ImportSource, then either empty it
 * through next() and read its problems, or hand it to DiaryStore::importEntries and look at the
 * counts and the stored entries. They share a work folder that init() empties and the process-wide
 * default locale, which decides how short dates are read and written. A test that sets a locale of
 * its own relies on cleanup() to take it back.
 */
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/diarybackup.h"
#include "store/diaryreader.h"
#include "store/sortkey.h"
#include "store/diarystore.h"
#include "support/rawdiary.h"
#include "ui/exchange/diaryexport.h"
#include "ui/exchange/importsource.h"

#include "exchangefixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <unistd.h>

namespace {

// Seals the diary that is imported from. The encrypted diary imported into has a different phrase,
// so entries have to be opened under one and sealed under the other.
const QString PassPhrase = QStringLiteral("Blue Sky at Night");

// A journal entry as one line of text, to compare in tables.
QString described(const ImportText::JournalEntry &entry)
{
    // An empty time or title keeps its bar, so a bare date gives "2026-03-05|||First." with three
    // bars in a row. The four values go in with one arg() call, which leaves a "%1" inside the
    // words alone.
    return QStringLiteral("%1|%2|%3|%4").arg(entry.date.toString(Qt::ISODate), entry.time, entry.title, entry.body);
}

// False when the file cannot be opened or takes fewer bytes than given. The file is closed on
// return, so the content is flushed before the caller goes on to read it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Reads the entry as RTF and drops its formatting, so entries can be compared by their words
// alone. Paragraphs come out separated by "\n".
QString wordsOf(const QString &entry)
{
    QTextDocument document;
    RtfReader::read(entry.toUtf8(), document);
    return document.toPlainText();
}

struct Drained
{
    QList<DiaryStore::ImportedEntry> entries;
    QStringList problems;
};

// Takes entries until next() gives none. The problems are asked for last, because a source may
// notice what it cannot read only when it gets there.
Drained drain(ImportSource &source)
{
    Drained drained;
    // The first empty answer ends the loop, so a source has to step over an unreadable item
    // itself. Returning nothing for it would lose the entries behind it.
    while (const std::optional<DiaryStore::ImportedEntry> entry = source.next())
        drained.entries.append(*entry);
    drained.problems = source.problems();
    return drained;
}

// Runs a whole import and gives its counts. Without a result pointer a failure shows only in those
// counts, so callers that expect one pass the pointer.
DiaryStore::ImportCount import(DiaryStore &store, ImportSource &source, Result *result = nullptr)
{
    DiaryStore::ImportCount count;
    const Result imported = store.importEntries([&source] { return source.next(); }, source.total(), {}, &count);
    if (result)
        *result = imported;
    return count;
}

// Lists date and words in the store's own order, and gives an empty list for an empty diary. It
// moves the store's current record, so callers go back with moveFirst() before they work on a
// record.
QStringList entriesOf(DiaryStore &store)
{
    QStringList all;
    if (!store.moveFirst())
        return all;
    // hasCurrent() is asked after moveNext() as well, so that current() is not read once there is
    // no record left.
    do {
        // The date is compared as the text that is stored, not as a parsed date, so a date written
        // in another form counts as a difference.
        all << store.current()->entryDate + QLatin1Char(' ') + wordsOf(store.current()->entry);
    } while (store.moveNext() && store.hasCurrent());
    return all;
}

} // namespace

// QTest runs the private slots as tests, apart from init() and cleanup(), which surround the
// tests, and the slots ending in _data, which supply the rows for the test of the same name.
class ImportSourceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void journalSplitsAtDateLines_data();
    void journalSplitsAtDateLines();
    void journalReadInBlocksKeepsItsLines();
    void journalChangedWhileImportedImportsNothing();
    void fileNameDates_data();
    void fileNameDates();
    void entryDatesReadBackAsTheirDates();
    void fileContentBecomesAnEntry();
    void journalEntryKeepsTimeAndTitle();

    void folderGoesOnWithoutWhatItCannotRead();
    void journalFileWithTextBeforeTheFirstDate();
    void noEntriesIsTold();
    void backupCopyBringsBackOnlyTheDeletedEntry();
    void encryptedDiaryGivesWhatOpens();
    void ownExportsComeBackAsTheyWere_data();
    void ownExportsComeBackAsTheyWere();

private:
    // One folder for the whole run, deleted with the test object. The tests work in subfolders of
    // it.
    QTemporaryDir m_dir;
    QString m_work;
};

// Runs before every test and again before every data row, so no row sees the files or the locale
// of the row before it.
void ImportSourceTest::init()
{
    QVERIFY(m_dir.isValid());
    // The name is that of the test function and is the same for all its rows. Without the removal
    // that follows, the second row of ownExportsComeBackAsTheyWere would open the diary.mdb filled
    // by the first.
    m_work = m_dir.filePath(QLatin1String(QTest::currentTestFunction()));
    QDir(m_work).removeRecursively();
    QVERIFY(QDir().mkpath(m_work));
    // British short dates put the day first, so 05/03/2026 is 5 March. Expected values in several
    // tests rest on this.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// Also runs after a failed test, so a locale set in the middle of a test does not reach the next
// one.
void ImportSourceTest::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// Expected entries are in the form of described(). linesBefore counts the lines with words that
// come before the first date line; blank ones do not count.
void ImportSourceTest::journalSplitsAtDateLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("linesBefore");
    // Mixes "\n" and "\r\n" on purpose. The blank line before the second date belongs to neither
    // entry.
    QTest::newRow("bracketed with time and title")
        << QStringLiteral("[2026-03-05 09:30] Walk\nTo the harbour.\n\n[2026-03-06 18:05] Rain\r\nAll day.\r\n")
        << QStringList{QStringLiteral("2026-03-05|09:30|Walk|To the harbour."),
                       QStringLiteral("2026-03-06|18:05|Rain|All day.")}
        << 0;
    // Blank lines go only at the edges of the words; the indentation of a line inside them stays.
    QTest::newRow("bare dates, blank lines around the words dropped")
        << QStringLiteral("2026-03-05\n\n\nFirst.\n  indented second\n\n\n2026-03-06 07:15\nMorning.")
        << QStringList{QStringLiteral("2026-03-05|||First.\n  indented second"),
                       QStringLiteral("2026-03-06|07:15||Morning.")}
        << 0;
    QTest::newRow("the diary's own text export, short dates of the locale")
        << QStringLiteral("05/03/2026\n\nOne.\n\n06/03/2026\n\nTwo.\n\n")
        << QStringList{QStringLiteral("2026-03-05|||One."), QStringLiteral("2026-03-06|||Two.")} << 0;
    QTest::newRow("a date inside a line is words")
        << QStringLiteral("[2026-03-05] Notes\nMet on 2026-03-01 at noon.\nWe said [2026-03-01] too.")
        << QStringList{QStringLiteral("2026-03-05||Notes|Met on 2026-03-01 at noon.\nWe said [2026-03-01] too.")} << 0;
    // 30 February and month 13 open no entry. All three lines therefore count as words before a
    // date, and the line break at the end adds no fourth.
    QTest::newRow("no such date") << QStringLiteral("[2026-02-30] Never\nwords\n2026-13-01\n")
                                  << QStringList() << 3;
    // The text begins with a byte order mark. "My journal" and "exported" make two lines; the
    // blank line after them is not counted.
    QTest::newRow("words before the first date")
        << QStringLiteral("\xfeffMy journal\nexported\n\n[2026-03-05] A\nB")
        << QStringList{QStringLiteral("2026-03-05||A|B")} << 2;
    // One backslash is taken off where a date line follows it, even behind spaces or more
    // backslashes: \2026-03-06 becomes 2026-03-06, and \\[2026-03-07] x becomes \[2026-03-07] x.
    // In \notes no date follows, so the backslash stays.
    QTest::newRow("a date line kept in the entry by a backslash")
        << QStringLiteral("2026-03-05\n\nWords\n\\2026-03-06\n\\\\[2026-03-07] x\n\\notes\n\\ 05/03/2026")
        << QStringList{QStringLiteral("2026-03-05|||Words\n2026-03-06\n\\[2026-03-07] x\n\\notes\n 05/03/2026")} << 0;
    // A date line directly followed by another, or by the end of the text, still makes an entry
    // with an empty body. The time is kept as written, "9:30 PM", and not turned into 21:30.
    QTest::newRow("an empty entry") << QStringLiteral("[2026-03-05 9:30 PM]\n[2026-03-06]")
                                    << QStringList{QStringLiteral("2026-03-05|9:30 PM||"),
                                                   QStringLiteral("2026-03-06|||")}
                                    << 0;
}

void ImportSourceTest::journalSplitsAtDateLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(int, linesBefore);
    const ImportText::Journal journal = ImportText::splitJournal(text);
    QStringList found;
    for (const ImportText::JournalEntry &entry : journal.entries)
        found << described(entry);
    QCOMPARE(found, entries);
    QCOMPARE(journal.linesBeforeFirstDate, linesBefore);
}

void ImportSourceTest::journalReadInBlocksKeepsItsLines()
{
    // A line break of two characters falls across the first megabyte a journal is read in, and
    // a date line begins right after it.
    constexpr qsizetype Block = 1 << 20;
    // Puts the "\r" at index breakAt. With Block - 1 it is the last character of the first block
    // and its "\n" the first of the next; with Block - 2 the pair ends the block; with Block it
    // starts the next one. A pair taken as two breaks would put an extra blank line before "more".
    for (const qsizetype breakAt : {Block - 1, Block - 2, Block}) {
        const QString head = QStringLiteral("2026-03-05\r\n");
        // The head is 12 characters long, so for Block - 1 the filler has 1048575 - 12 = 1048563.
        // The text is plain ASCII, so positions are the same in characters and in UTF-8 bytes.
        const QString filler = QString(breakAt - head.size(), QLatin1Char('w'));
        // The last entry also holds a lone "\r", which has to count as a line break like the other
        // two kinds.
        const ImportText::Journal journal = ImportText::splitJournal(
            head + filler + QStringLiteral("\r\nmore\r\n2026-03-06\r\nSecond\rthird"));
        QCOMPARE(journal.entries.size(), 2);
        QCOMPARE(journal.entries[0].body, filler + QStringLiteral("\nmore"));
        QCOMPARE(journal.entries[1].body, QStringLiteral("Second\nthird"));
    }
}

// The entries are found when the source is made, but their words are fetched later through next().
// A file rewritten in between has to fail the import instead of giving words cut at the old
// places.
void ImportSourceTest::journalChangedWhileImportedImportsNothing()
{
    const QString path = QDir(m_work).filePath(QStringLiteral("journal.txt"));
    const auto write = [&path](const QByteArray &text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    };
    QVERIFY(write("2026-03-05\n\nFirst entry, long enough to be cut.\n\n2026-03-06\n\nSecond.\n"));
    QString error;
    // A null source means failure, with the reason in error. The same holds for
    // ImportSource::folder.
    const std::unique_ptr<ImportSource> source = ImportSource::journal(path, &error);
    QVERIFY2(source, qPrintable(error));
    QCOMPARE(source->total(), 2);
    // Another program writes the journal anew, shorter, after its entries were found.
    QVERIFY(write("2026-03-05\n\nShort.\n"));
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    DiaryStore store;
    // No file exists at this path yet; opening it makes a new, empty diary.
    QVERIFY(store.open(QDir(m_work).filePath(QStringLiteral("diary.mdb"))));
    Result result;
    import(store, *source, &result);
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QLatin1String("was changed while its entries were read")), qPrintable(result.error));
    // An import that fails part of the way leaves nothing behind, not even entries taken before
    // the failure.
    QCOMPARE(store.recordCount(), 0);
}

// A null QDate stands for a name without a usable date, and compares equal to another null one.
void ImportSourceTest::fileNameDates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("date");
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // A name that starts with the year is read as year, month, day, even under a locale that
    // writes the month first.
    QTest::newRow("ISO") << american << QStringLiteral("2026-03-05 walk.md") << QDate(2026, 3, 5);
    QTest::newRow("ISO, our own export's name") << british << QStringLiteral("2026-03-05 17.rtf") << QDate(2026, 3, 5);
    // The locale gives the order of day and month but not the separator: British dates are written
    // with slashes, which a file name cannot hold, and the dashes are accepted instead.
    QTest::newRow("day first where the locale writes it") << british << QStringLiteral("05-03-2026.txt")
                                                          << QDate(2026, 3, 5);
    QTest::newRow("month first where the locale writes it") << american << QStringLiteral("05-03-2026.txt")
                                                            << QDate(2026, 5, 3);
    QTest::newRow("with dots") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("05.03.2026 Tag.txt")
                               << QDate(2026, 3, 5);
    QTest::newRow("no date") << british << QStringLiteral("notes.txt") << QDate();
    // Only a date at the very start of the name counts.
    QTest::newRow("a date later in the name") << british << QStringLiteral("notes 2026-03-05.txt") << QDate();
    QTest::newRow("no such day") << british << QStringLiteral("2026-02-30.txt") << QDate();
    // A further digit directly after the day spoils the match, so 051 is not read as day 05
    // followed by a 1.
    QTest::newRow("more digits") << british << QStringLiteral("2026-03-051.txt") << QDate();
}

void ImportSourceTest::fileNameDates()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QFETCH(QDate, date);
    QLocale::setDefault(locale);
    QCOMPARE(ImportText::dateInFileName(name), date);
}

// The imported date is stored as text, so SortKey has to read the same day back from it. The years
// 1901, 1999 and 2090 matter because the American short form has two year digits: 1/2/01 does not
// tell 1901 from 2001.
void ImportSourceTest::entryDatesReadBackAsTheirDates()
{
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        QLocale::setDefault(locale);
        for (const QDate &date : {QDate(2026, 3, 5), QDate(1999, 12, 31), QDate(1901, 1, 2), QDate(2090, 7, 1)}) {
            const QString text = ImportText::entryDateOf(date);
            QCOMPARE(SortKey::dateOf(text), date);
        }
    }
    // Set again because the loop above ends on the British locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // As a new entry's date is written, where that reads back as the date.
    QCOMPARE(ImportText::entryDateOf(QDate(2026, 3, 5)), QLocale().toString(QDate(2026, 3, 5), QLocale::ShortFormat));
}

// entryOfFile() picks the conversion by the extension and takes it in either case, as "TXT"
// further down shows. Its result is RTF whatever the file was.
void ImportSourceTest::fileContentBecomesAnEntry()
{
    // Markdown keeps its formatting.
    QTextDocument markdown;
    RtfReader::read(ImportText::entryOfFile("# Walk\n\nA **long** walk.\n\n- one\n- two\n", QStringLiteral("md")).toUtf8(),
                    markdown);
    QCOMPARE(markdown.toPlainText(), QStringLiteral("Walk\nA long walk.\none\ntwo"));
    bool bold = false;
    // A run of text with its own format is a fragment of its own, so the bold word appears as
    // exactly "long". Comparing the text too keeps a bold heading from satisfying the check.
    for (QTextBlock block = markdown.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            bold = bold || (it.fragment().text() == QLatin1String("long") &&
                            it.fragment().charFormat().fontWeight() == QFont::Bold);
    }
    QVERIFY(bold);
    // The last block is the item "two"; a text list on it shows that it is still a list item and
    // not a plain paragraph.
    QVERIFY(markdown.lastBlock().textList());
    // Text in the old Windows code page and in UTF-8.
    QCOMPARE(wordsOf(ImportText::entryOfFile("caf\xe9 au lait", QStringLiteral("txt"))), QStringLiteral("caf\u00e9 au lait"));
    // The bytes c3 a9 are valid UTF-8 for é, while the lone e9 above is not and is read in the
    // code page. The asterisks stay, since a .txt file is not read as Markdown.
    QCOMPARE(wordsOf(ImportText::entryOfFile("caf\xc3\xa9 *not bold*", QStringLiteral("TXT"))),
             QStringLiteral("caf\u00e9 *not bold*"));
    // RTF in ASCII stays as written; RTF with bytes of its code page is written anew, same words.
    const QByteArray ascii = "{\\rtf1\\ansi caf\\'e9}";
    QCOMPARE(ImportText::entryOfFile(ascii, QStringLiteral("rtf")), QString::fromLatin1(ascii));
    const QString eightBit = ImportText::entryOfFile("{\\rtf1\\ansi caf\xe9}", QStringLiteral("rtf"));
    // The é has to be an escape by now: a character above 127 in the entry would mean that the raw
    // byte was passed on.
    QVERIFY(std::all_of(eightBit.cbegin(), eightBit.cend(), [](QChar c) { return c.unicode() < 128; }));
    QCOMPARE(wordsOf(eightBit), QStringLiteral("caf\u00e9"));
}

void ImportSourceTest::journalEntryKeepsTimeAndTitle()
{
    QTextDocument document;
    // The angle brackets check that the words are taken literally and not as markup, which would
    // make <harbour> vanish.
    RtfReader::read(ImportText::entryOf({QDate(2026, 3, 5), QStringLiteral("09:30"), QStringLiteral("Walk"),
                                         QStringLiteral("To the <harbour>.\nBack.")})
                        .toUtf8(),
                    document);
    QCOMPARE(document.toPlainText(), QStringLiteral("09:30 Walk\nTo the <harbour>.\nBack."));
    // Time and title form a bold first line, and the words after it go back to normal weight.
    QCOMPARE(document.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(document.lastBlock().begin().fragment().charFormat().fontWeight(), int(QFont::Normal));
    QTextDocument bare;
    // With neither time nor title there is no heading line, and no blank line in its place.
    RtfReader::read(ImportText::entryOf({QDate(2026, 3, 5), QString(), QString(), QStringLiteral("Only words.")}).toUtf8(),
                    bare);
    QCOMPARE(bare.toPlainText(), QStringLiteral("Only words."));
}

// A folder import leaves out what it cannot use, tells why, and carries on. Files of other kinds
// and subfolders are passed over without a word.
void ImportSourceTest::folderGoesOnWithoutWhatItCannotRead()
{
    const QDir folder(m_work);
    QVERIFY(writeFile(folder.filePath(QStringLiteral("2026-03-05 walk.txt")), "A walk."));
    // Tests three things at once: an extension in capitals, a date in the locale's order, and a
    // name that sorts before the others although its date does not.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("06-03-2026.MD")), "**Rain**"));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("2026-03-07.rtf")), "{\\rtf1 Sun.}"));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("notes.txt")), "No date in the name."));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("2026-03-08 photo.jpg")), "not an entry"));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("2026-03-09.txt"))));
    // Too large to be an entry: a sparse file that takes no room.
    QFile huge(folder.filePath(QStringLiteral("2026-03-10 huge.txt")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.resize(65 * 1024 * 1024));
    huge.close();
    // One the person may not read (as root every file can be read).
    const bool canRefuse = ::geteuid() != 0;
    if (canRefuse) {
        QVERIFY(writeFile(folder.filePath(QStringLiteral("2026-03-11 locked.txt")), "secret"));
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("2026-03-11 locked.txt")), {}));
    }
    QString error;
    const std::unique_ptr<ImportSource> source = ImportSource::folder(m_work, &error);
    QVERIFY2(source, qPrintable(error));
    // The six are the files with a known extension: walk, MD, rtf, notes, huge and locked. The
    // .jpg and the folder named like a .txt are not counted. total() therefore counts candidates,
    // not the entries that come out of them.
    QCOMPARE(source->total(), canRefuse ? 6 : 5);
    const Drained drained = drain(*source);
    QStringList entries;
    for (const DiaryStore::ImportedEntry &entry : drained.entries)
        entries << SortKey::dateOf(entry.entryDate).toString(Qt::ISODate) + QLatin1Char(' ') + wordsOf(entry.entry);
    // By name 06-03-2026.MD would come first; it is expected second, where its date puts it.
    QCOMPARE(entries, (QStringList{QStringLiteral("2026-03-05 A walk."), QStringLiteral("2026-03-06 Rain"),
                                   QStringLiteral("2026-03-07 Sun.")}));
    // One problem for each candidate that gave no entry: 6 - 3 = 3, or 5 - 3 = 2 when run as root.
    QCOMPARE(drained.problems.size(), canRefuse ? 3 : 2);
    QVERIFY(drained.problems.filter(QStringLiteral("notes.txt")).size() == 1);
    QVERIFY(drained.problems.filter(QStringLiteral("2026-03-10 huge.txt")).size() == 1);
    if (canRefuse)
        QVERIFY(drained.problems.filter(QStringLiteral("2026-03-11 locked.txt")).size() == 1);
}

// Words before the first date do not stop the import; they are reported beside the entries. The
// blank line after "Exported journal" is not counted, which is why the message speaks of 1 line.
void ImportSourceTest::journalFileWithTextBeforeTheFirstDate()
{
    const QString path = QDir(m_work).filePath(QStringLiteral("journal.txt"));
    QVERIFY(writeFile(path, "Exported journal\n\n[2026-03-05 09:30] Walk\nTo the harbour.\n\n[2026-03-06] Rain\nAll day."));
    QString error;
    const std::unique_ptr<ImportSource> source = ImportSource::journal(path, &error);
    QVERIFY2(source, qPrintable(error));
    QCOMPARE(source->total(), 2);
    const Drained drained = drain(*source);
    QCOMPARE(drained.entries.size(), 2);
    QCOMPARE(wordsOf(drained.entries[0].entry), QStringLiteral("09:30 Walk\nTo the harbour."));
    QCOMPARE(SortKey::dateOf(drained.entries[1].entryDate), QDate(2026, 3, 6));
    QCOMPARE(drained.problems.size(), 1);
    QCOMPARE(drained.problems[0],
             QStringLiteral("1 line before the first date line belongs to no entry and was left out."));
}

// Having nothing to import is an error when the source is made, so the caller gets a null source
// and a message instead of an import of zero entries.
void ImportSourceTest::noEntriesIsTold()
{
    QString error;
    const QString journal = QDir(m_work).filePath(QStringLiteral("journal.txt"));
    QVERIFY(writeFile(journal, "Just words.\nNo dates at all.\n"));
    QVERIFY(!ImportSource::journal(journal, &error));
    QVERIFY2(error.contains(QLatin1String("no entries")), qPrintable(error));
    QVERIFY(!ImportSource::journal(QDir(m_work).filePath(QStringLiteral("missing.txt")), &error));
    QVERIFY2(error.contains(QLatin1String("missing.txt")), qPrintable(error));
    const QString empty = QDir(m_work).filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(!ImportSource::folder(empty, &error));
    QVERIFY2(error.contains(QLatin1String(".rtf, .txt or .md")), qPrintable(error));
    // A path that leads to a file is refused as a folder.
    QVERIFY(!ImportSource::folder(journal, &error));
}

// The fixture has four entries. One is deleted and one rewritten, which leaves three; the import
// adds two, so the diary ends with five.
void ImportSourceTest::backupCopyBringsBackOnlyTheDeletedEntry()
{
    const QString path = QDir(m_work).filePath(QStringLiteral("diary.mdb"));
    QVERIFY(ExchangeFixture::make(path));
    QString copy;
    QVERIFY(DiaryBackup::makeIfDue(path, QDateTime(QDate(2026, 12, 14), QTime(9, 0)), &copy));
    QVERIFY(QFile::exists(copy));
    DiaryStore store;
    QVERIFY(store.open(path));
    const QStringList before = entriesOf(store);
    // The entry of 2026-01-10 is deleted by mistake; another one is changed since the copy.
    QVERIFY(store.moveFirst());
    QVERIFY(store.moveNext());
    QCOMPARE(store.current()->entryDate, QStringLiteral("2026-01-10"));
    const QString lost = store.current()->entry;
    QVERIFY(store.deleteCurrent());
    QVERIFY(store.moveFirst());
    // Only the words change; the date stays 2025-12-31. Entries are matched by more than their
    // date, or the old words would be skipped as already there.
    QVERIFY(store.updateRecord(PendingEdit{QStringLiteral("2025-12-31"), QStringLiteral("{\\rtf1 Old year, rewritten}")}));
    const QByteArray copyBytes = RawDiary::fileBytes(copy);
    // Listed before the copy is opened, so that a file left by reading it would show up in the
    // comparison below.
    const QStringList backups = QDir(DiaryBackup::folderOf(path)).entryList(QDir::Files);

    QString error;
    std::unique_ptr<DiaryReader> reader = DiaryReader::open(copy, &error);
    QVERIFY2(reader, qPrintable(error));
    // The source takes over the reader, so reader is empty afterwards and has to be opened again
    // for the second import.
    const std::unique_ptr<ImportSource> source = ImportSource::diary(std::move(reader));
    Result imported;
    const DiaryStore::ImportCount count = import(store, *source, &imported);
    QVERIFY2(imported, qPrintable(imported.error));
    // The lost entry comes back as it was; the rewritten one's old words come back beside it.
    QCOMPARE(count.imported, 2);
    // The two entries that were neither deleted nor rewritten are found in the diary and not added
    // twice.
    QCOMPARE(count.skipped, 2);
    QVERIFY(source->problems().isEmpty());
    const QStringList after = entriesOf(store);
    QCOMPARE(after.size(), 5);
    for (const QString &entry : before)
        QVERIFY2(after.contains(entry), qPrintable(entry));
    QVERIFY(store.moveFirst());
    bool found = false;
    do {
        // Compares the stored RTF itself and not just its words, so a change in formatting would
        // be noticed too.
        found = found || store.current()->entry == lost;
    } while (store.moveNext() && store.hasCurrent());
    QVERIFY(found);
    // The copy is never changed, and nothing is left beside it.
    QCOMPARE(RawDiary::fileBytes(copy), copyBytes);
    QCOMPARE(QDir(DiaryBackup::folderOf(path)).entryList(QDir::Files), backups);
    // A second import of the same copy brings nothing more.
    reader = DiaryReader::open(copy, &error);
    const std::unique_ptr<ImportSource> again = ImportSource::diary(std::move(reader));
    const DiaryStore::ImportCount second = import(store, *again);
    QCOMPARE(second.imported, 0);
    QCOMPARE(second.skipped, 4);
}

void ImportSourceTest::encryptedDiaryGivesWhatOpens()
{
    const QString other = QDir(m_work).filePath(QStringLiteral("other.mdb"));
    QVERIFY(ExchangeFixture::make(other));
    {
        // The block closes the diary before its file is altered with SQL and opened by a reader.
        DiaryStore store;
        QVERIFY(store.open(other));
        QVERIFY(store.encryptEntries(PassPhrase));
    }
    // Keeps the first 40 characters of the sealed entry and puts others after them, so it can no
    // longer be opened. The other three stay as they were.
    RawDiary::sql(other, QStringLiteral("UPDATE \"Date Sort\" SET \"Entry\" = substr(\"Entry\", 1, 40) || 'AAAA' "
                                        "WHERE \"Entry Date\" = 'someday'"));
    QString error;
    std::unique_ptr<DiaryReader> reader = DiaryReader::open(other, &error);
    QVERIFY(reader && reader->isEncrypted());
    // The reader is unlocked before the source takes it over, since afterwards the test no longer
    // holds it.
    QVERIFY(reader->unlock(PassPhrase));
    const std::unique_ptr<ImportSource> source = ImportSource::diary(std::move(reader));
    const Drained drained = drain(*source);
    QCOMPARE(drained.entries.size(), 3);
    // The damaged entry is named by its date text, which need not be a date, and the entries
    // around it still come through.
    QCOMPARE(drained.problems, QStringList{QStringLiteral("The entry of someday could not be read: it is damaged.")});
    // Into an encrypted diary: sealed under that diary's own key.
    const QString path = QDir(m_work).filePath(QStringLiteral("diary.mdb"));
    DiaryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.encryptEntries(QStringLiteral("another pass phrase")));
    reader = DiaryReader::open(other, &error);
    QVERIFY(reader->unlock(PassPhrase));
    const std::unique_ptr<ImportSource> again = ImportSource::diary(std::move(reader));
    QCOMPARE(import(store, *again).imported, 3);
    // Moves the log into the diary file. Without this the search below could miss words that stand
    // only in the log.
    store.checkpoint();
    QVERIFY(!RawDiary::fileBytes(path).contains("Old year"));
    // The same words do come out through the store, so their absence from the file means that they
    // are sealed and not that they were lost.
    QCOMPARE(entriesOf(store).filter(QStringLiteral("Old year")).size(), 1);
}

// Four locales with two formats each give eight rows.
void ImportSourceTest::ownExportsComeBackAsTheyWere_data()
{
    QTest::addColumn<DiaryExport::Format>("format");
    QTest::addColumn<QLocale>("locale");
    const QList<QPair<const char *, QLocale>> locales = {
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom)},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        // Dates of the locale that read as no date line ("26. 3. 5.").
        {"ko_KR", QLocale(QLocale::Korean, QLocale::SouthKorea)}};
    for (const auto &[name, locale] : locales) {
        QTest::addRow("text, %s", name) << DiaryExport::Format::Text << locale;
        QTest::addRow("rtf files, %s", name) << DiaryExport::Format::RtfFiles << locale;
    }
}

// Goes the whole way round: diary, export, import into a fresh diary, then import into the
// original. Nothing may be lost, split or doubled on the way.
void ImportSourceTest::ownExportsComeBackAsTheyWere()
{
    QFETCH(DiaryExport::Format, format);
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    const QString path = QDir(m_work).filePath(QStringLiteral("diary.mdb"));
    // Words with lines that read as the dates that begin a journal's entries.
    const QString nextWeek = QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat);
    // The exporter has to mark lines that look like dates, or an entry would be split there. The
    // last body already has such backslashes of its own: for \2026-03-09 to come back, one more
    // has to be written, because reading takes one off.
    const QStringList bodies = {
        QStringLiteral("Words of the day\nmore"),
        QStringLiteral("Plans for next week:\n%1\nDentist at ten, then the bank.").arg(nextWeek),
        QStringLiteral("2026-03-09\n[2026-03-09] Notes\n  2026-03-09 09:30\n%1").arg(nextWeek),
        QStringLiteral("\\2026-03-09\n\\\\[2026-03-09] kept\n\\ plain words\n\uFEFF2026-03-09\nafter a mark"),
    };
    // Two entries share 5 March, so neither may replace the other, as exported files with the same
    // name would do. The dates are also entered out of order.
    const QList<QDate> dates = {QDate(2026, 3, 5), QDate(2025, 12, 31), QDate(2026, 3, 5), QDate(2026, 3, 7)};
    {
        // The block closes the store before a reader opens the same file.
        DiaryStore store;
        QVERIFY(store.open(path));
        for (qsizetype at = 0; at < dates.size(); ++at) {
            QTextDocument document;
            document.setPlainText(bodies[at]);
            QVERIFY(store.addNew());
            QVERIFY(store.updateRecord(PendingEdit{QLocale().toString(dates[at], QLocale::ShortFormat),
                                                   QString::fromLatin1(RtfWriter::write(document))}));
        }
    }
    const QString out = QDir(m_work).filePath(format == DiaryExport::Format::Text ? QStringLiteral("diary.txt")
                                                                                 : QStringLiteral("files"));
    QDir().mkpath(QDir(m_work).filePath(QStringLiteral("files")));
    QString error;
    {
        const std::unique_ptr<DiaryReader> reader = DiaryReader::open(path, &error);
        QVERIFY(DiaryExport::write(*reader, format, out, {}, {}, {}, nullptr));
    }
    DiaryStore fresh;
    QVERIFY(fresh.open(QDir(m_work).filePath(QStringLiteral("fresh.mdb"))));
    const std::unique_ptr<ImportSource> source = format == DiaryExport::Format::Text ? ImportSource::journal(out, &error)
                                                                                    : ImportSource::folder(out, &error);
    QVERIFY2(source, qPrintable(error));
    const DiaryStore::ImportCount count = import(fresh, *source);
    QCOMPARE(count.imported, 4);
    // The two entries of the same day differ in their words, so neither may be taken for a copy of
    // the other.
    QCOMPARE(count.skipped, 0);
    DiaryStore original;
    QVERIFY(original.open(path));
    // Compares the order, the words and the date text, so imported dates have to be written the
    // way the program itself wrote them under this locale.
    QCOMPARE(entriesOf(fresh), entriesOf(original));
    // Into the diary they came from, they are all there already.
    const std::unique_ptr<ImportSource> back = format == DiaryExport::Format::Text ? ImportSource::journal(out, &error)
                                                                                  : ImportSource::folder(out, &error);
    const DiaryStore::ImportCount again = import(original, *back);
    // All four are recognised after the way through the export, which works only if it changed
    // nothing that the comparison looks at.
    QCOMPARE(again.skipped, 4);
    QCOMPARE(again.imported, 0);
}

// The moc file is included below because a class with Q_OBJECT is declared in this .cpp and not in
// a header.
QTEST_MAIN(ImportSourceTest)
#include "importsource_test.moc"
