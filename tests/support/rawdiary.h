#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/** A diary file as another program sees it, for checks behind the store's back. */
namespace RawDiary {

/** The file's bytes; empty when it cannot be read. */
QByteArray fileBytes(const QString &path);

/** Runs SQL statements separated by ";" through a connection of its own and returns the rows
 *  of the queries, each value as text. */
QList<QStringList> sql(const QString &path, const QString &statements);

} // namespace RawDiary
