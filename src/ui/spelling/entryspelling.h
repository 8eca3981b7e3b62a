#pragma once

#include <QObject>
#include <QStringList>

class QMenu;
class RichTextBox;
class SettingsStore;
class SpellChecker;
class SpellingUnderline;

/** Spelling checked as the person types in the entry box: the dictionary of their language
 *  (or of the one chosen in the box's context menu, kept in the settings), misspelt words
 *  underlined, and at the top of the context menu over such a word the dictionary's
 *  suggestions, "Add to Dictionary" and "Ignore All". */
class EntrySpelling : public QObject
{
    Q_OBJECT

public:
    /** Dictionaries are looked for in dictionaryFolders, the person's own words are kept in
     *  personalFolder. */
    EntrySpelling(RichTextBox &box, SettingsStore &settings, const QStringList &dictionaryFolders,
                  const QString &personalFolder, QObject *parent = nullptr);
    ~EntrySpelling() override;

    /** Reads the choices kept and loads the dictionary; done when the box is first shown. */
    void start();

    SpellChecker &checker() { return *m_checker; }
    SpellingUnderline &underline() { return *m_underline; }

    /** Switches checking as one types on or off, and keeps the choice. */
    void setCheckingAsYouType(bool on);
    bool isCheckingAsYouType() const;
    /** Checks in the language of the installed dictionary with the code, and keeps the choice. */
    void chooseLanguage(const QString &code);

    /** Adds the spelling items to the box's context menu, asked at the document position. */
    void addToMenu(QMenu *menu, int position);

    /** Puts the replacement in place of the word at [start, start + length), as one step that
     *  Undo takes back, in the word's formatting. */
    void replaceWord(int start, int length, const QString &replacement);
    /** The misspelt word at the document position: its start and length, length 0 when
     *  there is none. The word being typed counts, though it is not underlined yet. */
    std::pair<int, int> misspeltWordAt(int position);

signals:
    /** Something the person asked for could not be done, for the reason given. */
    void failed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_started = false;
    RichTextBox &m_box;
    SettingsStore &m_settings;
    SpellChecker *m_checker;
    SpellingUnderline *m_underline;
};
