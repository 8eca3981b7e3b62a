/*
 * Lays out four buttons around a sunken caption and passes their clicks on as the bar's own
 * signals. The bar moves nothing itself and keeps no position: the caption and the enabled buttons
 * change through setCaption and setMovesEnabled.
 */
#include "platform/databar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

QToolButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    // The button's text is just an arrow sign, so the name is what a screen reader speaks and the
    // tooltip shows.
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(false);
    // A tool button can be reached with Tab by default; this keeps the buttons out of the tab
    // order.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

DataBar::DataBar(QWidget *parent)
    : QWidget(parent),
      m_first(makeButton(QStringLiteral("|◀"), QStringLiteral("First entry"), this)),
      m_previous(makeButton(QStringLiteral("◀"), QStringLiteral("Previous entry"), this)),
      m_caption(new QLabel(QStringLiteral("Quillo 96"), this)),
      m_next(makeButton(QStringLiteral("▶"), QStringLiteral("Next entry"), this)),
      m_last(makeButton(QStringLiteral("▶|"), QStringLiteral("Last entry"), this))
{
    setAutoFillBackground(true);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    // The stretch of 1 gives the caption all spare width, which holds the last two buttons at the
    // right edge.
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);
    connect(m_first, &QToolButton::clicked, this, &DataBar::firstClicked);
    connect(m_previous, &QToolButton::clicked, this, &DataBar::previousClicked);
    connect(m_next, &QToolButton::clicked, this, &DataBar::nextClicked);
    connect(m_last, &QToolButton::clicked, this, &DataBar::lastClicked);
}

void DataBar::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString DataBar::caption() const
{
    return m_caption->text();
}

void DataBar::setMovesEnabled(bool backwards, bool forwards)
{
    // Both buttons of a direction switch together: with (false, true), as on the first of several
    // records, the left pair is off and the right pair on.
    m_first->setEnabled(backwards);
    m_previous->setEnabled(backwards);
    m_next->setEnabled(forwards);
    m_last->setEnabled(forwards);
}
