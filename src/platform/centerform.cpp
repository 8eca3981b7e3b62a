#include "platform/centerform.h"

#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

QPointF centeredOrigin(QSizeF screenTwips, QSizeF windowTwips)
{
    const float left = (static_cast<float>(screenTwips.width()) -
                        static_cast<float>(windowTwips.width())) / 2.0f;
    const float top = (static_cast<float>(screenTwips.height()) -
                       static_cast<float>(windowTwips.height())) / 2.0f;
    return QPointF(left, top);
}

void CenterForm(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize screenPixels = screen->geometry().size();
    // Before the window is first shown it has no frame yet; its outer size is then its own size.
    const QSize windowPixels = window.frameGeometry().size().isValid()
                                   ? window.frameGeometry().size()
                                   : window.size();
    const QPointF origin = centeredOrigin(
        QSizeF(Twips::fromPixels(screenPixels.width()), Twips::fromPixels(screenPixels.height())),
        QSizeF(Twips::fromPixels(windowPixels.width()), Twips::fromPixels(windowPixels.height())));
    const QPoint screenOrigin = screen->geometry().topLeft();
    window.move(screenOrigin.x() + Twips::toPixels(origin.x()),
                screenOrigin.y() + Twips::toPixels(origin.y()));
}
