#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

/** One Hunspell dictionary, loaded from its .aff and .dic files. Words go to it in the
 *  dictionary's own encoding (UTF-8 for most, ISO 8859-2 for Debian's Polish one), and
 *  suggestions come back from it converted. */
class Dictionary
{
public:
    ~Dictionary();
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    /** Loads the dictionary; null, with the reason in error, when it cannot be read or its
     *  encoding cannot be converted. */
    static std::unique_ptr<Dictionary> load(const QString &affPath, const QString &dicPath,
                                            QString *error = nullptr);

    /** Whether the dictionary knows the word as it stands, or with its apostrophes written the
     *  other way (' for ’ and ’ for '). A word its encoding cannot hold is not known. */
    bool knows(const QString &word) const;

    /** Up to max words the dictionary proposes instead. */
    QStringList suggestions(const QString &word, int max) const;

    /** Takes the word as known for as long as the dictionary is loaded. */
    void add(const QString &word);

    /** The encoding the dictionary's files declare. */
    QString encoding() const { return m_encoding; }

private:
    Dictionary() = default;
    bool encode(const QString &word, std::string *out) const;
    QString decode(const std::string &bytes) const;
    bool knowsAsWritten(const QString &word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_encoding;
    bool m_utf8 = true;
    // iconv descriptors for words out to the dictionary and suggestions back.
    void *m_toDictionary = nullptr;
    void *m_fromDictionary = nullptr;
};
