/*
 * Joins the entry box to a spelling checker and its underlines, and puts the spelling items into
 * the box's context menu. One SpellChecker serves the underlines, the suggestions and the menu,
 * and start() sets it up from the settings when the box is shown. When the context menu opens,
 * addToMenu() asks misspeltWordAt() about the word there; the items it adds lead back to
 * replaceWord(), to the checker, or to the methods that change and save a setting. Failures leave
 * through the failed signal.
 */
#include "ui/spelling/entryspelling.h"

#include "platform/richtextbox.h"
#include "platform/settingsstore.h"
#include "platform/spelling/dictionarycatalogue.h"
#include "platform/spelling/spellchecker.h"
#include "platform/spelling/spellingunderline.h"
#include "platform/spelling/spellingwords.h"
#include "state/settingscatalogue.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace SettingsCatalogue;

// The underline is given the checker by reference, so m_checker has to stay declared before
// m_underline: members are initialised in the order of their declaration.
EntrySpelling::EntrySpelling(RichTextBox &box, SettingsStore &settings, const QStringList &dictionaryFolders,
                             const QString &personalFolder, QObject *parent)
    : QObject(parent), m_box(box), m_settings(settings),
      m_checker(new SpellChecker(dictionaryFolders, personalFolder, this)),
      m_underline(new SpellingUnderline(box, *m_checker, this))
{
    connect(m_checker, &SpellChecker::loadFailed, this, &EntrySpelling::failed);
    connect(&box, &RichTextBox::contextMenuOpening, this, &EntrySpelling::addToMenu);
    // Nothing is read or loaded until the box is first shown: a start that shows no entry
    // neither waits for a dictionary nor reads more settings than it needs.
    box.installEventFilter(this);
}

EntrySpelling::~EntrySpelling() = default;

void EntrySpelling::start()
{
    // Both the event filter and a direct call can lead here, and the settings must be applied
    // once. A second run would put back the saved language over the current one.
    if (m_started)
        return;
    m_started = true;
    m_box.removeEventFilter(this);
    m_underline->setEnabled(isCheckingAsYouType());
    // The saved code is not used directly: it is weighed against the dictionaries installed now
    // and the system's locale, as a dictionary may have been removed since.
    const QString chosen = m_settings.get(application(), sectionSpelling(), keySpellingLanguage());
    m_checker->setLanguage(DictionaryCatalogue::choose(m_checker->installed(), chosen,
                                                       DictionaryCatalogue::localeName()));
}

bool EntrySpelling::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_box && event->type() == QEvent::Show)
        start();
    // The event is passed on, not consumed, so the box still handles its own showing.
    return QObject::eventFilter(watched, event);
}

bool EntrySpelling::isCheckingAsYouType() const
{
    // Compared with VbFalse and not with VbTrue, so that a value other than these two counts as
    // on.
    return readBoolean(m_settings.get(application(), sectionSpelling(), keyCheckSpelling()), VbTrue) != VbFalse;
}

void EntrySpelling::setCheckingAsYouType(bool on)
{
    // Switched before saving, so the choice holds for this run even when the settings cannot be
    // written. chooseLanguage() keeps the same order.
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

std::pair<int, int> EntrySpelling::misspeltWordAt(int position)
{
    // With checking off no word counts as misspelt, so the context menu offers neither suggestions
    // nor "Ignore All".
    if (!m_underline->isEnabled())
        return {position, 0};
    const auto underlined = m_underline->misspeltWordAt(position);
    if (underlined.second > 0)
        return underlined;
    // The word being typed is not underlined yet, but asked about it is checked.
    const QTextBlock block = m_box.document()->findBlock(position);
    const QString text = block.text();
    const SpellingWord word = SpellingWords::at(text, position - block.position());
    QList<std::pair<int, int>> wrong;
    for (const SpellingWord &checked : SpellingWords::in(text, word.start, word.end())) {
        if (checked.start == word.start && m_checker->isMisspelt(text, checked, &wrong)) {
            for (const auto &[start, length] : wrong) {
                // The end is included, so a caret just behind the last letter still belongs to the
                // word, as it does while typing.
                if (position - block.position() >= start && position - block.position() <= start + length)
                    return {block.position() + start, length};
            }
        }
    }
    return {position, 0};
}

void EntrySpelling::replaceWord(int start, int length, const QString &replacement)
{
    QTextDocument *document = m_box.document();
    // characterCount() includes the closing paragraph separator, so the last cursor position is
    // one less. For the text "cat" it is 4: start 0 with length 3 passes, and length 4 is refused.
    if (length <= 0 || start < 0 || start + length >= document->characterCount())
        return;
    // The word takes the formatting of its first letter.
    QTextCursor first(document);
    // A cursor's charFormat() is that of the character before it, so it has to stand behind the
    // first letter; at start it would give the formatting of what precedes the word.
    first.setPosition(start + 1);
    const QTextCharFormat format = first.charFormat();
    QTextCursor word(document);
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    // Inserting over a selection removes the old word and adds the new one; the edit block joins
    // both into one Undo step.
    word.beginEditBlock();
    word.insertText(replacement, format);
    word.endEditBlock();
    // Leaves the caret behind the replacement, where insertText() put the cursor.
    m_box.setTextCursor(word);
}

void EntrySpelling::addToMenu(QMenu *menu, int position)
{
    const bool editable = !m_box.isReadOnly();
    const auto [start, length] = misspeltWordAt(position);
    if (length > 0) {
        QTextCursor cursor(m_box.document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        const QString word = cursor.selectedText();
        // Inserting before the same first item puts the new items on top in the order they are
        // made. In an empty menu it is null, and insertAction() then appends.
        QAction *before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        const auto insert = [menu, before](QAction *action) { menu->insertAction(before, action); };
        const QStringList suggestions = m_checker->suggestions(word);
        for (const QString &suggestion : suggestions) {
            // An ampersand of a suggestion is no shortcut letter.
            auto *action = new QAction(QString(suggestion).replace(u'&', QStringLiteral("&&")), menu);
            action->setEnabled(editable);
            // The position, the word and the suggestion are captured by value, because the item is
            // triggered after this method's locals are gone.
            connect(action, &QAction::triggered, this, [this, start, length, word, suggestion] {
                // The word is replaced only while it is still the one the menu was for.
                QTextCursor now(m_box.document());
                // The text may have become shorter while the menu was open, so the end is held to
                // the last valid position. The selection then differs from the word, and nothing
                // is replaced.
                now.setPosition(std::min(start + length, m_box.document()->characterCount() - 1));
                now.setPosition(start, QTextCursor::KeepAnchor);
                if (now.selectedText() == word)
                    replaceWord(start, length, suggestion);
            });
            insert(action);
        }
        // A disabled line stands in for the suggestions, so the person sees that the word was
        // looked up.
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

    // From here on the items do not depend on the word, so checking can be switched on again from
    // a menu that found nothing misspelt.
    menu->addSeparator();
    QAction *checking = menu->addAction(tr("Chec&k Spelling as You Type"));
    checking->setCheckable(true);
    // Set before the signal is connected; otherwise merely opening the menu with checking on would
    // save the setting.
    checking->setChecked(m_underline->isEnabled());
    connect(checking, &QAction::toggled, this, &EntrySpelling::setCheckingAsYouType);
    QMenu *languages = menu->addMenu(tr("Spelling La&nguage"));
    if (m_checker->installed().isEmpty()) {
        QAction *none = languages->addAction(
            tr("No dictionary is installed: install hunspell-en-us, or the hunspell dictionary of your language"));
        none->setEnabled(false);
        return;
    }
    // The group is exclusive by default, so choosing one language removes the tick from the one
    // before.
    auto *group = new QActionGroup(languages);
    for (const InstalledDictionary &dictionary : m_checker->installed()) {
        QAction *action = languages->addAction(dictionary.languageName);
        action->setCheckable(true);
        action->setChecked(dictionary.code == m_checker->language());
        action->setData(dictionary.code);
        group->addAction(action);
        const QString code = dictionary.code;
        // Connected to triggered, not toggled: the tick set above and the one the group removes
        // emit toggled too, and would otherwise choose and save a language.
        connect(action, &QAction::triggered, this, [this, code] { chooseLanguage(code); });
    }
}
