#pragma once

#include "store/result.h"

#include <sqlite3.h>

#include <QByteArrayView>
#include <QString>

/** One prepared SQLite statement, finalized when it goes out of scope. The store's hot paths
 *  and the work that goes through every entry talk to SQLite directly through it. */
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *connection, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool prepared() const { return m_status == SQLITE_OK; }
    sqlite3_stmt *get() const { return m_statement; }

    void bind(int index, qint64 value);
    /** Binds the bytes as text, copied. */
    void bind(int index, QByteArrayView text);
    /** Runs a statement that returns no rows. */
    Result execute();
    /** A column of the current row as the bytes SQLite holds; empty for NULL. */
    QByteArrayView bytes(int column) const;

private:
    sqlite3 *m_connection;
    sqlite3_stmt *m_statement = nullptr;
    int m_status = SQLITE_ERROR;
};

class QSqlDatabase;

namespace Sqlite {

/** The SQLite connection under a Qt one; nothing when it is not open or not SQLite. */
sqlite3 *handleOf(const QSqlDatabase &database);

/** The text of the connection's last failure. */
QString errorOf(sqlite3 *connection);

/** Runs SQL that returns no rows. */
Result execute(sqlite3 *connection, const char *sql);

/** The bytes of a column of the statement's current row; empty for NULL. */
QByteArrayView bytes(sqlite3_stmt *statement, int column);

} // namespace Sqlite
