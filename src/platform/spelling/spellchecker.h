#pragma once

#include "platform/spelling/dictionarycatalogue.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Dictionary;
struct SpellingWord;

/** The spell checker of a run: the dictionary of the language chosen, loaded on a thread of
 *  its own so that the window never waits for it, with the person's own words added to it,
 *  the words ignored for this run, and what it said of each word remembered. */
class SpellChecker : public QObject
{
    Q_OBJECT

public:
    /** Dictionaries are looked for in the folders given; the person's words are kept in
     *  personalFolder. */
    SpellChecker(const QStringList &dictionaryFolders, const QString &personalFolder,
                 QObject *parent = nullptr);
    ~SpellChecker() override;

    /** The dictionaries installed, as found when the checker was made. */
    const QList<InstalledDictionary> &installed() const { return m_installed; }

    /** Loads the dictionary with the code; an empty code, or one not installed, checks
     *  nothing. wordsChanged follows once it is loaded. */
    void setLanguage(const QString &code);
    QString language() const { return m_language; }
    /** Whether a dictionary is loaded and checks words. */
    bool isReady() const { return m_dictionary != nullptr; }
    /** Waits, taking the events meanwhile, for the dictionary being loaded; whether one is
     *  loaded at the end. */
    bool waitUntilReady(int milliseconds = 10000);

    /** Whether the word is spelt wrong; false while no dictionary is loaded. A hyphenated word
     *  is right as the dictionary has it, or when each of its parts is. */
    bool isMisspelt(const QString &word);
    /** Whether the word as the text shows it is spelt wrong: its parts are looked at when the
     *  whole is not known, and the wrong parts given in wrongParts (positions in the text). */
    bool isMisspelt(const QString &text, const SpellingWord &word,
                    QList<std::pair<int, int>> *wrongParts);

    /** Up to six words the dictionary proposes instead. */
    QStringList suggestions(const QString &word);

    /** Adds the word to the person's list of the current language, kept across runs; false,
     *  with the reason in error, when it could not be kept. */
    bool addToDictionary(const QString &word, QString *error);
    /** Takes the word as right for the rest of this run, in every language. */
    void ignoreAll(const QString &word);

signals:
    /** What the checker says of some words may have changed (a dictionary was loaded, a word
     *  added or ignored): text checked before is to be checked again. */
    void wordsChanged();
    /** The dictionary chosen could not be loaded, for the reason given. */
    void loadFailed(const QString &reason);

private:
    struct Loading;
    void loaded(quint64 ticket, std::shared_ptr<Dictionary> dictionary, const QString &error);

    QList<InstalledDictionary> m_installed;
    QString m_personalFolder;
    QString m_language;
    std::shared_ptr<Dictionary> m_dictionary;
    // Each load has a ticket; a load that finishes after another was asked for is dropped.
    quint64 m_ticket = 0;
    bool m_loading = false;
    std::shared_ptr<Loading> m_guard;
    QSet<QString> m_ignored;
    QHash<QString, bool> m_verdicts;
};
