#include "store/diarylocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace DiaryLocation {
namespace {

// Makes one folder private to its owner; an existing one is left as it is.
bool makePrivateFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(path).isDir();
}

} // namespace

QString dataFolder()
{
    // Named here rather than from the application's name, so that every tool of ours and every
    // test finds the same folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillo 96");
}

QString resolve(const QString &dataPath)
{
    if (dataPath.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(dataPath))
        return QDir::cleanPath(dataPath);
    return QDir::cleanPath(QDir(dataFolder()).absoluteFilePath(dataPath));
}

Result makeFolderFor(const QString &diaryPath)
{
    const QString folder = QFileInfo(diaryPath).absolutePath();
    if (QFileInfo(folder).isDir())
        return Result::success();
    const QString data = QDir::cleanPath(dataFolder());
    const bool insideData = folder == data || folder.startsWith(data + QLatin1Char('/'));
    // The data folder itself holds private files only; its parents are ordinary folders.
    if (insideData && !QFileInfo(data).isDir() &&
        (!QDir().mkpath(QFileInfo(data).absolutePath()) || !makePrivateFolder(data)))
        return Result::failure(QStringLiteral("The folder \"%1\" cannot be made: %2")
                                   .arg(data, QString::fromLocal8Bit(std::strerror(errno))));
    if (!QDir().mkpath(folder))
        return Result::failure(QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    return Result::success();
}

} // namespace DiaryLocation
