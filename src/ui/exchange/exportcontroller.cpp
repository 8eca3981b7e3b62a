/*
 * Leads an export from the command to the closing message. showWindow checks that the diary is
 * open and unlocked and shows a single export window, whose exportRequested signal starts
 * runExport. That asks for a destination, has the pending edit written, opens a reader and passes
 * it to DiaryExport::write under a progress dialog. After a cancel or a failure the export window
 * stays open for another try; success closes it.
 */
#include "ui/exchange/exportcontroller.h"

#include "platform/prompts.h"
#include "platform/services.h"
#include "platform/workprogress.h"
#include "store/diaryreader.h"
#include "store/diarystore.h"
#include "ui/exchange/borroweddialog.h"
#include "ui/exchange/diaryexport.h"
#include "ui/exchange/exportwindow.h"

#include <QDir>

// The main window becomes the QObject parent and so deletes the controller. The store and the
// services are only referenced and must outlive it.
ExportController::ExportController(DiaryStore &store, Services &services, QWidget *mainWindow)
    : QObject(mainWindow), m_store(store), m_services(services), m_mainWindow(mainWindow)
{
}

QString ExportController::lockedText()
{
    return QStringLiteral("The diary's entries are encrypted and it is locked: start Quillo 96 again and give the "
                          "diary's password to export it.");
}

void ExportController::showWindow()
{
    if (!m_store.isOpen()) {
        m_services.prompts.messageBox(m_mainWindow, QStringLiteral("No diary is open."), MessageStyle::Exclamation);
        return;
    }
    if (m_store.isLocked()) {
        m_services.prompts.messageBox(m_mainWindow, lockedText(), MessageStyle::Exclamation);
        return;
    }
    // The QPointer turns null when the closed window is deleted. A window still open is reused and
    // keeps the span the person has set.
    if (!m_window) {
        m_window = new ExportWindow(m_mainWindow);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->setWindowModality(Qt::WindowModal);
        connect(m_window, &ExportWindow::exportRequested, this, &ExportController::runExport);
        // The span proposed is the one the diary's dates cover.
        QString error;
        if (const std::unique_ptr<DiaryReader> reader = m_store.reader(&error)) {
            if (const std::optional<QList<EntryHeading>> headings = reader->headings({}, {}, &error)) {
                QDate first;
                QDate last;
                // Takes the first and last dates met before the first undated heading: 3 May, 7
                // May, undated gives 3 May to 7 May. With no dated entry at the front, both dates
                // stay invalid.
                for (const EntryHeading &heading : *headings) {
                    if (!heading.date.isValid())
                        break;
                    if (!first.isValid())
                        first = heading.date;
                    last = heading.date;
                }
                m_window->setSpan(first, last);
            }
        }
    }
    // Set at each call and not only for a new window, since the diary's encryption can change
    // while the window exists.
    m_window->setEncrypted(m_store.isEncrypted());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ExportController::runExport()
{
    if (!m_window)
        return;
    const DiaryExport::Format format = m_window->format();
    QString destination;
    {
        // The block ends the loan: the destructor puts the dialog's settings back, its FileName
        // included. The chosen path must therefore be copied to the outer variable before the
        // block closes.
        BorrowedDialog dialog(m_services.commonDialog, QStringLiteral("Export Diary"));
        bool chosen;
        if (format == DiaryExport::Format::RtfFiles) {
            dialog->DialogTitle = QStringLiteral("Export Diary to a Folder");
            chosen = dialog->ShowFolder(m_window);
        } else {
            dialog->Filter = DiaryExport::filterOf(format);
            dialog->DefaultExt = DiaryExport::suffixOf(format);
            dialog->Flags = 0x2; // Ask before a file is replaced.
            dialog->FileName = QStringLiteral("Diary.") + DiaryExport::suffixOf(format);
            chosen = dialog->ShowSave(m_window);
        }
        if (!chosen)
            return;
        destination = dialog->FileName;
    }
    // The test compares single files, so it is left out for the RTF format, where the destination
    // is a folder.
    if (format != DiaryExport::Format::RtfFiles) {
        const QString refused = DiaryExport::refusedDestination(destination, m_store.path());
        if (!refused.isEmpty()) {
            m_services.prompts.messageBox(m_window, refused, MessageStyle::Exclamation);
            return;
        }
    }
    // What is typed into the entry box is written first, so that the export holds it.
    const quint64 writes = m_store.writeCount();
    Result result = m_store.writePendingEdit();
    // Compares the counts instead of looking at the result, so the signal is sent only when
    // something was really written, and also when the call wrote and then failed.
    if (m_store.writeCount() != writes)
        emit pendingEditWritten();
    QString error;
    // Opened after the pending edit is written and only if that succeeded; a failed write goes
    // straight to the message below.
    std::unique_ptr<DiaryReader> reader = result ? m_store.reader(&error) : nullptr;
    if (result && !reader)
        result = Result::failure(error);
    DiaryExport::Outcome outcome;
    if (result) {
        // The inner block removes the progress dialog before any message is shown.
        WorkProgress progress(m_window, QStringLiteral("Exporting the diary..."));
        result = DiaryExport::write(*reader, format, destination, m_window->from(), m_window->to(),
                                    progress.callback(), &outcome);
    }
    // Releases the reader before the message boxes, which can stay open for as long as the person
    // likes.
    reader.reset();
    // A cancel is a failure without a text; it leaves nothing behind, as the person asked.
    if (!result && result.error.isEmpty())
        return;
    if (!result) {
        m_services.prompts.messageBox(m_window, QStringLiteral("The diary was not exported. ") + result.error,
                                      MessageStyle::Critical);
        return;
    }
    // The count fills %1 first, and the path then takes the lowest marker left, which is %2. The
    // sentence for one entry has no count, so there the path fills %1.
    QString told = (outcome.entries == 1 ? QStringLiteral("1 entry was exported to \"%1\".")
                                         : QStringLiteral("%1 entries were exported to \"%2\".").arg(outcome.entries))
                       .arg(QDir::toNativeSeparators(destination));
    if (outcome.unreadable > 0)
        told += QStringLiteral("\r\n%1 of them could not be read and stand there as a line that says so.")
                    .arg(outcome.unreadable);
    m_services.prompts.messageBox(m_window, told, MessageStyle::Information, QStringLiteral("Export Diary"));
    m_window->close();
}

ExportWindow *ExportController::window() const
{
    return m_window;
}
