#pragma once

#include "platform/commondialog.h"

#include <QStringList>

/** The common dialog as a test answers it. The save dialog confirms saveAnswer (or cancels when
 *  it is null), the open and folder dialogs openAnswer and folderAnswer alike; the printer dialog prints to the PDF file pdfPath with the copies given, or
 *  cancels when cancelPrinter is set. */
class ScriptedCommonDialog : public CommonDialog
{
public:
    bool ShowSave(QWidget *parent) override;
    bool ShowOpen(QWidget *parent) override;
    bool ShowFolder(QWidget *parent) override;
    bool ShowPrinter(QWidget *parent, QPrinter &printer) override;

    QString saveAnswer;
    /** What the open and folder dialogs confirm; null cancels them. */
    QString openAnswer;
    QString folderAnswer;
    /** The titles of the dialogs shown, one per showing. */
    QStringList titles;
    bool cancelPrinter = false;
    QString pdfPath;
    int copiesAnswer = 1;

    /** The file names the save dialog proposed, one per showing. */
    QStringList proposedNames;
    int printerDialogs = 0;
};
