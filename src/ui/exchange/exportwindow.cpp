/*
 * Builds the export dialog and translates its controls into the values an export needs: a format
 * and a span of dates. The setters fill in the proposed dates and the notice; exportRequested()
 * announces the click, and format(), from() and to() then give the choices. The dialog writes no
 * file itself.
 */
#include "ui/exchange/exportwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

ExportWindow::ExportWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Diary"));
    setObjectName(QStringLiteral("ExportDiary"));
    exportAll = new QRadioButton(QStringLiteral("&All entries"), this);
    exportSpan = new QRadioButton(QStringLiteral("Entries dated &from"), this);
    exportFrom = new QDateEdit(this);
    exportTo = new QDateEdit(this);
    for (QDateEdit *edit : {exportFrom, exportTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Matches exportAll being checked below; afterwards the toggled signal of exportSpan
        // switches both edits.
        edit->setEnabled(false);
        // Measured in the edit's own font, so a full date such as 2026-03-05 keeps its room when
        // the font is larger.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    }
    exportFrom->setAccessibleName(QStringLiteral("From"));
    exportTo->setAccessibleName(QStringLiteral("To"));
    // Both radio buttons have this dialog as parent, so Qt lets only one be checked: choosing
    // exportSpan unchecks this one, and choosing this one disables the date edits again.
    exportAll->setChecked(true);
    connect(exportSpan, &QRadioButton::toggled, exportFrom, &QWidget::setEnabled);
    connect(exportSpan, &QRadioButton::toggled, exportTo, &QWidget::setEnabled);

    exportFormat = new QComboBox(this);
    // Each item carries its format's number as data, which format() reads back, so the items can
    // be reordered or reworded freely.
    exportFormat->addItem(QStringLiteral("HTML page, for any web browser (.html)"), int(DiaryExport::Format::Html));
    exportFormat->addItem(QStringLiteral("PDF document, to read or print (.pdf)"), int(DiaryExport::Format::Pdf));
    exportFormat->addItem(QStringLiteral("Plain text (.txt)"), int(DiaryExport::Format::Text));
    exportFormat->addItem(QStringLiteral("RTF files, one per entry, into a folder (.rtf)"),
                          int(DiaryExport::Format::RtfFiles));
    auto *formatLabel = new QLabel(QStringLiteral("F&ormat:"), this);
    formatLabel->setBuddy(exportFormat);

    notEncrypted = new QLabel(notEncryptedText(), this);
    notEncrypted->setWordWrap(true);
    notEncrypted->setVisible(false);

    exportButton = new QPushButton(QStringLiteral("&Export..."), this);
    exportButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // The click only emits the signal and does not accept the dialog, which therefore stays open.
    connect(exportButton, &QPushButton::clicked, this, &ExportWindow::exportRequested);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *span = new QHBoxLayout;
    span->addWidget(exportSpan);
    span->addWidget(exportFrom);
    span->addWidget(new QLabel(QStringLiteral("to"), this));
    span->addWidget(exportTo);
    span->addStretch();
    auto *format = new QHBoxLayout;
    format->addWidget(formatLabel);
    format->addWidget(exportFormat, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);
    // Given the dialog as parent, this layout is installed on it and takes over the nested ones
    // added below.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(exportAll);
    layout->addLayout(span);
    layout->addLayout(format);
    layout->addWidget(notEncrypted);
    layout->addStretch();
    layout->addLayout(buttons);
}

void ExportWindow::setSpan(const QDate &first, const QDate &last)
{
    // Without a dated entry, the span proposed is today.
    if (!first.isValid() || !last.isValid()) {
        // One invalid date is enough to replace both, so the edits do not show half a span.
        exportFrom->setDate(QDate::currentDate());
        exportTo->setDate(QDate::currentDate());
        return;
    }
    exportFrom->setDate(first);
    exportTo->setDate(last);
}

void ExportWindow::setEncrypted(bool encrypted)
{
    notEncrypted->setVisible(encrypted);
}

DiaryExport::Format ExportWindow::format() const
{
    // Relies on the data given to each item in the constructor; an item without data would read as
    // 0.
    return static_cast<DiaryExport::Format>(exportFormat->currentData().toInt());
}

// A span given the other way round is the same span.
QDate ExportWindow::from() const
{
    // With 2026-03-05 in the first edit and 2026-01-10 in the second, this gives 2026-01-10 and
    // to() gives 2026-03-05. While all entries are chosen, the dates left in the edits are
    // ignored.
    return exportSpan->isChecked() ? std::min(exportFrom->date(), exportTo->date()) : QDate();
}

QDate ExportWindow::to() const
{
    return exportSpan->isChecked() ? std::max(exportFrom->date(), exportTo->date()) : QDate();
}

QString ExportWindow::notEncryptedText()
{
    return QStringLiteral("The exported files are not encrypted: anyone who can open them can read these entries.");
}
