/*
 * A see-through text label that turns mouse events into signals, then hands them on to QLabel.
 */
#include "platform/transparentlabel.h"

#include <QMouseEvent>

TransparentLabel::TransparentLabel(const QString &text, const QColor &colour, QWidget *parent)
    : QLabel(text, parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Markup characters in the text are shown as they are.
    setTextFormat(Qt::PlainText);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void TransparentLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TransparentLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the label cancels the click.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TransparentLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Does not depend on the clickable setting.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}
