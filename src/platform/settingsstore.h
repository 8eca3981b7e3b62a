#pragma once

#include <QString>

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
};
