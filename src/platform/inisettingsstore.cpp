#include "platform/inisettingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

QString settingsKey(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

// Creates the settings file private to the user before anything is written into it, so that no
// value ever sits in a file that others can read.
void createPrivately(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        return;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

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
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString IniSettingsStore::fileName(const QString &application)
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    return settings.fileName();
}
