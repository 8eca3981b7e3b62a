#include "ui/main/main.h"

#include "platform/backgrounds.h"
#include "platform/centerform.h"
#include "platform/databar.h"
#include "platform/designfonts.h"
#include "platform/picturecanvas.h"
#include "platform/programexit.h"
#include "platform/richtextbox.h"
#include "platform/spelling/dictionarycatalogue.h"
#include "platform/services.h"
#include "platform/transparentlabel.h"
#include "platform/twips.h"
#include "platform/vbcolor.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "state/settingscatalogue.h"
#include "platform/settingsstore.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/commondialog.h"
#include "platform/entryprinter.h"
#include "store/diarybackup.h"
#include "store/diarylocation.h"
#include "platform/prompts.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/encryptionchange.h"
#include "ui/dialogs/help.h"
#include "ui/dialogs/options.h"
#include "ui/exchange/exportcontroller.h"
#include "ui/exchange/importcontroller.h"
#include "ui/glance/glancecontroller.h"
#include "ui/main/datelistmodel.h"
#include "ui/main/draftkeeper.h"
#include "ui/main/entrybinding.h"
#include "ui/main/gotopanel.h"
#include "ui/main/idlecheckpoint.h"
#include "ui/main/searchcontroller.h"
#include "ui/main/searchhighlight.h"
#include "ui/spelling/entryspelling.h"
#include "ui/sync/diarywatcher.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QThread>

namespace {

const quint32 LightYellow = 0x00C0FFFF;
const quint32 White = 0x00FFFFFF;

TransparentLabel *makeLabel(const QString &text, const QFont &font, quint32 colour,
                            QWidget *parent, double left, double top, double width,
                            double height, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new TransparentLabel(text, vbColor(colour), parent);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    Twips::place(*label, left, top, width, height);
    label->hide();
    return label;
}

QPushButton *makeButton(const QString &text, const char *name, QWidget *parent, double left,
                        double top)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    Twips::place(*button, left, top, 1215, 255);
    button->hide();
    return button;
}

void setVisibleInOrder(const QList<QWidget *> &controls, bool visible)
{
    for (QWidget *control : controls)
        control->setVisible(visible);
}

} // namespace

Main::Main(ProgramState &state, Services &services)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      m_state(state), m_services(services), m_canvas(new PictureCanvas(this))
{
    setObjectName(QStringLiteral("Main"));
    setFont(DesignFonts::windowDefault());
    setWindowTitle(QStringLiteral("Quillo 96"));
    m_canvas->setFixedSize(Twips::rect(0, 0, 8325, 6210).size());
    m_canvas->setPicture(Backgrounds::parchment());
    setCentralWidget(m_canvas);
    menu = MainMenu::build(*menuBar());
    // A fixed border: the window keeps the size of its client area and menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    createWelcomePage();
    createMenuPage();
    createEntryView();
    m_binding = std::make_unique<EntryBinding>(m_store, *entrydate, *Entry, *Data1);
    m_store.setDraftOwner(m_run.id());
    m_store.setDraftMachine(RunInstance::machine());
    m_drafts = new DraftKeeper(m_store, *m_binding, *Entry, this);
    m_search = new SearchController(m_store, this);
    m_glance = new GlanceController(m_store, m_services.clock, this);
    m_watcher = new DiaryWatcher(m_store, m_services, this, this);
    m_highlight = new SearchHighlight(*Entry, this);
    m_export = new ExportController(m_store, m_services, this);
    m_import = new ImportController(m_store, m_services, this);
    connectCommands();
    // Whichever way the program ends, the diary file alone then holds every saved entry.
    // Text typed since the last draft is kept, for a program ended by a signal (logout).
    m_services.exit.setLastStep([this] {
        m_drafts->writeBeforeEnd();
        m_store.checkpoint();
        m_run.release();
    });
}

Main::~Main()
{
    m_services.exit.setLastStep({});
    waitForBackup();
}

void Main::waitForBackup()
{
    if (m_backup)
        m_backup->wait();
}

void Main::createWelcomePage()
{
    Label1 = makeLabel(QStringLiteral("Welcome"), DesignFonts::msSansSerif(18), LightYellow,
                       m_canvas, 720, 1200, 2295, 495);
    Label2 = makeLabel(
        QStringLiteral(
            "to Quillo 96.  The diary program for everyone.  Thank you for using Quillo.  Quillo "
            "has more uses than you might have though when you downloaded it.  For instance, you "
            "can use Quillo to keep track of your office meetings, so if you ever get into legal "
            "trouble, you will have the complete record of what took place.  You can also use "
            "Quillo as a personal diary, for your home computer, to keep track of your personal "
            "life.  Quillo can be used to keep track of any event, writting, or thing you can "
            "image."),
        DesignFonts::timesNewRoman(11.25), White, m_canvas, 960, 1680, 6495, 2040);
    Label2->setWordWrap(true);
    // The paragraph wraps at its width and grows downwards when its text needs more room.
    Label2->resize(Label2->width(), qMax(Label2->height(), Label2->heightForWidth(Label2->width())));
    Label3 = makeLabel(QStringLiteral("For More Information"), DesignFonts::msSansSerif(18),
                       LightYellow, m_canvas, 600, 4440, 4095, 495);
    Label4 = makeLabel(QStringLiteral("For even more information on uses of Quillo, please see the "
                                      "only help file by pushing the F1 key at anytime."),
                       DesignFonts::timesNewRoman(11.25), White, m_canvas, 960, 4920, 6495, 855);
    Label4->setWordWrap(true);
    Label5 = makeLabel(QStringLiteral("To start Quillo 96, Click here"),
                       DesignFonts::msSansSerif(9.75), LightYellow, m_canvas, 960, 5760, 6495,
                       255);
    Label5->setClickable(true);
}

void Main::createMenuPage()
{
    const QStringList captions = {QStringLiteral("Main Menu"), QStringLiteral("New Entry"),
                                  QStringLiteral("Read Entry"), QStringLiteral("Options"),
                                  QStringLiteral("Exit")};
    for (int index = 0; index < captions.size(); ++index) {
        const QFont font = index == 0 ? DesignFonts::msSansSerif(12, true)
                                      : DesignFonts::msSansSerif(9.75);
        TransparentLabel *label = makeLabel(captions[index], font, LightYellow, m_canvas, 3000,
                                            2400 + 360 * index, 2535, 255, Qt::AlignHCenter);
        label->setClickable(index != 0);
        connect(label, &TransparentLabel::clicked, this, [this, index] { Label40_Click(index); });
        Label40.append(label);
    }
}

void Main::createEntryView()
{
    const QFont defaultFont = DesignFonts::msSansSerif(8.25);
    Label6 = makeLabel(QStringLiteral("Entry Date:"), defaultFont, LightYellow, m_canvas, 0, 1080,
                       1215, 255, Qt::AlignRight);
    entrydate = makeLabel(QString(), defaultFont, LightYellow, m_canvas, 1320, 1080, 2175, 255);
    entrydate->setObjectName(QStringLiteral("entrydate"));
    entrydate->setAccessibleName(QStringLiteral("Entry Date"));

    Entry = new RichTextBox(m_canvas);
    Entry->setObjectName(QStringLiteral("Entry"));
    Entry->setAccessibleName(QStringLiteral("Entry"));
    Twips::place(*Entry, 240, 1320, 7815, 4455);
    Entry->hide();

    Command1 = makeButton(QStringLiteral("New"), "Command1", m_canvas, 5520, 600);
    Command5 = makeButton(QStringLiteral("Goto"), "Command5", m_canvas, 6840, 600);
    Command3 = makeButton(QStringLiteral("Save"), "Command3", m_canvas, 5520, 960);
    Command2 = makeButton(QStringLiteral("Delete"), "Command2", m_canvas, 6840, 960);

    Data1 = new DataBar(m_canvas);
    Data1->setObjectName(QStringLiteral("Data1"));
    Twips::place(*Data1, 0, 5910, 8325, 300);
    Data1->hide();

    GotoBox = new GotoPanel(m_store, m_canvas);

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command5);
    setTabOrder(Command5, GotoBox);
    setTabOrder(GotoBox, GotoBox->DBList1);
    setTabOrder(GotoBox->DBList1, GotoBox->Command6);
    setTabOrder(GotoBox->Command6, Entry);

    m_spelling = new EntrySpelling(*Entry, m_services.settings, DictionaryCatalogue::systemFolders(),
                                   DiaryLocation::dataFolder() + QStringLiteral("/spelling"), this);
}

void Main::connectCommands()
{
    connect(Label5, &TransparentLabel::clicked, this, &Main::Label5_Click);
    connect(menu.mnuOpenEntry, &QAction::triggered, this, &Main::mnuOpenEntry_Click);
    connect(menu.mnuReturntoMain, &QAction::triggered, this, &Main::mnuReturntoMain_Click);
    connect(menu.mnuExit, &QAction::triggered, this, &Main::mnuExit_Click);
    connect(menu.mnuAbout, &QAction::triggered, this, &Main::mnuAbout_Click);
    connect(menu.mnuOptions, &QAction::triggered, this, &Main::mnuOptions_Click);
    connect(menu.mnuPrint, &QAction::triggered, this, &Main::mnuPrint_Click);
    connect(menu.mnuContents, &QAction::triggered, this, &Main::mnuContents_Click);
    connect(menu.mnuSearchHelp, &QAction::triggered, this, &Main::mnuSearchHelp_Click);
    connect(menu.mnuTechSupport, &QAction::triggered, this, &Main::mnuTechSupport_Click);
    connect(menu.mnuSaveDiaryAs, &QAction::triggered, this, &Main::mnuSaveDiaryAs_Click);
    connect(menu.mnuExportDiary, &QAction::triggered, this, &Main::mnuExportDiary_Click);
    connect(menu.mnuImportEntries, &QAction::triggered, this, &Main::mnuImportEntries_Click);
    connect(m_import, &ImportController::entriesImported, this, &Main::entriesWritten);
    connect(m_watcher, &DiaryWatcher::diaryChanged, this, &Main::diaryChangedElsewhere);
    connect(m_export, &ExportController::pendingEditWritten, this, &Main::entriesWritten);
    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(menu.mnuNewEntry, &QAction::triggered, this, &Main::mnuNewEntry_Click);
    connect(Command3, &QPushButton::clicked, this, &Main::Command3_Click);
    connect(menu.mnuSaveEntry, &QAction::triggered, this, &Main::mnuSaveEntry_Click);
    connect(Command2, &QPushButton::clicked, this, &Main::Command2_Click);
    connect(menu.mnuDeleteEntry, &QAction::triggered, this, &Main::mnuDeleteEntry_Click);
    connect(entrydate, &TransparentLabel::doubleClicked, this, &Main::entrydate_DblClick);
    connect(m_binding.get(), &EntryBinding::moveFailed, this, &Main::reportFailure);
    connect(Entry, &RichTextBox::pictureRefused, this, &Main::reportFailure);
    connect(m_spelling, &EntrySpelling::failed, this, &Main::reportFailure);
    connect(m_binding.get(), &EntryBinding::unsealedEntryShown, this, [this](const QString &notice) {
        m_services.prompts.messageBox(this, notice, MessageStyle::Information);
    });
    connect(menu.mnuGoto, &QAction::triggered, this, &Main::mnuGoto_Click);
    connect(menu.mnuSearchEntries, &QAction::triggered, this, &Main::mnuSearchEntries_Click);
    connect(m_search, &SearchController::entryChosen, this, &Main::openSearchResult);
    // What is listed follows the saves and deletions made here, also those a move makes.
    connect(this, &Main::entrySaved, m_search, &SearchController::refreshResults);
    connect(m_binding.get(), &EntryBinding::recordShown, m_search, &SearchController::refreshResults);
    // The words found stay marked until the next edit (the box tells) or move.
    connect(m_binding.get(), &EntryBinding::recordShown, m_highlight, &SearchHighlight::clear);
    connect(m_search, &SearchController::helpRequested, this, [this] {
        mnuContents_Click();
        m_help->openSection(Help::searchSection());
    });
    connect(menu.mnuCalendar, &QAction::triggered, this, &Main::mnuCalendar_Click);
    connect(m_glance, &GlanceController::entryChosen, this, &Main::openGlanceEntry);
    // The Calendar window follows the diary as the search results do, and counts the words
    // once the index that holds them is ready.
    connect(this, &Main::entrySaved, m_glance, &GlanceController::refresh);
    connect(m_binding.get(), &EntryBinding::recordShown, m_glance, &GlanceController::refresh);
    connect(m_search, &SearchController::indexReady, m_glance, &GlanceController::refresh);
    connect(m_glance, &GlanceController::helpRequested, this, [this] {
        mnuContents_Click();
        m_help->openSection(GlanceController::helpSection());
    });
    connect(Command5, &QPushButton::clicked, this, &Main::Command5_Click);
    connect(GotoBox, &GotoPanel::rowChosen, this, &Main::DBList1_Pick);
    connect(m_drafts, &DraftKeeper::recovered, this, &Main::showEntryViewPage);
}

QList<QWidget *> Main::welcomeControls() const
{
    return {Label1, Label2, Label3, Label4, Label5};
}

QList<QWidget *> Main::menuControls() const
{
    return {Label40[0], Label40[1], Label40[2], Label40[3], Label40[4]};
}

QList<QWidget *> Main::entryViewControls() const
{
    return {Label6, entrydate, Entry, Command1, Command2, Command3, Command5, Data1};
}

void Main::Form_Load()
{
    CenterForm(*this);
    Data1->setDatabaseName(m_state.DataPath);
    QMetaObject::invokeMethod(this, &Main::openDiary, Qt::QueuedConnection);
}

void Main::openDiary()
{
    // The diary opens once a run; a failure is told once, not at every command.
    if (m_diaryOpened)
        return;
    m_diaryOpened = true;
    const QString path = diaryPath();
    Result opened = path.isEmpty() ? Result::success() : DiaryLocation::makeFolderFor(path);
    if (opened)
        opened = m_store.open(path);
    m_binding->showCurrent();
    if (!opened) {
        reportFailure(opened.error);
        return;
    }
    // The date list shows the diary's dates from the moment it opens (a few milliseconds even
    // for 100,000 entries).
    GotoBox->rows->ReFill();
    menu.mnuExportDiary->setEnabled(true);
    menu.mnuImportEntries->setEnabled(true);
    // Writes reach the file itself a few seconds after the person stops saving.
    m_idleCheckpoint = new IdleCheckpoint(m_store, 2000, this);
    // A failure of the copy never stops the program; it is told once, plainly.
    const QDateTime now = m_services.clock.now();
    QPointer<Main> self(this);
    m_backup = QThread::create([path, now, self] {
        const Result copied = DiaryBackup::makeIfDue(path, now);
        if (!copied && self)
            QMetaObject::invokeMethod(self, [self, error = copied.error] {
                if (self)
                    self->reportFailure(error);
            }, Qt::QueuedConnection);
    });
    m_backup->setParent(this);
    m_backup->start(QThread::LowPriority);

    const QDate today = m_services.clock.today();
    m_state.DaysSinceCompress = DiaryStore::daysSince(m_store.lastCompressed(), today);
    // With "Compress Diary" on, a diary last compacted a week or more ago is compacted now.
    if (m_state.AutoCompress && m_state.DaysSinceCompress >= 7 && m_store.compact(today))
        m_state.DaysSinceCompress = 0;
}

QString Main::diaryPath() const
{
    // A relative path names a diary in the per-user data folder, wherever the program started.
    return DiaryLocation::resolve(Data1->databaseName());
}

DiaryKeyAtLogin &Main::diaryKeyAtLogin()
{
    m_keyAtLogin.setPath(diaryPath());
    return m_keyAtLogin;
}

void Main::unlockDiary(const QString &passPhrase)
{
    upgradePassPhraseDigest(passPhrase);
    openDiary();
    if (!m_store.isOpen()) {
        m_keyAtLogin.forget();
        return;
    }
    if (m_store.isLocked()) {
        // The key the login opened unlocks the diary without deriving it from the pass phrase again.
        if (!m_keyAtLogin.unlock(m_store) && !m_store.unlock(passPhrase))
            EncryptionChange::askToUnlock(m_store,
                                          QStringLiteral("The password you logged in with does not open this "
                                                         "diary. Please enter the diary's password:"),
                                          m_services.prompts, this);
    } else if (!m_store.isEncrypted() && m_state.EncryptEntries && m_state.PasswordProtected) {
        // A diary new to this login, e.g. after the data path changed, is encrypted as the
        // options ask.
        EncryptionChange::encrypt(m_store, passPhrase, m_services.prompts, this);
    }
    m_keyAtLogin.forget();
    m_binding->showCurrent();
    m_drafts->offerRecovery(m_services.prompts, this);
    m_search->diaryReady();
    m_watcher->diaryReady();
}

void Main::askForDiaryPassword()
{
    openDiary();
    if (m_store.isLocked()) {
        EncryptionChange::askToUnlock(
            m_store, QStringLiteral("The entries of this diary are encrypted. Please enter the diary's password:"),
            m_services.prompts, this);
        m_binding->showCurrent();
    }
    m_drafts->offerRecovery(m_services.prompts, this);
    m_search->diaryReady();
    m_watcher->diaryReady();
}

void Main::showEntryViewPage()
{
    if (m_state.ScreenMode == ModeWelcome)
        HideWelcome();
    else if (m_state.ScreenMode == ModeMenu)
        HideMenu();
    ShowEntryView();
    Entry->setFocus();
}

void Main::ShowWelcome()
{
    setVisibleInOrder(welcomeControls(), true);
    m_state.ScreenMode = ModeWelcome;
}

void Main::HideWelcome()
{
    setVisibleInOrder(welcomeControls(), false);
    m_state.ScreenMode = ModeNone;
}

void Main::ShowMenu()
{
    setVisibleInOrder(menuControls(), true);
    m_state.ScreenMode = ModeMenu;
}

void Main::HideMenu()
{
    setVisibleInOrder(menuControls(), false);
    m_state.ScreenMode = ModeNone;
}

void Main::ShowEntryView()
{
    setVisibleInOrder(entryViewControls(), true);
    m_state.ScreenMode = ModeEntry;
    m_binding->setInView(true);
}

void Main::HideEntryView()
{
    setVisibleInOrder(entryViewControls(), false);
    m_state.ScreenMode = ModeNone;
    m_binding->setInView(false);
}

void Main::Label5_Click()
{
    hide();
    HideWelcome();
    ShowMenu();
    show();
}

void Main::Label40_Click(int index)
{
    switch (index) {
    case 1:
        newEntryFromMenuPage();
        break;
    case 2:
        readEntry();
        break;
    case 3:
        mnuOptions_Click();
        break;
    case 4:
        mnuExit_Click();
        break;
    default:
        // The heading is no link.
        break;
    }
}

void Main::mnuOpenEntry_Click()
{
    HideWelcome();
    HideMenu();
    ShowEntryView();
}

void Main::mnuReturntoMain_Click()
{
    switch (m_state.ScreenMode) {
    case ModeNone:
        ShowMenu();
        break;
    case ModeEntry:
        HideEntryView();
        ShowMenu();
        break;
    case ModeWelcome:
        HideWelcome();
        ShowMenu();
        break;
    default:
        break;
    }
}

void Main::mnuExit_Click()
{
    // Exit discards the change not yet saved, and with it its draft.
    m_drafts->discard();
    m_services.exit.endNow();
}

void Main::mnuAbout_Click()
{
    if (m_about) {
        m_about->show();
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = new About(this);
    m_about->Form_Load();
    m_about->show();
}

QString Main::todayShortDate() const
{
    // The same locale the diary's order reads dates in.
    return QLocale().toString(m_services.clock.today(), QLocale::ShortFormat);
}

void Main::upgradePassPhraseDigest(const QString &passPhrase)
{
    // A digest of an earlier release, made at cheaper limits, is made anew now that the pass
    // phrase that passed is at hand. When that fails the old digest stays; it still works.
    // The login may have passed by the diary's key alone; the old digest must match as well.
    if (!PassPhraseRule::needsUpgrade(m_state.PassPhrase) || !PassPhraseRule::test(passPhrase, m_state.PassPhrase))
        return;
    const QString digest = PassPhraseRule::make(passPhrase);
    if (digest.isEmpty() || !PassPhraseRule::test(passPhrase, digest))
        return;
    if (m_services.settings.save(SettingsCatalogue::application(), SettingsCatalogue::sectionSecurity(),
                                 SettingsCatalogue::keyPassPhrase(), digest))
        m_state.PassPhrase = digest;
}

void Main::reportFailure(const QString &error)
{
    m_services.prompts.messageBox(this, error, MessageStyle::Exclamation);
}

void Main::Command1_Click()
{
    newEntry();
}

void Main::mnuNewEntry_Click()
{
    newEntry();
}

void Main::newEntry()
{
    // A locked diary takes no entry, and says so.
    if (m_store.isLocked()) {
        reportFailure(DiaryStore::lockedMessage());
        return;
    }
    // Every step that fails is skipped, and nothing is reported; but when the change of the
    // entry shown could not be written, New stops with the reason, and today's date is not put
    // on that entry.
    const Result added = m_store.addNew();
    if (added) {
        m_binding->showCurrent();
    } else if (m_store.hasCurrent()) {
        reportFailure(added.error);
        return;
    }
    m_binding->setDateCaption(todayShortDate());
    if (Entry->isVisible())
        Entry->setFocus();
}

void Main::newEntryFromMenuPage()
{
    HideMenu();
    const Result added = m_store.addNew();
    if (!added && m_store.hasCurrent()) {
        // The change of the entry left in the entry view could not be written: it is shown
        // again as it was typed, with the reason, and no new entry begins.
        ShowEntryView();
        reportFailure(added.error);
        return;
    }
    m_binding->showCurrent();
    m_binding->setDateCaption(todayShortDate());
    ShowEntryView();
    Entry->setFocus();
    // Without a diary there is nowhere to keep the entry: say so rather than let words be
    // typed into nothing.
    if (!added)
        reportFailure(added.error);
}

void Main::readEntry()
{
    HideMenu();
    // A failing step is skipped: an empty diary shows the entry view with no entry.
    if (m_store.moveFirst())
        m_binding->showCurrent();
    ShowEntryView();
}

void Main::Command3_Click()
{
    saveEntry();
}

void Main::mnuSaveEntry_Click()
{
    saveEntry();
}

void Main::saveEntry()
{
    const Result saved = m_store.updateRecord(m_binding->values());
    if (!saved) {
        reportFailure(saved.error);
        return;
    }
    m_binding->pendingEditWritten();
    const QByteArray before = m_store.bookmark();
    if (m_store.setBookmark(m_store.lastModified()) && m_store.bookmark() != before)
        m_binding->showCurrent();
    // A new entry saved at the end is the last record now: the moves follow.
    m_binding->updateMoves();
    GotoBox->rows->ReFill();
    emit entrySaved();
}

void Main::Command2_Click()
{
    deleteEntry();
}

void Main::mnuDeleteEntry_Click()
{
    deleteEntry();
}

void Main::deleteEntry()
{
    // A new entry that was never stored is only discarded.
    if (m_store.isNewRecord()) {
        m_store.cancelNew();
        m_binding->showCurrent();
        return;
    }
    Result result = m_store.deleteCurrent();
    if (result)
        result = m_store.moveNext();
    m_binding->showCurrent();
    if (!result)
        reportFailure(result.error);
}

void Main::entrydate_DblClick()
{
    if (m_store.isLocked()) {
        reportFailure(DiaryStore::lockedMessage());
        return;
    }
    const QString today = m_services.clock.today().toString(QStringLiteral("MM-dd-yyyy"));
    const QString answer = m_services.prompts.inputBox(
        this, QStringLiteral("Please enter the date for this entry"), QStringLiteral("Change Date"),
        today);
    m_binding->setDateCaption(answer);
}

void Main::mnuGoto_Click()
{
    GotoPanel::enable(*GotoBox->Timer1);
}

void Main::Command5_Click()
{
    GotoPanel::enable(*GotoBox->Timer1);
    GotoBox->raise();
    GotoBox->rows->ReFill();
}

void Main::Command6_Click()
{
    GotoBox->Command6_Click();
}

void Main::DBList1_Pick(const QByteArray &bookmark)
{
    // A row whose entry was deleted after the last refill leads nowhere; nothing changes.
    if (!m_store.hasBookmark(bookmark))
        return;
    const Result moved = m_store.setBookmark(bookmark);
    if (!moved) {
        reportFailure(moved.error);
        return;
    }
    m_binding->showCurrent();
}

void Main::mnuSearchEntries_Click()
{
    m_search->showWindow();
}

void Main::openSearchResult(const QByteArray &bookmark, const SearchQuery &found)
{
    // The search may run again while the entry opens (the move writes a pending edit): the
    // words to mark are kept as they were.
    const SearchQuery query = found;
    if (openChosenEntry(bookmark))
        m_highlight->show(query);
}

bool Main::openChosenEntry(const QByteArray &bookmark)
{
    if (!m_store.hasBookmark(bookmark)) {
        reportFailure(QStringLiteral("That entry cannot be opened here: it was deleted, or another program added it "
                                     "after Quillo 96 opened the diary."));
        return false;
    }
    DBList1_Pick(bookmark);
    if (m_store.bookmark() != bookmark)
        return false;
    if (m_state.ScreenMode != ModeEntry)
        showEntryViewPage();
    return true;
}

void Main::mnuCalendar_Click()
{
    m_glance->showWindow();
}

void Main::openGlanceEntry(const QByteArray &bookmark)
{
    openChosenEntry(bookmark);
}

void Main::mnuOptions_Click()
{
    // Open already: it only comes to the front, with what was typed in it.
    if (m_options) {
        m_options->show();
        m_options->raise();
        m_options->activateWindow();
        return;
    }
    m_options = new Options(m_state, m_services, &m_store, this);
    connect(m_options, &Options::helpRequested, this, &Main::mnuContents_Click);
    m_options->Form_Load();
    m_options->show();
}

QPrinter &Main::printer()
{
    // Made at the first print: the printing system is not asked for its printers at start-up.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void Main::mnuPrint_Click()
{
    const QString header =
        QStringLiteral("Quillo 96 - Entry for ") + entrydate->text() + QStringLiteral("\r\n");
    CommonDialog &dialog = m_services.commonDialog;
    // A cancelled dialog prints nothing and says nothing; a printer that fails is reported.
    if (dialog.ShowPrinter(this, printer())) {
        m_printer->setCopyCount(static_cast<qint16>(dialog.Copies));
        const std::unique_ptr<QTextDocument> body = Entry->printableDocument();
        const std::unique_ptr<QTextDocument> document =
            EntryPrinter::compose(header, Entry->font(), *body);
        if (const std::optional<QString> failure = EntryPrinter::print(*document, *m_printer))
            reportFailure(*failure);
    }
    Entry->setRightMargin(7604.788);
}

void Main::mnuSaveDiaryAs_Click()
{
    CommonDialog &dialog = m_services.commonDialog;
    dialog.FileName = QStringLiteral("Diary Entry.txt");
    if (!dialog.ShowSave(this))
        return;
    const QString path = dialog.FileName;
    QString error;
    // A cancel is silent, but a file the person asked for that cannot be written is not.
    if (!Entry->SaveFile(path, RichTextBox::Text, &error))
        reportFailure(QStringLiteral("The entry could not be saved as \"%1\": %2").arg(path, error));
}

void Main::mnuExportDiary_Click()
{
    m_export->showWindow();
}

void Main::mnuImportEntries_Click()
{
    m_import->showWindow();
}

void Main::entriesWritten()
{
    // Imported entries take their places in the recordset by date, and an edit written may be a
    // new entry: the moves, the date list and the search results follow.
    m_binding->updateMoves();
    GotoBox->rows->ReFill();
    emit entrySaved();
}

void Main::diaryChangedElsewhere()
{
    if (!m_binding->hasTypedChange())
        m_binding->showCurrent();
    else
        // What is typed is kept as a draft in the diary now at the path, too.
        m_drafts->writeNow();
    entriesWritten();
    // Another copy taken up may want its search index built, as the diary did when it opened.
    m_search->diaryReady();
}

void Main::mnuContents_Click()
{
    if (!m_help)
        m_help = new Help(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void Main::mnuSearchHelp_Click()
{
    mnuContents_Click();
    m_help->showSearch();
}

void Main::mnuTechSupport_Click()
{
    m_services.prompts.messageBox(
        this,
        QStringLiteral("To report a problem or ask a question, write to %1.\r\nPlease name the version "
                       "you use: Quillo 96 %2.")
            .arg(About::supportAddress(), AppInfo::version()),
        MessageStyle::Information, QStringLiteral("Obtaining Technical Support"));
}

Help *Main::helpWindow() const
{
    return m_help;
}

Options *Main::optionsWindow() const
{
    return m_options;
}

About *Main::aboutWindow() const
{
    return m_about;
}

void Main::closeEvent(QCloseEvent *event)
{
    // Closing the main window keeps what was typed, as a move would, and then ends the program
    // with the Options and About windows. When the entry cannot be written the window stays.
    event->ignore();
    if (const std::optional<PendingEdit> pending = m_binding->pendingEdit()) {
        const Result written = m_store.updateRecord(*pending);
        if (!written) {
            reportFailure(QStringLiteral("Your entry could not be saved, so Quillo 96 stays open: ") +
                          written.error);
            return;
        }
        m_binding->pendingEditWritten();
    }
    m_services.exit.endNow();
}
