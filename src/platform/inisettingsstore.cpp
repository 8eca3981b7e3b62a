#include "platform/inisettingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>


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

// Values proven to fit: the whole new settings file was written once beside the real one, so
// the one write left (through QSettings, which replaces the file at once and keeps its own view
// of it in step) meets a store that takes it.
class IniPreparedSettings : public PreparedSettings
{
public:
    IniPreparedSettings(IniSettingsStore &store, QString application, QList<SettingsValue> values)
        : m_store(store), m_application(std::move(application)), m_values(std::move(values))
    {
    }

    bool commit() override { return m_store.saveAll(m_application, m_values); }

private:
    IniSettingsStore &m_store;
    QString m_application;
    QList<SettingsValue> m_values;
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

bool IniSettingsStore::saveAll(const QString &application, const QList<SettingsValue> &values)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    createPrivately(settings.fileName());
    for (const SettingsValue &value : values)
        settings.setValue(settingsKey(value.section, value.key), value.text);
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

    // The whole new file is written once beside the real one, private from the start, and
    // removed again: when the disk is full or the folder cannot be written, nothing else has
    // changed yet.
    QTemporaryFile aside(target + QStringLiteral(".XXXXXX"));
    if (!aside.open())
        return nullptr;
    if (targetInfo.exists()) {
        QFile current(target);
        if (!current.open(QIODevice::ReadOnly) || aside.write(current.readAll()) != current.size())
            return nullptr;
    }
    if (!aside.flush())
        return nullptr;
    aside.close();
    {
        QSettings settings(aside.fileName(), QSettings::IniFormat);
        for (const SettingsValue &value : values)
            settings.setValue(settingsKey(value.section, value.key), value.text);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return nullptr;
    }
    return std::make_unique<IniPreparedSettings>(*this, application, values);
}

QString IniSettingsStore::fileName(const QString &application)
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, application, application);
    return settings.fileName();
}
