#include "ui/spelling/entryspelling.h"

#include "platform/richtextbox.h"
#include "platform/settingsstore.h"
#include "platform/spelling/dictionarycatalogue.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingunderline.h"
#include "state/settingscatalogue.h"

#include <QActionGroup>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace SettingsCatalogue;

EntrySpelling::EntrySpelling(RichTextBox &box, SettingsStore &settings, const QStringList &dictionaryFolders,
                             const QString &personalFolder, QObject *parent)
    : QObject(parent), m_box(box), m_settings(settings),
      m_checker(new SpellChecker(dictionaryFolders, personalFolder, this)),
      m_underline(new SpellingUnderline(box, *m_checker, this))
{
    m_underline->setEnabled(isCheckingAsYouType());
    connect(m_checker, &SpellChecker::loadFailed, this, &EntrySpelling::failed);
    connect(&box, &RichTextBox::contextMenuOpening, this, &EntrySpelling::addToMenu);
    const QString chosen = settings.get(application(), sectionSpelling(), keySpellingLanguage());
    m_checker->setLanguage(DictionaryCatalogue::choose(m_checker->installed(), chosen,
                                                       DictionaryCatalogue::localeName()));
}

EntrySpelling::~EntrySpelling() = default;

bool EntrySpelling::isCheckingAsYouType() const
{
    return readBoolean(m_settings.get(application(), sectionSpelling(), keyCheckSpelling()), VbTrue) != VbFalse;
}

void EntrySpelling::setCheckingAsYouType(bool on)
{
    m_underline->setEnabled(on);
    if (!m_settings.save(application(), sectionSpelling(), keyCheckSpelling(), booleanText(on ? VbTrue : VbFalse)))
        emit failed(QStringLiteral("The choice could not be kept in the settings."));
}

void EntrySpelling::chooseLanguage(const QString &code)
{
    m_checker->setLanguage(code);
    if (!m_settings.save(application(), sectionSpelling(), keySpellingLanguage(), code))
        emit failed(QStringLiteral("The choice could not be kept in the settings."));
}

void EntrySpelling::replaceWord(int position, const QString &replacement)
{
    const auto [start, length] = m_underline->misspeltWordAt(position);
    if (length == 0)
        return;
    QTextDocument *document = m_box.document();
    // The word takes the formatting of its first letter.
    QTextCursor first(document);
    first.setPosition(start + 1);
    const QTextCharFormat format = first.charFormat();
    QTextCursor word(document);
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    word.beginEditBlock();
    word.insertText(replacement, format);
    word.endEditBlock();
    m_box.setTextCursor(word);
}

void EntrySpelling::addToMenu(QMenu *menu, int position)
{
    const bool editable = !m_box.isReadOnly();
    const auto [start, length] = m_underline->isEnabled() ? m_underline->misspeltWordAt(position)
                                                          : std::pair<int, int>{position, 0};
    if (length > 0) {
        QTextCursor cursor(m_box.document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        const QString word = cursor.selectedText();
        QAction *before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        const auto insert = [menu, before](QAction *action) { menu->insertAction(before, action); };
        const QStringList suggestions = m_checker->suggestions(word);
        for (const QString &suggestion : suggestions) {
            auto *action = new QAction(suggestion, menu);
            action->setEnabled(editable);
            connect(action, &QAction::triggered, this,
                    [this, start, suggestion] { replaceWord(start, suggestion); });
            insert(action);
        }
        if (suggestions.isEmpty()) {
            auto *none = new QAction(tr("(No Spelling Suggestions)"), menu);
            none->setEnabled(false);
            insert(none);
        }
        auto *add = new QAction(tr("Add to Dictionar&y"), menu);
        connect(add, &QAction::triggered, this, [this, word] {
            QString error;
            if (!m_checker->addToDictionary(word, &error))
                emit failed(error);
        });
        insert(add);
        auto *ignore = new QAction(tr("I&gnore All"), menu);
        connect(ignore, &QAction::triggered, this, [this, word] { m_checker->ignoreAll(word); });
        insert(ignore);
        menu->insertSeparator(before);
    }

    menu->addSeparator();
    QAction *checking = menu->addAction(tr("Check Spellin&g as You Type"));
    checking->setCheckable(true);
    checking->setChecked(m_underline->isEnabled());
    connect(checking, &QAction::toggled, this, &EntrySpelling::setCheckingAsYouType);
    QMenu *languages = menu->addMenu(tr("Spelling La&nguage"));
    if (m_checker->installed().isEmpty()) {
        QAction *none = languages->addAction(
            tr("No dictionary is installed: install hunspell-en-us, or the hunspell dictionary of your language"));
        none->setEnabled(false);
        return;
    }
    auto *group = new QActionGroup(languages);
    for (const InstalledDictionary &dictionary : m_checker->installed()) {
        QAction *action = languages->addAction(dictionary.languageName);
        action->setCheckable(true);
        action->setChecked(dictionary.code == m_checker->language());
        action->setData(dictionary.code);
        group->addAction(action);
        const QString code = dictionary.code;
        connect(action, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
    }
}
