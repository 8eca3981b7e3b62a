#include "ui/main/gotopanel.h"

#include "platform/twips.h"
#include "ui/main/datelistmodel.h"

#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

GotoPanel::GotoPanel(DiaryStore &store, QWidget *parent)
    : QWidget(parent), DBList1(new QListView(this)), rows(new DateListModel(store, this)),
      Command6(new QPushButton(QStringLiteral("OK"), this)), Timer1(new QTimer(this)),
      Timer2(new QTimer(this))
{
    setObjectName(QStringLiteral("GotoBox"));
    // The panel itself is a tab stop, before its list, as a picture box is (while it is in).
    setAccessibleName(QStringLiteral("Goto"));
    Twips::place(*this, OutLeft, 480, 3975, 2415);

    DBList1->setObjectName(QStringLiteral("DBList1"));
    DBList1->setAccessibleName(QStringLiteral("Entry dates"));
    DBList1->setModel(rows);
    // One row height for all rows: a list of 100,000 dates lays out without measuring each.
    DBList1->setUniformItemSizes(true);
    DBList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBList1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBList1->setFont(font());
    Twips::place(*DBList1, 120, 120, 3495, 1815);

    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setAutoDefault(false);
    Twips::place(*Command6, 2640, 2040, 975, 255);
    setTabOrder(DBList1, Command6);

    for (QTimer *timer : {Timer1, Timer2}) {
        timer->setInterval(10);
        timer->setTimerType(Qt::PreciseTimer);
    }
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));

    connect(Timer1, &QTimer::timeout, this, &GotoPanel::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &GotoPanel::Timer2_Timer);
    connect(Command6, &QPushButton::clicked, this, &GotoPanel::Command6_Click);
    connect(DBList1, &QListView::clicked, this, &GotoPanel::choose);
    connect(DBList1, &QListView::activated, this, &GotoPanel::choose);
    setLeft(OutLeft);
}

void GotoPanel::setLeft(float twips)
{
    m_left = twips;
    move(Twips::toPixels(twips), y());
    // Parked beyond the window's edge the panel is out of sight, and so out of the tab order:
    // no key can reach a list nobody sees.
    const bool out = twips >= OutLeft;
    setFocusPolicy(out ? Qt::NoFocus : Qt::TabFocus);
    DBList1->setFocusPolicy(out ? Qt::NoFocus : Qt::StrongFocus);
    Command6->setFocusPolicy(out ? Qt::NoFocus : Qt::StrongFocus);
}

void GotoPanel::enable(QTimer &timer)
{
    if (!timer.isActive())
        timer.start();
}

void GotoPanel::Timer1_Timer()
{
    if (Left() > InLeft)
        setLeft(Left() - Step);
    if (Left() <= InLeft)
        Timer1->stop();
}

void GotoPanel::Timer2_Timer()
{
    if (Left() < OutLeft)
        setLeft(Left() + Step);
    if (Left() >= OutLeft)
        Timer2->stop();
}

void GotoPanel::Command6_Click()
{
    enable(*Timer2);
}

void GotoPanel::choose(const QModelIndex &index)
{
    const QByteArray bookmark = rows->bookmarkAt(index.row());
    if (!bookmark.isEmpty())
        emit rowChosen(bookmark);
}

void GotoPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
