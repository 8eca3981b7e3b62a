#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

/** The window "Import Entries": where the entries come from. */
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Source { Diary, Folder, Journal };

    explicit ImportWindow(QWidget *parent);

    Source source() const;

    QRadioButton *importDiary;
    QRadioButton *importFolder;
    QRadioButton *importJournal;
    QPushButton *importButton;
    QPushButton *cancelButton;

signals:
    /** The person asked for the import from the source chosen. */
    void importRequested();
};
