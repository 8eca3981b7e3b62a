#pragma once

#include <QWidget>

class DateListModel;
class DiaryStore;
class QListView;
class QPushButton;
class QTimer;

/** The goto panel: a black panel holding the date list and an "OK" button that two 10 ms
 *  timers slide in from beyond the main window's right edge and out again, 180 twips a tick.
 *  Its left edge is kept in single precision, as the panel's position is designed. */
class GotoPanel : public QWidget
{
    Q_OBJECT

public:
    /** Positions of the panel's left edge, in twips. */
    static constexpr float OutLeft = 8520.0f;
    static constexpr float InLeft = 4560.0f;
    static constexpr float Step = 180.0f;

    GotoPanel(DiaryStore &store, QWidget *parent);

    float Left() const { return m_left; }
    /** Moves the panel at once. */
    void setLeft(float twips);

    /** One tick of the slide-in. */
    void Timer1_Timer();
    /** One tick of the slide-out. */
    void Timer2_Timer();
    /** The "OK" button: starts the slide-out. */
    void Command6_Click();

    /** Enables a timer; one that runs already goes on as it is. */
    static void enable(QTimer &timer);

    QListView *DBList1;
    DateListModel *rows;
    QPushButton *Command6;
    QTimer *Timer1;
    QTimer *Timer2;

signals:
    /** The person chose a row of the date list; it carries that record's bookmark. */
    void rowChosen(const QByteArray &bookmark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(const QModelIndex &index);

    float m_left = OutLeft;
};
