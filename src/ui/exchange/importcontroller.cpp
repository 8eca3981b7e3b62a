/*
 * Carries an import from the command to its summary. showWindow() opens the window, whose
 * importRequested signal leads to runImport(); that lets chooseSource() ask for a diary, folder or
 * journal, passes the source's next() to the store and reports the outcome. Failures in choosing a
 * source are told where they occur, so a null source simply ends the run. The window stays open
 * after a cancel or a failure, for another try, and closes after a completed import.
 */
#include "ui/exchange/importcontroller.h"

#include "platform/prompts.h"
#include "platform/services.h"
#include "platform/workprogress.h"
#include "store/diarybackup.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "ui/exchange/borroweddialog.h"
#include "ui/exchange/importsource.h"
#include "ui/exchange/importwindow.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The summary names this many files that could not be read, and counts the rest.
constexpr int ProblemsNamed = 20;

// Zero takes the plural text. The singular is returned as it stands, so it must spell out its
// number and hold no %1.
QString plural(int count, const QString &one, const QString &many)
{
    return count == 1 ? one : many.arg(count);
}

} // namespace

// The main window becomes the QObject parent and so deletes the controller. The store and the
// services are held by reference and must outlive it.
ImportController::ImportController(DiaryStore &store, Services &services, QWidget *mainWindow)
    : QObject(mainWindow), m_store(store), m_services(services), m_mainWindow(mainWindow)
{
}

void ImportController::showWindow()
{
    if (!m_store.isOpen()) {
        m_services.prompts.messageBox(m_mainWindow, QStringLiteral("No diary is open."), MessageStyle::Exclamation);
        return;
    }
    // An open diary can still be locked, so the two states are checked apart, each with its own
    // message.
    if (m_store.isLocked()) {
        m_services.prompts.messageBox(m_mainWindow, DiaryStore::lockedMessage(), MessageStyle::Exclamation);
        return;
    }
    // The QPointer turns null once WA_DeleteOnClose has deleted the window, and the next call
    // builds a new one. A window still open is only brought to the front.
    if (!m_window) {
        m_window = new ImportWindow(m_mainWindow);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowModality(Qt::WindowModal);
        connect(m_window, &ImportWindow::importRequested, this, &ImportController::runImport);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QString ImportController::summaryText(int imported, int skipped, const QStringList &problems)
{
    QString text;
    // Nothing imported has two meanings: with 0 skipped the source gave no entry, while with 5
    // skipped the text says that the diary holds all 5 of them already.
    if (imported == 0)
        text = skipped == 0 ? QStringLiteral("No entry was imported.")
                            : plural(skipped, QStringLiteral("No entry was imported: the diary holds it already."),
                                     QStringLiteral("No entry was imported: the diary holds all %1 of them already."));
    else
        text = plural(imported, QStringLiteral("1 entry was imported."), QStringLiteral("%1 entries were imported."));
    // With 3 imported and 1 skipped the text reads "3 entries were imported. 1 was skipped: the
    // diary holds it already."
    if (imported > 0 && skipped > 0)
        text += QLatin1Char(' ') + plural(skipped, QStringLiteral("1 was skipped: the diary holds it already."),
                                          QStringLiteral("%1 were skipped: the diary holds them already."));
    if (!problems.isEmpty()) {
        text += QStringLiteral("\r\n\r\nThese could not be read and were left out:");
        for (const QString &problem : problems.mid(0, ProblemsNamed))
            text += QStringLiteral("\r\n") + problem;
        // 23 problems give 20 lines and then "... and 3 more."
        if (problems.size() > ProblemsNamed)
            text += QStringLiteral("\r\n... and %1 more.").arg(problems.size() - ProblemsNamed);
    }
    return text;
}

std::unique_ptr<ImportSource> ImportController::chooseDiary()
{
    QString path;
    {
        BorrowedDialog dialog(m_services.commonDialog, QStringLiteral("Import Entries from a Diary"),
                              QStringLiteral("Diaries and backup copies (*.mdb *.backup);;All Files (*)|*.mdb"));
        // The diary's own backup copies are where a lost entry is found.
        const QString backups = DiaryBackup::folderOf(m_store.path());
        // Falls back to the open diary's own folder when there is no backup folder.
        dialog->InitDir = QFileInfo(backups).isDir() ? backups : QFileInfo(m_store.path()).absolutePath();
        dialog->FileName.clear();
        if (!dialog->ShowOpen(m_window))
            return nullptr;
        // Copied out because the dialog object ends with this block, before the diary is opened
        // and its password asked for.
        path = dialog->FileName;
    }
    QString error;
    std::unique_ptr<DiaryReader> reader = DiaryReader::open(path, &error);
    if (!reader) {
        m_services.prompts.messageBox(m_window, error, MessageStyle::Critical);
        return nullptr;
    }
    const QString name = QFileInfo(path).fileName();
    // Asks again until the password fits or the person gives up. A diary that is not encrypted
    // skips the loop.
    while (reader->isEncrypted()) {
        const std::optional<QString> password = m_services.prompts.passwordBox(
            m_window, QStringLiteral("The entries of \"%1\" are encrypted. Enter its password:").arg(name),
            QStringLiteral("Import Entries"));
        // No value means cancel, which ends without a message; an empty password is a value and is
        // tried like any other.
        if (!password)
            return nullptr;
        if (reader->unlock(*password))
            break;
        m_services.prompts.messageBox(m_window, QStringLiteral("That is not the password of \"%1\".").arg(name),
                                      MessageStyle::Exclamation);
    }
    return ImportSource::diary(std::move(reader));
}

// A diary goes its own way because it may need a password. Folder and journal share the steps
// below and differ in title, dialog and factory.
std::unique_ptr<ImportSource> ImportController::chooseSource()
{
    const ImportWindow::Source kind = m_window->source();
    if (kind == ImportWindow::Source::Diary)
        return chooseDiary();
    QString path;
    {
        BorrowedDialog dialog(m_services.commonDialog,
                              kind == ImportWindow::Source::Folder ? QStringLiteral("Import Entries from a Folder")
                                                                   : QStringLiteral("Import Entries from a Journal"),
                              QStringLiteral("Text Files (*.txt *.md);;All Files (*)|*.txt"));
        dialog->FileName.clear();
        // Either dialog leaves its choice in FileName.
        const bool chosen = kind == ImportWindow::Source::Folder ? dialog->ShowFolder(m_window)
                                                                 : dialog->ShowOpen(m_window);
        if (!chosen)
            return nullptr;
        path = dialog->FileName;
    }
    QString error;
    std::unique_ptr<ImportSource> source = kind == ImportWindow::Source::Folder ? ImportSource::folder(path, &error)
                                                                                : ImportSource::journal(path, &error);
    if (!source)
        m_services.prompts.messageBox(m_window, error, MessageStyle::Critical);
    return source;
}

void ImportController::runImport()
{
    // This method is public and can be called without a window, which is needed for the kind of
    // source and as parent of the dialogs.
    if (!m_window)
        return;
    // Kept until the end of the method, because the summary asks the source for its problems after
    // the last entry was read.
    const std::unique_ptr<ImportSource> source = chooseSource();
    if (!source)
        return;
    DiaryStore::ImportCount count;
    Result result = Result::success();
    {
        // The block ends the progress object before any of the message boxes below is shown.
        WorkProgress progress(m_window, QStringLiteral("Importing entries..."));
        // The lambda gives one entry a call, so the texts need not all be loaded before the import
        // starts.
        result = m_store.importEntries([&source] { return source->next(); }, source->total(), progress.callback(),
                                       &count);
    }
    // An import that only skipped entries has changed nothing, so it sends no signal.
    if (count.imported > 0 && result)
        emit entriesImported();
    // A cancel is a failure without a text; nothing was imported, as the person asked.
    if (!result && result.error.isEmpty())
        return;
    if (!result) {
        m_services.prompts.messageBox(m_window, QStringLiteral("Nothing was imported. ") + result.error,
                                      MessageStyle::Critical);
        return;
    }
    m_services.prompts.messageBox(m_window, summaryText(count.imported, count.skipped, source->problems()),
                                  MessageStyle::Information, QStringLiteral("Import Entries"));
    // Closing also deletes the window, so it comes after the summary that uses it as parent.
    m_window->close();
}

ImportWindow *ImportController::window() const
{
    return m_window;
}
