#include "platform/runinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <QLockFile>
#include <QUuid>

namespace {

QString lockPath(const QString &id)
{
    // Only ids of our own making name a file; anything else names none.
    const QString safe = QUuid::fromString(id).isNull() ? QString() : QUuid::fromString(id).toString(QUuid::WithoutBraces);
    return QDir::temp().filePath(QStringLiteral("quillo96-run-%1.lock").arg(safe));
}

} // namespace

RunInstance::RunInstance()
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_lock(std::make_unique<QLockFile>(lockPath(m_id)))
{
    // A lock never goes stale by age: only the end of this process frees it.
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
}

RunInstance::~RunInstance() = default;

void RunInstance::release()
{
    m_lock->unlock();
}

QString RunInstance::machine()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    // The user's own settings folder tells two users, or two homes, of one machine apart.
    id += '|' + QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(32));
}

bool RunInstance::isRunning(const QString &id)
{
    if (QUuid::fromString(id).isNull())
        return false;
    QLockFile probe(lockPath(id));
    probe.setStaleLockTime(0);
    // A lock left by a process that has ended is stale and taken over; one held by a live run
    // is not. Taken, the probe frees it again at once.
    return !probe.tryLock(0) && probe.error() == QLockFile::LockFailedError;
}
