#include "store/sqlitestatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

SqliteStatement::SqliteStatement(sqlite3 *connection, const char *sql) : m_connection(connection)
{
    m_status = sqlite3_prepare_v2(connection, sql, -1, &m_statement, nullptr);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bind(int index, QByteArrayView text)
{
    // A null pointer would bind NULL; an empty text stays an empty text.
    sqlite3_bind_text64(m_statement, index, text.data() ? text.data() : "", static_cast<sqlite3_uint64>(text.size()),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
}

Result SqliteStatement::execute()
{
    if (!prepared())
        return Result::failure(Sqlite::errorOf(m_connection));
    const int status = sqlite3_step(m_statement);
    sqlite3_reset(m_statement);
    if (status != SQLITE_DONE && status != SQLITE_ROW)
        return Result::failure(Sqlite::errorOf(m_connection));
    return Result::success();
}

QByteArrayView SqliteStatement::bytes(int column) const
{
    return Sqlite::bytes(m_statement, column);
}

namespace Sqlite {

sqlite3 *handleOf(const QSqlDatabase &database)
{
    const QVariant value = database.driver() ? database.driver()->handle() : QVariant();
    if (!value.isValid() || qstrcmp(value.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(value.data());
}

QString errorOf(sqlite3 *connection)
{
    return QString::fromUtf8(sqlite3_errmsg(connection));
}

Result execute(sqlite3 *connection, const char *sql)
{
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Result::failure(errorOf(connection));
    return Result::success();
}

QByteArrayView bytes(sqlite3_stmt *statement, int column)
{
    // Text comes back as UTF-8 (converted only in a diary whose encoding is UTF-16); bytes that
    // are not valid UTF-8, and blobs, come back as they are stored.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QByteArrayView(data, data ? sqlite3_column_bytes(statement, column) : 0);
}

} // namespace Sqlite
