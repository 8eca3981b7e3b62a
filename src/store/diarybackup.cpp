#include "store/diarybackup.h"

#include "store/conflictcopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DiaryBackup {
namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHHmmss");

QRegularExpression copyPattern(const QString &diaryPath)
{
    return QRegularExpression(QStringLiteral("^") +
                              QRegularExpression::escape(QFileInfo(diaryPath).fileName()) +
                              QStringLiteral("\\.(\\d{4}-\\d{2}-\\d{2}T\\d{6})\\.backup$"));
}

QDateTime timeOf(const QString &copy, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(QFileInfo(copy).fileName());
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), TimeFormat) : QDateTime();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies the diary page by page through SQLite, so that the copy is one consistent state of
// the diary even while another connection writes to it.
Result copyDatabase(const QString &source, const QString &target)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    Result result;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        result = Result::failure(QString::fromUtf8(sqlite3_errmsg(from && sqlite3_errcode(from) != SQLITE_OK ? from : to)));
    } else {
        sqlite3_busy_timeout(from, 5000);
        sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            result = Result::failure(QString::fromUtf8(sqlite3_errmsg(to)));
        } else {
            const int status = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (status != SQLITE_DONE)
                result = Result::failure(QString::fromUtf8(sqlite3_errstr(status)));
            else if (sqlite3_exec(to, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
                result = Result::failure(QString::fromUtf8(sqlite3_errmsg(to)));
        }
    }
    sqlite3_close(to);
    sqlite3_close(from);
    return result;
}

} // namespace

QString folderOf(const QString &diaryPath)
{
    return QFileInfo(diaryPath).absoluteDir().filePath(QStringLiteral("backups"));
}

QStringList copiesOf(const QString &diaryPath)
{
    const QRegularExpression pattern = copyPattern(diaryPath);
    QStringList copies;
    for (const QString &name : QDir(folderOf(diaryPath)).entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            copies << QDir(folderOf(diaryPath)).filePath(name);
    std::sort(copies.begin(), copies.end(), [&pattern](const QString &a, const QString &b) {
        return timeOf(a, pattern) > timeOf(b, pattern);
    });
    return copies;
}

bool isDue(const QString &diaryPath, const QDateTime &now)
{
    const QStringList copies = copiesOf(diaryPath);
    if (copies.isEmpty())
        return true;
    const QDateTime newest = timeOf(copies.first(), copyPattern(diaryPath));
    return !newest.isValid() || newest.secsTo(now) >= 24 * 60 * 60 || newest > now;
}

namespace {

// Copies and their replacement take turns: a daily copy still being written when the entries
// become encrypted is replaced with the others, never left behind.
QMutex &copiesLock()
{
    static QMutex lock;
    return lock;
}

// Makes the folder of copies when it is missing, private to its owner; one that was there
// already keeps its mode, which its owner chose.
bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Writes a copy of the diary now; the caller holds the copies' lock.
Result makeCopy(const QString &diaryPath, const QDateTime &now, QString *written)
{
    const QString folder = folderOf(diaryPath);
    const auto fail = [&folder](const QString &reason) {
        return Result::failure(QStringLiteral("The daily copy of the diary could not be written to \"%1\": %2")
                                   .arg(folder, reason));
    };
    // A folder made here is private to its owner; one that was there already keeps its mode,
    // which its owner chose.
    if (!makeFolder(folder))
        return fail(QStringLiteral("the folder cannot be made."));

    const QString name = QFileInfo(diaryPath).fileName() + QLatin1Char('.') + now.toString(TimeFormat) +
                         QStringLiteral(".backup");
    const QString target = QDir(folder).filePath(name);
    // The copy is made under a temporary name and renamed when whole, so that no half copy
    // ever stands among the copies.
    const QString partial = target + QStringLiteral(".partial");
    // A copy cut short (the program ended during it) is of no use; ours are cleared away.
    const QRegularExpression pattern = copyPattern(diaryPath);
    for (const QString &leftover : QDir(folder).entryList({QStringLiteral("*.backup.partial")}, QDir::Files))
        if (pattern.match(leftover.chopped(8)).hasMatch())
            QFile::remove(QDir(folder).filePath(leftover));
    const int descriptor = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return fail(systemError());
    ::close(descriptor);
    const Result copied = copyDatabase(diaryPath, partial);
    if (!copied) {
        QFile::remove(partial);
        return fail(copied.error);
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString error = systemError();
        QFile::remove(partial);
        return fail(error);
    }
    if (written)
        *written = target;
    return Result::success();
}

// Overwrites a file's bytes with zeros on the disk before it is removed, so that what it held
// is not left in the free blocks of the file system by its removal alone.
bool overwriteAndRemove(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0) {
            const QByteArray zeros(64 * 1024, '\0');
            for (off_t done = 0; done < status.st_size;) {
                const auto chunk = static_cast<size_t>(std::min<off_t>(zeros.size(), status.st_size - done));
                const ssize_t wrote = ::pwrite(descriptor, zeros.constData(), chunk, done);
                if (wrote <= 0)
                    break;
                done += wrote;
            }
            ::fsync(descriptor);
        }
        ::close(descriptor);
    }
    return QFile::remove(path);
}

} // namespace

Result makeIfDue(const QString &diaryPath, const QDateTime &now, QString *written)
{
    const QMutexLocker locked(&copiesLock());
    if (!isDue(diaryPath, now))
        return Result::success();
    const Result made = makeCopy(diaryPath, now, written);
    if (!made)
        return made;
    const QStringList copies = copiesOf(diaryPath);
    for (qsizetype index = KeptCopies; index < copies.size(); ++index)
        QFile::remove(copies[index]);
    return Result::success();
}

Result replaceAll(const QString &diaryPath, const QDateTime &now, int *replaced)
{
    const QMutexLocker locked(&copiesLock());
    if (replaced)
        *replaced = 0;
    // The other files kept here (conflict copies merged, logs set aside) hold entries as they
    // were too: they go like the older copies.
    for (const QString &file : keptFilesOf(diaryPath)) {
        if (!overwriteAndRemove(file))
            return Result::failure(QStringLiteral("The older copy \"%1\" could not be removed.").arg(file));
        if (replaced)
            ++*replaced;
    }
    const QStringList older = copiesOf(diaryPath);
    if (older.isEmpty())
        return Result::success();
    // A copy of this very second would take the name of one being replaced: one second later.
    QDateTime time = now;
    for (const QString &copy : older)
        if (timeOf(copy, copyPattern(diaryPath)) >= time)
            time = timeOf(copy, copyPattern(diaryPath)).addSecs(1);
    QString fresh;
    const Result made = makeCopy(diaryPath, time, &fresh);
    if (!made)
        return made;
    for (const QString &copy : older) {
        if (!overwriteAndRemove(copy))
            return Result::failure(QStringLiteral("The older copy \"%1\" could not be removed.").arg(copy));
        if (replaced)
            ++*replaced;
    }
    return Result::success();
}

QStringList keptFilesOf(const QString &diaryPath)
{
    const QDir folder(folderOf(diaryPath));
    const QString diaryName = QFileInfo(diaryPath).fileName();
    const QRegularExpression numbered(QStringLiteral("\\.\\d+$"));
    QStringList kept;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QString original = name;
        original.remove(numbered);
        const bool setAside = name.startsWith(diaryName + QLatin1Char('-')) && original.endsWith(QLatin1String(".foreign"));
        if (setAside || ConflictCopies::isCopyOf(diaryPath, original))
            kept << folder.filePath(name);
    }
    return kept;
}

void pruneKept(const QString &diaryPath)
{
    QStringList copies;
    for (const QString &file : keptFilesOf(diaryPath)) {
        if (!file.endsWith(QLatin1String(".foreign")))
            copies << file;
    }
    std::sort(copies.begin(), copies.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).lastModified() > QFileInfo(b).lastModified();
    });
    for (qsizetype index = KeptCopies; index < copies.size(); ++index)
        QFile::remove(copies[index]);
}

Result keepFile(const QString &diaryPath, const QString &file, const QString &name, QString *keptAs)
{
    const QString folder = folderOf(diaryPath);
    if (!makeFolder(folder))
        return Result::failure(QStringLiteral("The folder \"%1\" cannot be made.").arg(folder));
    // Under its own name, or with a number after it when that is taken; never over another file.
    QString target = QDir(folder).filePath(name);
    for (int number = 2; QFileInfo::exists(target); ++number)
        target = QDir(folder).filePath(name + QLatin1Char('.') + QString::number(number));
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        return Result::failure(systemError());
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    if (keptAs)
        *keptAs = target;
    return Result::success();
}

} // namespace DiaryBackup
