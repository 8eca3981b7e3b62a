/*
 * Reads a diary file directly, either as bytes or through a separate SQLite connection that lasts
 * for one call. A failing statement gives a warning and the following ones still run.
 */
#include "support/rawdiary.h"

#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace RawDiary {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QList<QStringList> sql(const QString &path, const QString &statements)
{
    QList<QStringList> rows;
    const QString name = QStringLiteral("outside");
    {
        // The inner braces destroy the query and the database handle before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            // The text is cut at every semicolon, so statements must not hold one inside a
            // literal.
            for (const QString &part : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!query.exec(part))
                    qWarning() << "sql failed:" << part;
                while (query.isSelect() && query.next()) {
                    QStringList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i).toString();
                    rows << row;
                }
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

} // namespace RawDiary
