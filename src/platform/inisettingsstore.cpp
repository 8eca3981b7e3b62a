#include "platform/inisettingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Creates the settings file private to the user before anything is written into it, so that no
// value ever sits in a file that others can read.
void createPrivately(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        return;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.setPermissions(OwnerOnly);
}

// Makes a rename in the folder last through a power cut.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// A whole new settings file beside the real one; committing renames it over the real one, which
// replaces the file at once, so the store never holds half of the change.
class IniPreparedSettings : public PreparedSettings
{
public:
    IniPreparedSettings(QString aside, QString target)
        : m_aside(std::move(aside)), m_target(std::move(target))
    {
    }

    ~IniPreparedSettings() override
    {
        if (!m_aside.isEmpty())
            QFile::remove(m_aside);
    }

    bool commit() override
    {
        if (m_aside.isEmpty())
            return false;
        if (std::rename(QFile::encodeName(m_aside).constData(), QFile::encodeName(m_target).constData()) != 0)
            return false;
        m_aside.clear();
        syncFolder(QFileInfo(m_target).absolutePath());
        return true;
    }

private:
    QString m_aside;
    QString m_target;
};

} // namespace

QString IniSettingsStore::get(const QString &application, const QString &section,
                              const QString &key, const QString &defaultText) const
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    const QVariant value = settings.value(settingsKey(section, key));
    if (!value.isValid())
        return defaultText;
    return value.toString();
}

bool IniSettingsStore::save(const QString &application, const QString &section, const QString &key,
                            const QString &text)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    createPrivately(settings.fileName());
    settings.setValue(settingsKey(section, key), text);
    // The program may end at once right after a save, so the value must be on disk now.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    QFile::setPermissions(settings.fileName(), OwnerOnly);
    return true;
}

std::unique_ptr<PreparedSettings> IniSettingsStore::prepare(const QString &application,
                                                            const QList<SettingsValue> &values)
{
    const QString target = fileName(application);
    const QFileInfo targetInfo(target);
    // A settings file the user may not write is not replaced behind their back either.
    if (targetInfo.exists() && !targetInfo.isWritable())
        return nullptr;
    if (!QDir().mkpath(targetInfo.absolutePath()))
        return nullptr;

    // The new file starts as a copy of the current one; a temporary file is private from the start.
    QTemporaryFile aside(target + QStringLiteral(".XXXXXX"));
    if (!aside.open())
        return nullptr;
    aside.setAutoRemove(false);
    const QString asideName = aside.fileName();
    auto prepared = std::make_unique<IniPreparedSettings>(asideName, target);
    if (targetInfo.exists()) {
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly) || aside.write(current.readAll()) != current.size())
            return nullptr;
    }
    if (!aside.flush())
        return nullptr;
    aside.close();

    {
        QSettings settings(asideName, QSettings::IniFormat);
        for (const SettingsValue &value : values)
            settings.setValue(settingsKey(value.section, value.key), value.text);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return nullptr;
    }
    if (!QFile::setPermissions(asideName, OwnerOnly))
        return nullptr;
    return prepared;
}

QString IniSettingsStore::fileName(const QString &application)
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    return settings.fileName();
}
