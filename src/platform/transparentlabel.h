#pragma once

#include <QLabel>

/** A label with no background of its own, so that it stands on the window's picture. With
 *  clickable set it reports clicks and shows a hand cursor. */
class TransparentLabel : public QLabel
{
    Q_OBJECT

public:
    TransparentLabel(const QString &text, const QColor &colour, QWidget *parent);

    void setClickable(bool clickable);

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_clickable = false;
};
