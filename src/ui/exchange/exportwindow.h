#pragma once

#include "ui/exchange/diaryexport.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

/** The window "Export Diary": which entries (all, or those dated from one date to another), in
 *  which format. It tells when the files will hold encrypted entries in the clear. */
class ExportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ExportWindow(QWidget *parent);

    /** Proposes the span of dates the diary's entries cover. */
    void setSpan(const QDate &first, const QDate &last);
    /** Shows or hides the notice that the exported files are not encrypted. */
    void setEncrypted(bool encrypted);

    DiaryExport::Format format() const;
    /** The span chosen; both invalid for every entry. */
    QDate from() const;
    QDate to() const;

    static QString notEncryptedText();

    QRadioButton *exportAll;
    QRadioButton *exportSpan;
    QDateEdit *exportFrom;
    QDateEdit *exportTo;
    QComboBox *exportFormat;
    QLabel *notEncrypted;
    QPushButton *exportButton;
    QPushButton *cancelButton;

signals:
    /** The person asked for the export with the choices shown. */
    void exportRequested();
};
