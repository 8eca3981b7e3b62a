/*
 * Keeps settings in a map under "Section/Key" and writes a log line for each get, save, prepare
 * value and commit. set, contains and value reach the map without logging, so a test can seed and
 * inspect values while the log shows only the calls of the code under test.
 */
#include "support/memorysettingsstore.h"

namespace {

QString path(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString MemorySettingsStore::get(const QString &application, const QString &section,
                                 const QString &key, const QString &defaultText) const
{
    // The application name is not part of the map key, so this assertion is what notices a
    // different one.
    Q_ASSERT(application == QLatin1String("Quillo 96"));
    m_log.append(QStringLiteral("get ") + path(section, key));
    const auto found = m_values.constFind(path(section, key));
    return found == m_values.constEnd() ? defaultText : found.value();
}

bool MemorySettingsStore::save(const QString &application, const QString &section,
                               const QString &key, const QString &text)
{
    Q_ASSERT(application == QLatin1String("Quillo 96"));
    m_log.append(QStringLiteral("save ") + path(section, key) + QLatin1Char('=') + text);
    // Tested after logging, so a refused save still appears in saves() while the map stays as it
    // was.
    if (failSaves)
        return false;
    m_values.insert(path(section, key), text);
    return true;
}

std::unique_ptr<PreparedSettings> MemorySettingsStore::prepare(const QString &application,
                                                               const QList<SettingsValue> &values)
{
    Q_ASSERT(application == QLatin1String("Quillo 96"));
    for (const SettingsValue &value : values)
        m_log.append(QStringLiteral("save ") + path(value.section, value.key) + QLatin1Char('=') + value.text);
    if (failSaves)
        return nullptr;

    class Prepared : public PreparedSettings
    {
    public:
        // Takes its own copy of the values but only a reference to the store, which must outlive
        // the prepared change.
        Prepared(MemorySettingsStore &store, QList<SettingsValue> values) : m_store(store), m_values(std::move(values)) {}
        bool commit() override
        {
            m_store.m_log.append(QStringLiteral("commit"));
            // Checked before the first value is written, so a failed commit changes nothing.
            if (m_store.failCommits)
                return false;
            // Uses set and not save, because the values were already logged when they were
            // prepared.
            for (const SettingsValue &value : m_values)
                m_store.set(value.section, value.key, value.text);
            return true;
        }

    private:
        MemorySettingsStore &m_store;
        QList<SettingsValue> m_values;
    };
    return std::make_unique<Prepared>(*this, values);
}

void MemorySettingsStore::set(const QString &section, const QString &key, const QString &text)
{
    m_values.insert(path(section, key), text);
}

bool MemorySettingsStore::contains(const QString &section, const QString &key) const
{
    return m_values.contains(path(section, key));
}

QString MemorySettingsStore::value(const QString &section, const QString &key) const
{
    return m_values.value(path(section, key));
}

QStringList MemorySettingsStore::saves() const
{
    QStringList result;
    for (const QString &line : m_log)
        if (line.startsWith(QLatin1String("save ")))
            result.append(line);
    return result;
}
