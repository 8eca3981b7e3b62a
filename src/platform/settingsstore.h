#pragma once

#include <QList>
#include <QString>

#include <memory>

/** One value of a change to the settings store. */
struct SettingsValue
{
    QString section;
    QString key;
    QString text;
};

/** Values proven to fit the store, waiting to be put in force together. Destroyed before
 *  commit(), they leave the store as it was. */
class PreparedSettings
{
public:
    virtual ~PreparedSettings() = default;

    /** Puts every value in force at once. False when that failed; the store is as it was then. */
    virtual bool commit() = 0;
};

/** The per-user store of text values, addressed by application, section and key. */
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    /** The stored text, even when it is empty; the default only when the key is missing. */
    virtual QString get(const QString &application, const QString &section, const QString &key,
                        const QString &defaultText = QString()) const = 0;

    /** Stores the text and makes sure it has reached the disk before returning. False when the
     *  store could not be written. */
    virtual bool save(const QString &application, const QString &section, const QString &key,
                      const QString &text) = 0;

    /** Tries the values on disk without putting them in force, so that what can stop a write
     *  (a full disk, a file or folder that cannot be written) shows first: a change of the
     *  settings that must go together with another change (the diary's) is prepared first and
     *  committed once that other change succeeded, and the other change is undone should the
     *  commit still fail. Null when the values could not be written; nothing changed then. */
    virtual std::unique_ptr<PreparedSettings> prepare(const QString &application,
                                                      const QList<SettingsValue> &values) = 0;
};
