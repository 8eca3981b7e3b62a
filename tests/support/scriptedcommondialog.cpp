/*
 * Answers the dialogs from fields that the test sets beforehand. Each showing is recorded before
 * the answer is looked at, so cancelled dialogs count too, and FileName changes only on
 * confirmation.
 */
#include "support/scriptedcommondialog.h"

#include <QPrinter>

bool ScriptedCommonDialog::ShowSave(QWidget *)
{
    // Must be read before the answer overwrites FileName.
    proposedNames << FileName;
    titles << DialogTitle;
    if (saveAnswer.isNull())
        return false;
    FileName = saveAnswer;
    return true;
}

bool ScriptedCommonDialog::ShowOpen(QWidget *)
{
    titles << DialogTitle;
    if (openAnswer.isNull())
        return false;
    FileName = openAnswer;
    return true;
}

bool ScriptedCommonDialog::ShowFolder(QWidget *)
{
    titles << DialogTitle;
    if (folderAnswer.isNull())
        return false;
    FileName = folderAnswer;
    return true;
}

bool ScriptedCommonDialog::ShowPrinter(QWidget *, QPrinter &printer)
{
    ++printerDialogs;
    if (cancelPrinter)
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    Copies = copiesAnswer;
    return true;
}
