#pragma once

#include "platform/commondialog.h"

/** The main window's common dialog, set up for one question of the export or import; its
 *  design settings are put back afterwards, so "Save Diary As..." finds them as they were. */
class BorrowedDialog
{
public:
    BorrowedDialog(CommonDialog &dialog, const QString &title, const QString &filter = QString())
        : m_dialog(dialog), m_saved(dialog)
    {
        dialog.DialogTitle = title;
        if (!filter.isEmpty())
            dialog.Filter = filter;
    }
    ~BorrowedDialog()
    {
        m_dialog.DialogTitle = m_saved.DialogTitle;
        m_dialog.Filter = m_saved.Filter;
        m_dialog.FilterIndex = m_saved.FilterIndex;
        m_dialog.Flags = m_saved.Flags;
        m_dialog.DefaultExt = m_saved.DefaultExt;
        m_dialog.InitDir = m_saved.InitDir;
        m_dialog.FileName = m_saved.FileName;
    }
    BorrowedDialog(const BorrowedDialog &) = delete;
    BorrowedDialog &operator=(const BorrowedDialog &) = delete;

    CommonDialog *operator->() { return &m_dialog; }

private:
    // The settings as they were; CommonDialog is copied for its fields alone.
    struct Settings
    {
        explicit Settings(const CommonDialog &dialog)
            : DialogTitle(dialog.DialogTitle), Filter(dialog.Filter), FilterIndex(dialog.FilterIndex),
              Flags(dialog.Flags), DefaultExt(dialog.DefaultExt), InitDir(dialog.InitDir), FileName(dialog.FileName)
        {
        }
        QString DialogTitle;
        QString Filter;
        int FilterIndex;
        int Flags;
        QString DefaultExt;
        QString InitDir;
        QString FileName;
    };

    CommonDialog &m_dialog;
    Settings m_saved;
};
