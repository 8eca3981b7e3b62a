#pragma once

class QAction;
class QMenu;
class QMenuBar;

/** The main window's menu bar, its menus and items under their designed names. Hidden items
 *  are not in the menus and their shortcuts do nothing, so the keys reach the focused control. */
struct MainMenu
{
    QMenu *mnuFile;
    QAction *mnuNewEntry;
    QAction *mnuOpenEntry;
    QAction *qwe;
    QAction *mnuReturntoMain;
    QAction *mnuSaveEntry;
    QAction *mnuSaveDiaryAs;
    QAction *mnuExportDiary;
    QAction *mnuImportEntries;
    QAction *mnuDeleteEntry;
    QAction *q;
    QAction *mnuPrint;
    QAction *qw;
    QAction *mnuExit;

    QMenu *mnuEdit;
    QAction *mnuCut;
    QAction *mnuCopy;
    QAction *mnuPaste;
    QAction *mnuDelete;
    QAction *qwer;
    QAction *mnuFind;
    QAction *mnuGoto;
    QAction *mnuSearchEntries;
    QAction *mnuCalendar;

    QMenu *mnuTools;
    QAction *mnuPlug1;
    QAction *mnuPlug2;
    QAction *mnuPlug3;
    QAction *mnuPlug4;
    QAction *qwert;
    QAction *mnuOptions;

    QMenu *mnuHelp;
    QAction *mnuContents;
    QAction *mnuSearchHelp;
    QAction *mnuTechSupport;
    QAction *qwerty;
    QAction *mnuAbout;

    /** Builds every menu and item into the bar. */
    static MainMenu build(QMenuBar &bar);
};
