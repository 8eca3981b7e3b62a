/*
 * Makes the diary files the benchmarks run on, all in one temporary folder. A diary of a given
 * size is filled over a plain SQLite connection, and its path is remembered, so later requests for
 * that size get the same file. Copies start from that file, which keeps the shared diary unchanged
 * when a benchmark edits or encrypts its own.
 */
#include "diarygenerator.h"

#include "store/diarystore.h"
#include "store/sortkey.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString entryText(QRandomGenerator &random)
{
    QString text = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation Serif;}}"
                                  "{\\colortbl ;}\\viewkind4\r\n\\pard\\ql ");
    while (text.size() < 2000)
        text += QStringLiteral("{Today I walked %1 miles and wrote a page. }{\\b bold %2 }")
                    .arg(random.bounded(20))
                    .arg(random.bounded(1000));
    return text + QStringLiteral("\r\n}\r\n");
}

// Creates (once per size) a diary through the store, then fills it in one transaction.
} // namespace

QString diary(int entries)
{
    static std::map<int, QString> made;
    if (const auto found = made.find(entries); found != made.end())
        return found->second;
    const QString path = folder().filePath(QStringLiteral("diary-%1.mdb").arg(entries));
    {
        DiaryStore store;
        store.open(path);
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        database.setDatabaseName(path);
        database.open();
        database.transaction();
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("INSERT INTO \"Date Sort\" (rowid, \"Entry Date\", \"Entry\", \"Sort Key\") VALUES (?, ?, ?, ?)"));
        // The fixed seed gives the same dates and texts on every run, and a smaller diary holds
        // the same entries as the start of a larger one.
        QRandomGenerator random(7);
        for (int id = 1; id <= entries; ++id) {
            // Offsets of 0 to 12999 days reach from 01-01-1990 to 08-04-2025; dates may repeat.
            const QString date = QDate(1990, 1, 1).addDays(random.bounded(13000)).toString(QStringLiteral("MM-dd-yyyy"));
            insert.addBindValue(id);
            insert.addBindValue(date);
            insert.addBindValue(entryText(random));
            insert.addBindValue(SortKey::of(date, id));
            insert.exec();
        }
        database.commit();
        // Moves what is still in the write-ahead log into the main file, since diaryCopy copies
        // that file alone.
        QSqlQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), database);
        database.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection being removed, hence the block
    // above.
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    made.emplace(entries, path);
    return path;
}


QString benchFile(const QString &name)
{
    return folder().filePath(name);
}

QString benchPassPhrase()
{
    return QStringLiteral("a pass phrase for the benchmarks");
}

QString diaryCopy(int entries, bool encrypted)
{
    static int copies = 0;
    // The counter keeps names distinct, as QFile::copy does not overwrite an existing file.
    const QString path = folder().filePath(QStringLiteral("copy-%1-%2.mdb").arg(entries).arg(++copies));
    QFile::copy(diary(entries), path);
    if (encrypted) {
        DiaryStore store;
        store.open(path);
        store.encryptEntries(benchPassPhrase());
    }
    return path;
}
