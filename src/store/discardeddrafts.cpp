/*
 * Keeps a list of owners in one text file, one to a line: remember and forget read the whole list
 * through all, change it and write it back.
 */
#include "store/discardeddrafts.h"

#include "store/diarylocation.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace DiscardedDrafts {
namespace {

QString listPath()
{
    return QDir(DiaryLocation::dataFolder()).filePath(QStringLiteral("Discarded Drafts"));
}

bool write(const QStringList &owners)
{
    // An empty list is kept as no file at all; a file already missing counts as success.
    if (owners.isEmpty())
        return QFile::remove(listPath()) || !QFile::exists(listPath());
    if (!DiaryLocation::makeFolderFor(listPath()))
        return false;
    // The old list stays in place until commit replaces it with the complete new one.
    QSaveFile file(listPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(owners.join(QLatin1Char('\n')).toUtf8() + '\n');
    return file.commit();
}

} // namespace

QStringList all()
{
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool remember(const QString &owner)
{
    QStringList owners = all();
    if (!owners.contains(owner))
        owners << owner;
    return write(owners);
}

void forget(const QStringList &owners)
{
    QStringList kept = all();
    for (const QString &owner : owners)
        kept.removeAll(owner);
    write(kept);
}

} // namespace DiscardedDrafts
