/*
 * Builds the menu bar's menus in one pass and hands back a struct of pointers to them and their
 * items. Three small helpers each append one item, separator or menu and give it an object name,
 * so the order of the calls in the build step is the order on screen. Some items are created
 * hidden and disabled, and two start visible but disabled. No signal is connected here, so an item
 * does nothing until other code connects its action.
 */
#include "ui/main/mainmenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menu owns the action it creates, so the returned pointer is for use, not for deleting. With
// the defaults an item has an empty key sequence, meaning no shortcut, and is shown. Because a
// hidden item is disabled explicitly, code that reveals it later must call both setVisible(true)
// and setEnabled(true).
QAction *addItem(QMenu &menu, const char *name, const QString &caption,
                 const QKeySequence &shortcut = QKeySequence(), bool shown = true)
{
    QAction *action = menu.addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // The whole window is the shortcut's context, so the keys work on every page.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setVisible(shown);
    // A hidden item does nothing, not even through its shortcut.
    action->setEnabled(shown);
    return action;
}

// Separators are named and returned like items, so one can be hidden together with the group it
// sets apart.
QAction *addSeparator(QMenu &menu, const char *name, bool shown = true)
{
    QAction *separator = menu.addSeparator();
    separator->setObjectName(QLatin1String(name));
    separator->setVisible(shown);
    return separator;
}

// The bar owns the new menu, which goes to the right of those already added.
QMenu *addMenu(QMenuBar &bar, const char *name, const QString &caption)
{
    QMenu *menu = bar.addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

} // namespace

// The struct is returned by value, but its pointers refer to objects owned through the bar and are
// valid only as long as those objects live.
MainMenu MainMenu::build(QMenuBar &bar)
{
    MainMenu m{};
    m.mnuFile = addMenu(bar, "mnuFile", QStringLiteral("&File"));
    m.mnuNewEntry = addItem(*m.mnuFile, "mnuNewEntry", QStringLiteral("&New Entry"),
                            QKeySequence(Qt::CTRL | Qt::Key_N));
    m.mnuOpenEntry = addItem(*m.mnuFile, "mnuOpenEntry", QStringLiteral("&Open Entry..."));
    m.qwe = addSeparator(*m.mnuFile, "qwe");
    m.mnuReturntoMain = addItem(*m.mnuFile, "mnuReturntoMain", QStringLiteral("&Close"));
    m.mnuSaveEntry = addItem(*m.mnuFile, "mnuSaveEntry", QStringLiteral("&Save Entry"),
                             QKeySequence(Qt::CTRL | Qt::Key_S));
    m.mnuSaveDiaryAs = addItem(*m.mnuFile, "mnuSaveDiaryAs", QStringLiteral("Save Diary &As..."));
    // The whole diary out and entries in; enabled once a diary is open.
    m.mnuExportDiary = addItem(*m.mnuFile, "mnuExportDiary", QStringLiteral("E&xport Diary..."));
    m.mnuImportEntries = addItem(*m.mnuFile, "mnuImportEntries", QStringLiteral("&Import Entries..."));
    // This has to follow addItem, which enables every item it shows.
    m.mnuExportDiary->setEnabled(false);
    m.mnuImportEntries->setEnabled(false);
    m.mnuDeleteEntry = addItem(*m.mnuFile, "mnuDeleteEntry", QStringLiteral("&Delete Entry"));
    m.q = addSeparator(*m.mnuFile, "q");
    m.mnuPrint = addItem(*m.mnuFile, "mnuPrint", QStringLiteral("&Print..."),
                         QKeySequence(Qt::CTRL | Qt::Key_P));
    m.qw = addSeparator(*m.mnuFile, "qw");
    // The caption has no mnemonic: within this menu, x already belongs to Export.
    m.mnuExit = addItem(*m.mnuFile, "mnuExit", QStringLiteral("Exit"));

    m.mnuEdit = addMenu(bar, "mnuEdit", QStringLiteral("&Edit"));
    // While disabled, this item and the other hidden ones below do not claim their keys, so Ctrl+X
    // or Delete still reaches the control with the focus.
    m.mnuCut = addItem(*m.mnuEdit, "mnuCut", QStringLiteral("Cu&t"),
                       QKeySequence(Qt::CTRL | Qt::Key_X), false);
    m.mnuCopy = addItem(*m.mnuEdit, "mnuCopy", QStringLiteral("&Copy"),
                        QKeySequence(Qt::CTRL | Qt::Key_C), false);
    m.mnuPaste = addItem(*m.mnuEdit, "mnuPaste", QStringLiteral("&Paste"),
                         QKeySequence(Qt::CTRL | Qt::Key_V), false);
    m.mnuDelete = addItem(*m.mnuEdit, "mnuDelete", QStringLiteral("&Delete"),
                          QKeySequence(Qt::Key_Delete), false);
    m.qwer = addSeparator(*m.mnuEdit, "qwer", false);
    m.mnuFind = addItem(*m.mnuEdit, "mnuFind", QStringLiteral("&Find..."),
                        QKeySequence(Qt::CTRL | Qt::Key_F), false);
    m.mnuGoto = addItem(*m.mnuEdit, "mnuGoto", QStringLiteral("&Goto..."),
                        QKeySequence(Qt::CTRL | Qt::Key_G));
    m.mnuSearchEntries = addItem(*m.mnuEdit, "mnuSearchEntries", QStringLiteral("&Search Entries..."),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // The mnemonic d is also that of the hidden Delete item; if that were shown, the two would
    // share the key within this menu.
    m.mnuCalendar = addItem(*m.mnuEdit, "mnuCalendar", QStringLiteral("Calen&dar..."),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));

    m.mnuTools = addMenu(bar, "mnuTools", QStringLiteral("&Tools"));
    // The empty braces give no shortcut and are needed only to reach the last argument, which
    // hides the item.
    m.mnuPlug1 = addItem(*m.mnuTools, "mnuPlug1", QStringLiteral("Plugin 1"), {}, false);
    m.mnuPlug2 = addItem(*m.mnuTools, "mnuPlug2", QStringLiteral("Plugin 2"), {}, false);
    m.mnuPlug3 = addItem(*m.mnuTools, "mnuPlug3", QStringLiteral("Plugin 3"), {}, false);
    m.mnuPlug4 = addItem(*m.mnuTools, "mnuPlug4", QStringLiteral("Plugin 4"), {}, false);
    // Hidden along with the four items above it, which leaves Options as the only visible entry in
    // this menu.
    m.qwert = addSeparator(*m.mnuTools, "qwert", false);
    m.mnuOptions = addItem(*m.mnuTools, "mnuOptions", QStringLiteral("&Options..."));

    m.mnuHelp = addMenu(bar, "mnuHelp", QStringLiteral("&Help"));
    m.mnuContents = addItem(*m.mnuHelp, "mnuContents", QStringLiteral("&Contents"),
                            QKeySequence(Qt::Key_F1));
    m.mnuSearchHelp = addItem(*m.mnuHelp, "mnuSearchHelp", QStringLiteral("&Search For Help On.."));
    m.mnuTechSupport =
        addItem(*m.mnuHelp, "mnuTechSupport", QStringLiteral("&Obtaining Technical Support.."));
    m.qwerty = addSeparator(*m.mnuHelp, "qwerty");
    m.mnuAbout = addItem(*m.mnuHelp, "mnuAbout", QStringLiteral("&About Quillo 96"));
    return m;
}
