#include "support/scriptedcommondialog.h"

#include <QPrinter>

bool ScriptedCommonDialog::ShowSave(QWidget *)
{
    proposedNames << FileName;
    if (saveAnswer.isNull())
        return false;
    FileName = saveAnswer;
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
