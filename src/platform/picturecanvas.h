#pragma once

#include <QPixmap>
#include <QWidget>

/** A window's client area with a background picture drawn from its top-left corner. The
 *  labels laid on it have no background of their own, so their text stands on the picture. */
class PictureCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit PictureCanvas(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
