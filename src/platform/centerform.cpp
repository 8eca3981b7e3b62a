#include "platform/centerform.h"

#include "platform/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

QPointF centeredOrigin(QSizeF screenTwips, QSizeF windowTwips)
{
    const float left = (static_cast<float>(screenTwips.width()) -
                        static_cast<float>(windowTwips.width())) / 2.0f;
    const float top = (static_cast<float>(screenTwips.height()) -
                       static_cast<float>(windowTwips.height())) / 2.0f;
    return QPointF(left, top);
}

namespace {

// The frame the window manager put around the window; none before the window is shown.
QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && handle->isVisible() ? handle->frameMargins() : QMargins();
}

// The size the window has on the screen with its frame, once its layout has settled (a window
// of fixed size takes that size, menu bar included, only when its layout first runs).
QSize outerSize(QWidget &window)
{
    window.ensurePolished();
    if (QLayout *layout = window.layout())
        layout->activate();
    return window.size().grownBy(frameOf(window));
}

void moveToCentre(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize screenPixels = screen->geometry().size();
    const QSize windowPixels = outerSize(window);
    const QPointF origin = centeredOrigin(
        QSizeF(Twips::fromPixels(screenPixels.width()), Twips::fromPixels(screenPixels.height())),
        QSizeF(Twips::fromPixels(windowPixels.width()), Twips::fromPixels(windowPixels.height())));
    const QPoint screenOrigin = screen->geometry().topLeft();
    // A window's position is that of its frame's top-left corner.
    window.move(screenOrigin.x() + Twips::toPixels(origin.x()),
                screenOrigin.y() + Twips::toPixels(origin.y()));
}

// A window centred before it is shown has no frame yet: a window manager may add a title bar
// and border when it shows. Once the frame is known the window is centred again with it, so it
// is the outer size that is centred. It gives up after half a second: a window without a
// manager has no frame.
class CentreWithFrame : public QObject
{
public:
    static constexpr const char *Name = "centreWithFrame";

    explicit CentreWithFrame(QWidget &window) : QObject(&window), m_window(&window)
    {
        setObjectName(QLatin1String(Name));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_polling) {
            m_polling = true;
            poll(0);
        }
        return false;
    }

private:
    void poll(int round)
    {
        QTimer::singleShot(round == 0 ? 0 : 25, this, [this, round] {
            if (!m_window)
                return;
            const bool framed = !frameOf(*m_window).isNull();
            if (framed) {
                moveToCentre(*m_window);
            } else if (!framed && round < 20) {
                poll(round + 1);
                return;
            }
            m_window->removeEventFilter(this);
            deleteLater();
        });
    }

    QPointer<QWidget> m_window;
    bool m_polling = false;
};

} // namespace

void CenterForm(QWidget &window)
{
    moveToCentre(window);
    if (!window.isVisible() &&
        !window.findChild<QObject *>(QLatin1String(CentreWithFrame::Name), Qt::FindDirectChildrenOnly))
        new CentreWithFrame(window);
}
