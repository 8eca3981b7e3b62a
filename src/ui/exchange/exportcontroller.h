#pragma once

#include <QObject>
#include <QPointer>

class DiaryStore;
class ExportWindow;
class QWidget;
struct Services;

/** The command "Export Diary": its window, the question for the destination, the export under a
 *  progress dialog and the message that tells how it went. */
class ExportController : public QObject
{
    Q_OBJECT

public:
    ExportController(DiaryStore &store, Services &services, QWidget *mainWindow);

    /** Opens the window, or tells why the diary cannot be exported now. */
    void showWindow();
    /** Runs the export the window shows: asks where to, writes, and tells the outcome. */
    void runExport();

    ExportWindow *window() const;

    static QString lockedText();

signals:
    /** The edit typed into the entry box was written before the export. */
    void pendingEditWritten();

private:
    DiaryStore &m_store;
    Services &m_services;
    QWidget *m_mainWindow;
    QPointer<ExportWindow> m_window;
};
