#pragma once

#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

/** A progress dialog for work that goes through a whole diary. It shows itself only once the
 *  work takes longer than half a second, so a small diary is done without a flash of it, and
 *  it blocks every window while it works: nothing may write to the diary meanwhile. */
class WorkProgress
{
public:
    WorkProgress(QWidget *parent, const QString &label, bool canCancel = true);
    ~WorkProgress();

    /** Told how far the work has come; false once the person cancelled it (by the button or by
     *  closing the dialog). Work that may not be cancelled goes on. */
    std::function<bool(qint64 done, qint64 total)> callback();

    bool wasCancelled() const;

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_canCancel = true;
};
