#pragma once

#include "platform/runinstance.h"
#include "store/diarykeyatlogin.h"
#include "store/diarystore.h"
#include "ui/main/mainmenu.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class About;
class DiaryWatcher;
class DraftKeeper;
class Help;
class Options;
class EntryBinding;
class EntrySpelling;
class ExportController;
class GlanceController;
class ImportController;
class GotoPanel;
class IdleCheckpoint;
class DataBar;
class PictureCanvas;
class QPrinter;
class QThread;
class QPushButton;
class RichTextBox;
class SearchController;
class SearchHighlight;
class SearchQuery;
class TransparentLabel;
struct ProgramState;
struct Services;

/** The main window: the welcome page, the menu page and the entry view over one background
 *  picture, with the menu bar that carries every command. */
class Main : public QMainWindow
{
    Q_OBJECT

public:
    Main(ProgramState &state, Services &services);
    ~Main() override;

    void Form_Load();

    // Page procedures: each sets its page's controls visible or hidden and then ScreenMode.
    void ShowWelcome();
    void HideWelcome();
    void ShowMenu();
    void HideMenu();
    void ShowEntryView();
    void HideEntryView();

    void Label5_Click();
    void Label40_Click(int index);
    void mnuOpenEntry_Click();
    void mnuReturntoMain_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    void mnuOptions_Click();
    void mnuContents_Click();
    void mnuSearchHelp_Click();
    void mnuTechSupport_Click();
    void mnuPrint_Click();
    void mnuSaveDiaryAs_Click();

    // Entry commands; a button and its menu item share their steps.
    void Command1_Click();
    void mnuNewEntry_Click();
    void Command3_Click();
    void mnuSaveEntry_Click();
    void Command2_Click();
    void mnuDeleteEntry_Click();
    void entrydate_DblClick();

    // The goto panel.
    void mnuGoto_Click();
    void Command5_Click();
    void Command6_Click();
    /** The person chose a row of the date list. */
    void DBList1_Pick(const QByteArray &bookmark);

    // Search.
    void mnuSearchEntries_Click();
    /** Opens an entry that a search found, as a pick in the date list does, in the entry
     *  view, with the words found marked. */
    void openSearchResult(const QByteArray &bookmark, const SearchQuery &query);
    SearchController &search() { return *m_search; }

    // The diary at a glance.
    void mnuCalendar_Click();
    /** Opens an entry chosen in the Calendar window, as a pick in the date list does, in the
     *  entry view. */
    void openGlanceEntry(const QByteArray &bookmark);
    GlanceController &glance() { return *m_glance; }

    // The whole diary out, and entries in.
    void mnuExportDiary_Click();
    void mnuImportEntries_Click();
    ExportController &exporting() { return *m_export; }
    ImportController &importing() { return *m_import; }
    /** Entries were written by a command other than Save (an import, or the edit an export wrote
     *  first): the moves, the date list and the search follow. */
    void entriesWritten();
    SearchHighlight &searchHighlight() { return *m_highlight; }
    EntrySpelling &spelling() { return *m_spelling; }

    /** The diary's entries changed under the program (another copy was taken up at its path, or
     *  a conflict copy merged): what the window shows follows, what is typed stays. */
    void diaryChangedElsewhere();
    DiaryWatcher &watcher() { return *m_watcher; }

    /** Opens the diary named by DataPath; the window's load queues it, so it runs once the
     *  load is complete. A diary that cannot be opened is reported once. */
    void openDiary();

    /** After a login: opens the diary's encrypted entries with the pass phrase typed there (or,
     *  when that is not the diary's, with one asked for), and encrypts a plain diary when the
     *  options say its entries are to be encrypted. */
    void unlockDiary(const QString &passPhrase);
    /** Without a login: asks for the password of a diary whose entries are encrypted. */
    void askForDiaryPassword();
    /** Makes a stored pass-phrase digest of an earlier release anew at today's limits, with the
     *  pass phrase that just logged in. */
    void upgradePassPhraseDigest(const QString &passPhrase);

    /** Waits for the daily copy of the diary, if one is being taken. */
    void waitForBackup();

    /** The key of the diary the login opens, tried with the pass phrase typed at the login. */
    DiaryKeyAtLogin &diaryKeyAtLogin();

    DiaryStore &diary() { return m_store; }
    QPrinter &printer();
    EntryBinding &binding() { return *m_binding; }

    /** The open About window, if any. */
    About *aboutWindow() const;
    /** The open Options window, if any. */
    Options *optionsWindow() const;
    /** The open help window, if any. */
    Help *helpWindow() const;

    // Welcome page.
    TransparentLabel *Label1;
    TransparentLabel *Label2;
    TransparentLabel *Label3;
    TransparentLabel *Label4;
    TransparentLabel *Label5;
    // Menu page: heading, then the links "New Entry", "Read Entry", "Options", "Exit".
    QList<TransparentLabel *> Label40;
    // Entry view.
    TransparentLabel *Label6;
    TransparentLabel *entrydate;
    RichTextBox *Entry;
    QPushButton *Command1;
    QPushButton *Command5;
    QPushButton *Command3;
    QPushButton *Command2;
    DataBar *Data1;
    // No page: the goto panel with the date list DBList1, its "OK" button and its two timers.
    GotoPanel *GotoBox;

    MainMenu menu;

    /** The client area, in twips: 8325 x 6210. */
    PictureCanvas *clientArea() const { return m_canvas; }

signals:
    /** An entry was saved; the date list reads its rows again. */
    void entrySaved();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    /** The diary file the data path names. */
    QString diaryPath() const;
    /** Shows the entry view, from whichever page is shown. */
    void showEntryViewPage();
    /** Opens the entry a search or the Calendar window chose, as a pick in the date list does,
     *  in the entry view; whether it is the current record now. */
    bool openChosenEntry(const QByteArray &bookmark);
    void createWelcomePage();
    void createMenuPage();
    void createEntryView();
    void connectCommands();
    void newEntry();
    void saveEntry();
    void deleteEntry();
    void newEntryFromMenuPage();
    void readEntry();
    QString todayShortDate() const;
    void reportFailure(const QString &error);
    QList<QWidget *> welcomeControls() const;
    QList<QWidget *> menuControls() const;
    QList<QWidget *> entryViewControls() const;

    ProgramState &m_state;
    Services &m_services;
    PictureCanvas *m_canvas;
    QPointer<About> m_about;
    QPointer<Options> m_options;
    QPointer<Help> m_help;
    DiaryStore m_store;
    DiaryKeyAtLogin m_keyAtLogin;
    // This run, whose draft of the open entry the diary keeps, and what keeps it.
    RunInstance m_run;
    DraftKeeper *m_drafts = nullptr;
    SearchController *m_search = nullptr;
    GlanceController *m_glance = nullptr;
    DiaryWatcher *m_watcher = nullptr;
    SearchHighlight *m_highlight = nullptr;
    EntrySpelling *m_spelling = nullptr;
    ExportController *m_export = nullptr;
    ImportController *m_import = nullptr;
    bool m_diaryOpened = false;
    std::unique_ptr<EntryBinding> m_binding;
    // One printer for the run, so that the next print dialog offers the printer chosen last.
    std::unique_ptr<QPrinter> m_printer;
    // The daily copy of the diary is taken on a thread of its own, so the start stays quick.
    QThread *m_backup = nullptr;
    IdleCheckpoint *m_idleCheckpoint = nullptr;
};
