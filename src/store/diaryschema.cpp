#include "store/diaryschema.h"

#include "store/sortkey.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cerrno>
#include <functional>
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
                 .arg(QDate::currentDate().toString(Qt::ISODate)),
             QStringLiteral("PRAGMA user_version = %1").arg(CurrentVersion)}) {
        const Result result = run(database, statement);
        if (!result)
            return result;
    }
    return Result::success();
}

// Runs the steps in one transaction: all of them take effect, or none.
Result inTransaction(QSqlDatabase &database, const std::function<Result()> &steps)
{
    if (!database.transaction())
        return Result::failure(database.lastError().text());
    const Result result = steps();
    if (!result) {
        database.rollback();
        return result;
    }
    if (!database.commit())
        return Result::failure(database.lastError().text());
    return Result::success();
}

// A "Date Sort" made by another tool gains the sort key, computed for every record, and the
// index. No entry is touched.
Result migrateFromForeign(QSqlDatabase &database)
{
    if (!database.record(QStringLiteral("Date Sort")).contains(QStringLiteral("Sort Key"))) {
        const Result added = run(database, QStringLiteral("ALTER TABLE \"Date Sort\" ADD COLUMN \"Sort Key\" "
                                                          "TEXT NOT NULL DEFAULT ''"));
        if (!added)
            return added;
    }
    QSqlQuery select(database);
    select.setForwardOnly(true);
    if (!select.exec(QStringLiteral("SELECT rowid, \"Entry Date\" FROM \"Date Sort\"")))
        return Result::failure(errorOf(select));
    QSqlQuery update(database);
    update.prepare(QStringLiteral("UPDATE \"Date Sort\" SET \"Sort Key\" = ? WHERE rowid = ?"));
    while (select.next()) {
        update.addBindValue(SortKey::of(select.value(1).toString(), select.value(0).toLongLong()));
        update.addBindValue(select.value(0).toLongLong());
        if (!update.exec())
            return Result::failure(errorOf(update));
    }
    return createIndexAndInfo(database);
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

Result createDiaryFile(const QString &path)
{
    // A file of this name is ours: one left by an interrupted creation is made again.
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    QFile::remove(building + QStringLiteral("-journal"));
    if (!createPrivateFile(building))
        return Result::failure(lastSystemError());
    const QString connection = QStringLiteral("create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    Result created = Result::success();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(building);
        created = database.open() ? create(database) : Result::failure(database.lastError().text());
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (created && !QFile::rename(building, path))
        created = Result::failure(QFileInfo::exists(path) ? QStringLiteral("another file took its name.")
                                                          : lastSystemError());
    if (!created) {
        QFile::remove(building);
        return created;
    }
    // The new name itself is made durable with the folder that holds it.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return Result::success();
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
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next())
        return Result::failure(errorOf(query));
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return Result::failure(QStringLiteral("the journal cannot be kept beside the file."));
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
        const Result created = run(database, QStringLiteral("CREATE TABLE \"Date Sort\" ("
                                                            "\"Entry Date\" TEXT NOT NULL DEFAULT '', "
                                                            "\"Entry\" TEXT NOT NULL DEFAULT '', "
                                                            "\"Sort Key\" TEXT NOT NULL DEFAULT '')"));
        return created ? createIndexAndInfo(database) : created;
    });
}

Result migrate(QSqlDatabase &database)
{
    switch (userVersion(database)) {
    case CurrentVersion:
        return Result::success();
    case 0:
        return inTransaction(database, [&database] { return migrateFromForeign(database); });
    default:
        return Result::failure(QStringLiteral("the diary's version is unknown."));
    }
}

} // namespace DiarySchema
