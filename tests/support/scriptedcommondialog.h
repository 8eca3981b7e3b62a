#pragma once

#include "platform/commondialog.h"

#include <QStringList>

/** The common dialog as a test answers it. The save dialog confirms saveAnswer (or cancels when
 *  it is null); the printer dialog prints to the PDF file pdfPath with the copies given, or
 *  cancels when cancelPrinter is set. */
class ScriptedCommonDialog : public CommonDialog
{
public:
    bool ShowSave(QWidget *parent) override;
    bool ShowPrinter(QWidget *parent, QPrinter &printer) override;

    QString saveAnswer;
    bool cancelPrinter = false;
    QString pdfPath;
    int copiesAnswer = 1;

    /** The file names the save dialog proposed, one per showing. */
    QStringList proposedNames;
    int printerDialogs = 0;
};
