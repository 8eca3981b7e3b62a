#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class DiaryStore;
class ImportSource;
class ImportWindow;
class QWidget;
struct Services;

/** The command "Import Entries": its window, the question for the source (and for the password
 *  of an encrypted diary), the import under a progress dialog and the summary of it. */
class ImportController : public QObject
{
    Q_OBJECT

public:
    ImportController(DiaryStore &store, Services &services, QWidget *mainWindow);

    /** Opens the window, or tells why nothing can be imported now. */
    void showWindow();
    /** Runs the import the window shows. */
    void runImport();

    ImportWindow *window() const;

    /** The summary of an import. */
    static QString summaryText(int imported, int skipped, const QStringList &problems);

signals:
    /** Entries were added to the diary. */
    void entriesImported();

private:
    /** Asks for the source the window names; nothing when the person cancelled or it failed
     *  (which is told). */
    std::unique_ptr<ImportSource> chooseSource();
    std::unique_ptr<ImportSource> chooseDiary();

    DiaryStore &m_store;
    Services &m_services;
    QWidget *m_mainWindow;
    QPointer<ImportWindow> m_window;
};
