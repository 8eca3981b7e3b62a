/*
 * Keeps one pixmap and paints it unscaled from the widget's top-left corner, repainting after each
 * change.
 */
#include "platform/picturecanvas.h"

#include <QPainter>

PictureCanvas::PictureCanvas(QWidget *parent) : QWidget(parent)
{
}

void PictureCanvas::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
