/*
 * Reports progress through a function handed to the work, which passes its done and total counts
 * and gets back whether to go on. The function holds a plain pointer to this object, so the object
 * must outlive every call.
 */
#include "platform/workprogress.h"

#include <QProgressDialog>

WorkProgress::WorkProgress(QWidget *parent, const QString &label, bool canCancel)
    : m_dialog(std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 100, parent)),
      m_canCancel(canCancel)
{
    if (!canCancel)
        m_dialog->setCancelButton(nullptr);
    m_dialog->setWindowTitle(QStringLiteral("Quillo 96"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(500);
    // With these two on, reaching the maximum would reset and hide the dialog while the work may
    // still be running.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
}

WorkProgress::~WorkProgress() = default;

std::function<bool(qint64, qint64)> WorkProgress::callback()
{
    return [this](qint64 done, qint64 total) {
        // An empty job has total 0, and a range of 0 to 0 would show a busy bar, so the maximum is
        // at least 1.
        m_dialog->setMaximum(static_cast<int>(std::max<qint64>(total, 1)));
        // On a modal dialog setValue also processes events, which lets a click on Cancel arrive
        // before the test below.
        m_dialog->setValue(static_cast<int>(done));
        return !wasCancelled();
    };
}

bool WorkProgress::wasCancelled() const
{
    // Closing the dialog cancels it even without a button, hence the test of m_canCancel as well.
    return m_canCancel && m_dialog->wasCanceled();
}
