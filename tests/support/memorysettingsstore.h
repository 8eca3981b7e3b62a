#pragma once

#include "platform/settingsstore.h"

#include <QMap>
#include <QStringList>

/** A settings store in memory that logs every call as "get Section/Key" or
 *  "save Section/Key=Text", so that a test can check what was read and written, and when. */
class MemorySettingsStore : public SettingsStore
{
public:
    QString get(const QString &application, const QString &section, const QString &key,
                const QString &defaultText = QString()) const override;
    bool save(const QString &application, const QString &section, const QString &key,
              const QString &text) override;
    /** Logs each value as a save when it is prepared; the values take effect at commit. */
    std::unique_ptr<PreparedSettings> prepare(const QString &application,
                                              const QList<SettingsValue> &values) override;

    void set(const QString &section, const QString &key, const QString &text);
    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key) const;

    /** Adds a line of the test's own to the log, e.g. to mark when a pause ran. */
    void mark(const QString &line) const { m_log.append(line); }

    QStringList log() const { return m_log; }
    QStringList saves() const;
    void clearLog() { m_log.clear(); }

    /** Makes every later save and prepared change fail. */
    bool failSaves = false;
    /** Makes every later commit of a prepared change fail. */
    bool failCommits = false;

private:
    QMap<QString, QString> m_values;
    mutable QStringList m_log;
};
