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

    void set(const QString &section, const QString &key, const QString &text);
    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key) const;

    /** Adds a line of the test's own to the log, e.g. to mark when a pause ran. */
    void mark(const QString &line) const { m_log.append(line); }

    QStringList log() const { return m_log; }
    QStringList saves() const;
    void clearLog() { m_log.clear(); }

    /** Makes every later save fail. */
    bool failSaves = false;

private:
    QMap<QString, QString> m_values;
    mutable QStringList m_log;
};
