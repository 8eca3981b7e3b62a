/*
 * Builds the dialog in which one of three import sources is picked, and tells the choice through
 * source(). Nothing is read or imported here: that is left to whatever is connected to
 * importRequested().
 */
#include "ui/exchange/importwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ImportWindow::ImportWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Import Entries"));
    setObjectName(QStringLiteral("ImportEntries"));
    auto *from = new QLabel(QStringLiteral("Bring entries into this diary from:"), this);
    importDiary = new QRadioButton(QStringLiteral("Another &diary, or one of this diary's backup copies"), this);
    importFolder =
        new QRadioButton(QStringLiteral("A &folder of .rtf, .txt and .md files whose names begin with their dates"), this);
    importJournal =
        new QRadioButton(QStringLiteral("A plain-text &journal whose entries begin with a date line"), this);
    // One source is chosen from the start. Radio buttons under the same parent exclude each other,
    // so a click moves the choice and never clears it.
    importDiary->setChecked(true);
    auto *note = new QLabel(QStringLiteral("Entries this diary already holds (the same date and the same words) are "
                                           "skipped, so a backup copy brings back only what is missing."),
                            this);
    note->setWordWrap(true);
    importButton = new QPushButton(QStringLiteral("&Import..."), this);
    importButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // Import only emits the signal and leaves the window open, so the receiver can still call
    // source() and decides when to close it; Cancel closes it by itself.
    connect(importButton, &QPushButton::clicked, this, &ImportWindow::importRequested);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(from);
    layout->addWidget(importDiary);
    layout->addWidget(importFolder);
    layout->addWidget(importJournal);
    layout->addWidget(note);
    layout->addStretch();
    layout->addLayout(buttons);
}

ImportWindow::Source ImportWindow::source() const
{
    // Two buttons are enough to ask, as Diary is the answer whenever neither of them is checked.
    if (importFolder->isChecked())
        return Source::Folder;
    if (importJournal->isChecked())
        return Source::Journal;
    return Source::Diary;
}
