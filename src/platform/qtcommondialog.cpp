/*
 * Puts the inherited dialog fields on screen through Qt's file, folder and print dialogs. The
 * caller fills the fields first; true means the choice was written back to FileName or Copies, and
 * false leaves both as they were. Each call is modal.
 */
#include "platform/qtcommondialog.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

bool QtCommonDialog::ShowSave(QWidget *parent)
{
    // "Text Document (*.txt)|*.txt" is written for Qt as "Text Document (*.txt)".
    const QString filter = Filter.section(QLatin1Char('|'), 0, 0);
    QFileDialog dialog(parent, DialogTitle, InitDir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Bit 0x2 of Flags turns the overwrite question on: Flags 0x6 has it, so Qt asks, while 0x4
    // does not.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (Flags & 0x2) == 0);
    dialog.setDefaultSuffix(DefaultExt);
    dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    // The limit counts the characters of the whole path, and a path of exactly MaxFileSize still
    // passes.
    if (chosen.size() > MaxFileSize)
        return false;
    FileName = chosen;
    return true;
}

bool QtCommonDialog::ShowOpen(QWidget *parent)
{
    QFileDialog dialog(parent, DialogTitle, InitDir, Filter.section(QLatin1Char('|'), 0, 0));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

bool QtCommonDialog::ShowFolder(QWidget *parent)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, DialogTitle, InitDir);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

bool QtCommonDialog::ShowPrinter(QWidget *parent, QPrinter &printer)
{
    printer.setCopyCount(Copies);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Copies = printer.copyCount();
    return true;
}
