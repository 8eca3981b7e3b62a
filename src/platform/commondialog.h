#pragma once

#include <QString>

class QPrinter;
class QWidget;

/** The common dialog of the main window: the save dialog of "Save Diary As..." and the printer
 *  dialog of "Print...", with their design settings, and the open and folder dialogs of the
 *  whole diary's export and import. A command that changes the settings puts them back after. Cancelling a dialog is reported to the
 *  caller as a failure (false). */
class CommonDialog
{
public:
    virtual ~CommonDialog() = default;

    QString DialogTitle = QStringLiteral("Save Entry As");
    /** Description and pattern joined by a vertical bar. */
    QString Filter = QStringLiteral("Text Document (*.txt)|*.txt");
    int FilterIndex = 0;
    /** No option flags: no question before replacing a file, no check that it exists. */
    int Flags = 0;
    /** Empty: a name typed without an extension stays without one. */
    QString DefaultExt;
    QString InitDir;
    QString FileName;
    int Copies = 1;
    bool PrinterDefault = true;
    int MaxFileSize = 260;

    /** Asks for a file to save to; FileName holds the confirmed path afterwards. */
    virtual bool ShowSave(QWidget *parent) = 0;

    /** Asks for an existing file to open; FileName holds its path afterwards. */
    virtual bool ShowOpen(QWidget *parent) = 0;

    /** Asks for a folder, DialogTitle its title; FileName holds its path afterwards. */
    virtual bool ShowFolder(QWidget *parent) = 0;

    /** Asks for a printer and the number of copies; the printer is set up with the choice and
     *  Copies holds the number of copies afterwards. */
    virtual bool ShowPrinter(QWidget *parent, QPrinter &printer) = 0;
};
