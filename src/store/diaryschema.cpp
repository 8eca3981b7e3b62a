#include "store/diaryschema.h"

#include "store/diarybackup.h"
#include "store/entrystamps.h"
#include "store/sqlitestatement.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cerrno>
#include <functional>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DiarySchema {
namespace {

QString errorOf(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

Result run(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        return Result::failure(errorOf(query));
    return Result::success();
}

int userVersion(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

Result createIndexAndInfo(QSqlDatabase &database)
{
    for (const QString &statement : {
             QStringLiteral("CREATE INDEX IF NOT EXISTS \"Date Sort Order\" ON \"Date Sort\" "
                            "(\"Sort Key\", \"Entry Date\")"),
             QStringLiteral("CREATE TABLE IF NOT EXISTS \"Diary Info\" "
                            "(\"Name\" TEXT PRIMARY KEY, \"Value\" TEXT NOT NULL)"),
             QStringLiteral("INSERT OR IGNORE INTO \"Diary Info\" VALUES ('Created', '%1')")
                 .arg(QDate::currentDate().toString(Qt::ISODate))}) {
        const Result result = run(database, statement);
        if (!result)
            return result;
    }
    return Result::success();
}

Result setCurrentVersion(QSqlDatabase &database)
{
    return run(database, QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion));
}

// The columns of a new "Date Sort"; the id is explicit and never reused, so that it survives
// VACUUM, a dump and reload, and a recovery, and a deleted entry's id never names another.
QString tableColumns()
{
    return QStringLiteral("\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "\"Entry Date\" TEXT NOT NULL DEFAULT '', "
                          "\"Entry\" TEXT NOT NULL DEFAULT '', "
                          "\"Sort Key\" TEXT NOT NULL DEFAULT '', "
                          "\"Entry Key\" TEXT NOT NULL DEFAULT '', "
                          "\"Version\" TEXT NOT NULL DEFAULT '', "
                          "\"History\" TEXT NOT NULL DEFAULT '', "
                          "\"Changed\" TEXT NOT NULL DEFAULT ''");
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Runs the steps in one transaction: all of them take effect, or none. The write lock is
// taken at once, so that a program writing the diary meanwhile is waited for.
Result inTransaction(QSqlDatabase &database, const std::function<Result()> &steps)
{
    const Result begun = run(database, QStringLiteral("BEGIN IMMEDIATE"));
    if (!begun)
        return begun;
    Result result = steps();
    if (result)
        result = run(database, QStringLiteral("COMMIT"));
    if (!result)
        run(database, QStringLiteral("ROLLBACK"));
    return result;
}

// A "Date Sort" made by another tool gains the sort key column. No entry is touched.
Result addSortKey(QSqlDatabase &database)
{
    if (database.record(QStringLiteral("Date Sort")).contains(QStringLiteral("Sort Key")))
        return Result::success();
    return run(database, QStringLiteral("ALTER TABLE \"Date Sort\" ADD COLUMN \"Sort Key\" "
                                        "TEXT NOT NULL DEFAULT ''"));
}

// Rebuilds "Date Sort" with an explicit id that keeps each record's rowid, so that bookmarks
// and sealed entries (bound to their id) stay valid. Columns, indexes and triggers another
// tool added are kept, and so are views over the table. Every sort key is made anew at the
// next open, in the order of date forms this version reads.
Result giveStableIds(QSqlDatabase &database)
{
    struct Column
    {
        QString name;
        QString type;
        QVariant defaultValue;
        int keyPosition;
    };
    QList<Column> columns;
    QSqlQuery info(database);
    if (!info.exec(QStringLiteral("PRAGMA table_info(\"Date Sort\")")))
        return Result::failure(errorOf(info));
    int keyColumns = 0;
    while (info.next()) {
        columns.append({info.value(1).toString(), info.value(2).toString(), info.value(4), info.value(5).toInt()});
        keyColumns += columns.last().keyPosition > 0 ? 1 : 0;
    }
    const QStringList ours = {QStringLiteral("Entry Date"), QStringLiteral("Entry"), QStringLiteral("Sort Key"),
                              QStringLiteral("Entry Key"), QStringLiteral("Version"), QStringLiteral("History"),
                              QStringLiteral("Changed")};
    QStringList extraDefinitions;
    QStringList extraNames;
    for (const Column &column : std::as_const(columns)) {
        if (ours.contains(column.name, Qt::CaseInsensitive))
            continue;
        // An integer primary key of its own is the rowid, kept as "Id".
        if (keyColumns == 1 && column.keyPosition == 1 &&
            column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            continue;
        if (column.name.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0)
            return Result::failure(QStringLiteral("\"Date Sort\" has a column \"%1\" of its own, which this "
                                                  "program needs for the entries' numbers.").arg(column.name));
        extraNames << quoted(column.name);
        // The default stays, so that rows this program adds get what the other tool expects.
        extraDefinitions << quoted(column.name) + QLatin1Char(' ') + column.type +
                                (column.defaultValue.isNull() ? QString()
                                                              : QStringLiteral(" DEFAULT (%1)").arg(column.defaultValue.toString()));
    }
    // Indexes and triggers of other tools, made again on the new table.
    QStringList others;
    QSqlQuery schema(database);
    if (!schema.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = 'Date Sort' AND "
                                    "type IN ('index', 'trigger') AND sql IS NOT NULL AND name <> 'Date Sort Order'")))
        return Result::failure(errorOf(schema));
    while (schema.next())
        others << schema.value(0).toString();
    // The highest id ever given, when another tool's table counted them.
    qint64 highest = 0;
    QSqlQuery sequence(database);
    if (sequence.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Date Sort'")) && sequence.next())
        highest = sequence.value(0).toLongLong();
    // No read may stay open while the table is dropped.
    info.finish();
    schema.finish();
    sequence.finish();

    const QString extraList = extraNames.isEmpty() ? QString() : QStringLiteral(", ") + extraNames.join(QStringLiteral(", "));
    const QString extraColumns =
        extraDefinitions.isEmpty() ? QString() : QStringLiteral(", ") + extraDefinitions.join(QStringLiteral(", "));
    QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS \"Date Sort (rebuilt)\""),
        QStringLiteral("CREATE TABLE \"Date Sort (rebuilt)\" (%1%2)").arg(tableColumns(), extraColumns),
        QStringLiteral("INSERT INTO \"Date Sort (rebuilt)\" (\"Id\", \"Entry Date\", \"Entry\", \"Sort Key\"%1) "
                       "SELECT rowid, COALESCE(\"Entry Date\", ''), COALESCE(\"Entry\", ''), ''%1 "
                       "FROM \"Date Sort\" ORDER BY rowid")
            .arg(extraList),
        QStringLiteral("DROP TABLE \"Date Sort\""),
        // Views over "Date Sort" stay as they are written; they name the new table once it
        // has the old one's name.
        QStringLiteral("PRAGMA legacy_alter_table = ON"),
        QStringLiteral("ALTER TABLE \"Date Sort (rebuilt)\" RENAME TO \"Date Sort\""),
        QStringLiteral("PRAGMA legacy_alter_table = OFF"),
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'Date Sort', 0 "
                       "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Date Sort')"),
        QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = 'Date Sort'").arg(highest)};
    statements += others;
    for (const QString &statement : std::as_const(statements)) {
        const Result result = run(database, statement);
        if (!result) {
            run(database, QStringLiteral("PRAGMA legacy_alter_table = OFF"));
            return result;
        }
    }
    return Result::success();
}

// Gives the file its new name unless a file has that name already, which is never replaced.
bool moveIntoPlace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Folders that cannot rename without replacing (some network and removable ones) may still
    // link, which never replaces either; the building name is removed afterwards.
    if (::link(source.constData(), target.constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return QFile::rename(from, to);
}

} // namespace

bool createPrivateFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

namespace {

// Builds a file under a name of its own beside the path and gives it the path once it is
// complete, never replacing a file that is there by then (which then stands).
Result buildInPlace(const QString &path, const std::function<Result(const QString &building)> &build)
{
    const QString building =
        path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (!createPrivateFile(building))
        return Result::failure(lastSystemError());
    Result created = build(building);
    if (created && !moveIntoPlace(building, path) && !QFileInfo::exists(path))
        created = Result::failure(lastSystemError());
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    if (!created)
        return created;
    // The new name itself is made durable with the folder that holds it.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return Result::success();
}

} // namespace

Result createDiaryFile(const QString &path)
{
    // A file of the old building name is ours: one left by an interrupted creation goes.
    QFile::remove(path + QStringLiteral(".new"));
    QFile::remove(path + QStringLiteral(".new-journal"));
    // Each start builds under a name of its own, so two first starts at once never build in
    // the same file; the first to finish puts its diary in place and the other opens that one.
    return buildInPlace(path, [](const QString &building) {
        const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        Result created = Result::success();
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(building);
            created = database.open() ? create(database) : Result::failure(database.lastError().text());
            database.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return created;
    });
}

Result writeCopy(sqlite3 *source, const QString &path)
{
    return buildInPlace(path, [source](const QString &building) {
        sqlite3 *target = nullptr;
        Result copied = Result::success();
        if (sqlite3_open_v2(QFile::encodeName(building).constData(), &target, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            copied = Result::failure(Sqlite::errorOf(target));
        } else if (sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main")) {
            const int status = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (status != SQLITE_DONE)
                copied = Result::failure(QString::fromUtf8(sqlite3_errstr(status)));
            else
                copied = Sqlite::execute(target, "PRAGMA journal_mode = DELETE");
        } else {
            copied = Result::failure(Sqlite::errorOf(target));
        }
        sqlite3_close(target);
        return copied;
    });
}

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

Result checkFile(const QString &path)
{
    const QFileInfo info(path);
    const auto fail = [&path](const QString &reason) {
        return Result::failure(QStringLiteral("\"%1\" cannot be opened as a diary: %2").arg(path, reason));
    };
    if (info.isDir())
        return fail(QStringLiteral("it is a folder."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("it cannot be read (%1).").arg(file.errorString()));
    const QByteArray header = file.read(100);
    file.close();
    if (header.isEmpty())
        return fail(QStringLiteral("the file is empty."));
    if (header.mid(4, 15) == "Standard Jet DB" || header.mid(4, 15) == "Standard ACE DB")
        return fail(QStringLiteral("it is a Microsoft Access database, which this program "
                                   "cannot read. Export its entries to a new diary first."));
    if (!header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return fail(QStringLiteral("it is not a diary file."));
    if (header.size() < 100)
        return fail(QStringLiteral("the file is damaged (it ends too early)."));
    if (!info.isWritable())
        return fail(QStringLiteral("the file is read-only, so no entry could be saved."));
    if (!QFileInfo(info.absolutePath()).isWritable())
        return fail(QStringLiteral("its folder is read-only, so no entry could be saved."));
    return Result::success();
}

bool keptWithRollbackJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArrayView("SQLite format 3\0", 16)) && header[18] == 1 &&
           header[19] == 1;
}

Result setAsideForeignLog(const QString &path)
{
    // The header says how the file is kept: 1 with a rollback journal, 2 in WAL mode. A program
    // that keeps the file in WAL mode marks it 2 first; a log beside a file marked 1 is not its
    // own (a file-sync service brought it from another machine, or it outlived the file it
    // belonged to), and SQLite would apply it to this diary.
    if (!QFileInfo::exists(path + QStringLiteral("-wal")) || !keptWithRollbackJournal(path))
        return Result::success();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHHmmsszzz"));
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = path + suffix;
        if (!QFileInfo::exists(from))
            continue;
        const Result kept = DiaryBackup::keepFile(path, from, QFileInfo(from).fileName() + QLatin1Char('.') + stamp +
                                                                  QStringLiteral(".foreign"));
        if (!kept && QFileInfo::exists(from))
            return Result::failure(QStringLiteral("\"%1\" is not this diary's own log and could not be set aside: %2")
                                       .arg(from, kept.error));
    }
    return Result::success();
}

Result recognise(QSqlDatabase &database)
{
    QSqlQuery query(database);
    // Any read makes SQLite check the file's header and schema.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Date Sort'")))
        return Result::failure(QStringLiteral("the file is damaged or not a database (%1).")
                                   .arg(errorOf(query)));
    if (!query.next())
        return Result::failure(QStringLiteral("the database holds no record source \"Date Sort\"."));
    const QSqlRecord fields = database.record(QStringLiteral("Date Sort"));
    if (!fields.contains(QStringLiteral("Entry Date")) || !fields.contains(QStringLiteral("Entry")))
        return Result::failure(
            QStringLiteral("\"Date Sort\" lacks the fields \"Entry Date\" and \"Entry\"."));
    if (userVersion(database) > CurrentVersion)
        return Result::failure(QStringLiteral("it was written by a newer version of Quillo 96."));
    return Result::success();
}

Result configure(QSqlDatabase &database)
{
    // A rollback journal: at rest the diary is its one file, and the journal exists only while a
    // write is under way. A file-sync service then has nothing beside the diary to carry to
    // another machine, where a log or shared-memory file of WAL mode would be applied to that
    // machine's own copy, or would let two programs write at once. A diary that another program
    // holds open in WAL mode stays so until it is opened alone.
    QSqlQuery query(database);
    // The change waits for nobody: a busy diary is opened as it is.
    run(database, QStringLiteral("PRAGMA busy_timeout = 0"));
    const bool changed = query.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    const QSqlError error = query.lastError();
    query.finish();
    if (!changed && !error.databaseText().contains(QLatin1String("locked")))
        return Result::failure(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    // A text that is replaced or deleted is overwritten in the file, not left in free space:
    // an entry that was encrypted leaves no readable former text behind.
    for (const QString &statement : {QStringLiteral("PRAGMA synchronous = FULL"),
                                     QStringLiteral("PRAGMA busy_timeout = 5000"),
                                     QStringLiteral("PRAGMA secure_delete = ON")}) {
        const Result result = run(database, statement);
        if (!result)
            return result;
    }
    return Result::success();
}

Result create(QSqlDatabase &database)
{
    return inTransaction(database, [&database] {
        Result result = run(database, QStringLiteral("CREATE TABLE \"Date Sort\" (%1)").arg(tableColumns()));
        if (result)
            result = createIndexAndInfo(database);
        if (result)
            result = EntryStamps::addTo(Sqlite::handleOf(database), EntryStamps::createdOf(Sqlite::handleOf(database)));
        return result ? setCurrentVersion(database) : result;
    });
}

Result migrate(QSqlDatabase &database)
{
    const int version = userVersion(database);
    if (version == CurrentVersion)
        return Result::success();
    if (version < 0 || version > CurrentVersion)
        return Result::failure(QStringLiteral("the diary's version is unknown."));
    // Every step in one transaction: a diary is either as it was or wholly of this version.
    return inTransaction(database, [&database] {
        // Another start may have migrated the diary while this one waited for it.
        const int version = userVersion(database);
        if (version == CurrentVersion)
            return Result::success();
        // The day the diary was created as it holds it now: a diary another tool made holds none
        // until the step below gives it today, which another copy would give another day.
        const QByteArray created = EntryStamps::createdOf(Sqlite::handleOf(database));
        Result result = Result::success();
        if (version < 1)
            result = addSortKey(database);
        if (result && version < 2)
            result = giveStableIds(database);
        if (result)
            result = createIndexAndInfo(database);
        // Entries that can be merged with another copy's; the day the diary was created is
        // known by now.
        if (result && version < 4)
            result = EntryStamps::addTo(Sqlite::handleOf(database), created);
        return result ? setCurrentVersion(database) : result;
    });
}

} // namespace DiarySchema
