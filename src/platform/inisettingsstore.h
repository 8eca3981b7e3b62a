#pragma once

#include "platform/settingsstore.h"

/** The settings store as an INI file per application in the user's configuration folder
 *  (on Linux "~/.config/<application>/<application>.ini"). The file is private to the user. */
class IniSettingsStore : public SettingsStore
{
public:
    QString get(const QString &application, const QString &section, const QString &key,
                const QString &defaultText = QString()) const override;
    bool save(const QString &application, const QString &section, const QString &key,
              const QString &text) override;
    std::unique_ptr<PreparedSettings> prepare(const QString &application,
                                              const QList<SettingsValue> &values) override;
    /** Stores every value in one write of the file, which replaces it at once. */
    bool saveAll(const QString &application, const QList<SettingsValue> &values);

    /** The file that holds the settings of an application. */
    static QString fileName(const QString &application);
};
