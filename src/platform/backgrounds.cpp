/*
 * Paints the window pictures and the icon with QPainter at run time, so no image files have to be
 * loaded. Each window picture starts as a blank pixmap, gets a gradient over its whole area, and
 * then has the quill, title and any other text laid on top, so the order of drawing matters. The
 * scattered details come from generators with fixed seeds; adding or removing a draw shifts all
 * the details after it. The icon is drawn separately, on a transparent image in a scalable grid.
 */
#include "platform/backgrounds.h"

#include <QDate>
#include <QFont>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace Backgrounds {
namespace {

const QColor Ink(0x3b, 0x2a, 0x14);
const QColor PaleYellow(0xff, 0xff, 0xc0);

QPixmap blank(int width, int height)
{
    // A new pixmap has undefined contents, so the caller must paint its whole area before adding
    // details.
    QPixmap picture(width, height);
    picture.setDevicePixelRatio(1.0);
    return picture;
}

// The origin is the left end of the text's baseline, not its top corner. The translucent shadow is
// drawn first, two pixels right and down, so that the coloured title lies over it. The painter
// keeps the changed font and pen.
void drawTitle(QPainter &painter, QPoint origin, int pointSize, const QColor &colour)
{
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSize(pointSize);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(origin + QPoint(2, 2), QStringLiteral("Quillo 96"));
    painter.setPen(colour);
    painter.drawText(origin, QStringLiteral("Quillo 96"));
}

// A dark, softly lit ground for the small windows, so that their pale yellow text reads well.
void drawNightGround(QPainter &painter, QSize size)
{
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0.0, QColor(0x1d, 0x2b, 0x53));
    gradient.setColorAt(1.0, QColor(0x07, 0x0b, 0x1c));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    // A fixed seed keeps the picture the same on every start.
    QRandomGenerator random(96);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        // The bounded call gives 0 to 119, so the opacity of a star runs from 40 to 159 out of
        // 255.
        const int alpha = 40 + random.bounded(120);
        painter.setBrush(QColor(255, 255, 220, alpha));
        painter.drawEllipse(QPointF(random.bounded(size.width()), random.bounded(size.height())),
                            0.8, 0.8);
    }
    painter.setPen(QPen(QColor(0xc0, 0xb0, 0x70), 1));
    painter.setBrush(Qt::NoBrush);
    // An outlined rectangle covers one pixel more than its size, so subtracting 7 leaves equal
    // margins of 3: at a width of 408 the frame runs from column 3 to column 404, with 405 to 407
    // free.
    painter.drawRect(QRect(QPoint(3, 3), size - QSize(7, 7)));
}

// A quill drawn with a few curves, the program's mark.
void drawQuill(QPainter &painter, QPointF tip, qreal length, const QColor &colour)
{
    QPainterPath vane;
    // The tip is the lower left end, and the vane rises to the right. A tip at (18, 62) with
    // length 38 puts the far end at (56, 22.1), so the caller must leave that much room above the
    // tip.
    vane.moveTo(tip);
    vane.cubicTo(tip + QPointF(length * 0.15, -length * 0.55), tip + QPointF(length * 0.7, -length),
                 tip + QPointF(length, -length * 1.05));
    vane.cubicTo(tip + QPointF(length * 0.55, -length * 0.55),
                 tip + QPointF(length * 0.35, -length * 0.2), tip);
    painter.setPen(QPen(colour.darker(130), 1));
    painter.setBrush(colour);
    painter.drawPath(vane);
}

} // namespace

QPixmap parchment()
{
    QPixmap picture = blank(556, 414);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 556, 414);
    gradient.setColorAt(0.0, QColor(0x8a, 0x6a, 0x3c));
    gradient.setColorAt(0.5, QColor(0x6e, 0x52, 0x2c));
    gradient.setColorAt(1.0, QColor(0x4e, 0x38, 0x1c));
    painter.fillRect(picture.rect(), gradient);

    // Fibres of the parchment.
    QRandomGenerator random(1996);
    for (int i = 0; i < 900; ++i) {
        // Opacity runs from 10 to 34, and a fibre reaches at most 9 pixels sideways and 2 up or
        // down, which keeps the texture faint.
        const int alpha = 10 + random.bounded(25);
        painter.setPen(QPen(QColor(255, 240, 200, alpha), 1));
        const QPointF from(random.bounded(556), random.bounded(414));
        painter.drawLine(from, from + QPointF(random.bounded(18) - 9, random.bounded(4) - 2));
    }

    // Slanted rows of weekdays and dates, like the pages of a diary seen at an angle.
    painter.save();
    // Moving the origin to the centre of the 556 x 414 picture makes the rotation turn about that
    // point; the row positions below are relative to it.
    painter.translate(278, 207);
    painter.rotate(-18);
    QFont rowFont(QStringLiteral("Liberation Serif"));
    rowFont.setPointSize(10);
    rowFont.setItalic(true);
    painter.setFont(rowFont);
    painter.setPen(QColor(255, 235, 190, 38));
    // A fixed locale keeps the day and month names English whatever the system language is.
    const QLocale english(QLocale::English);
    QDate day(1996, 1, 1);
    // The date runs on from row to row: 25 rows of 5 days cover 125 days, from 1 January to 4 May
    // 1996.
    for (int row = -12; row <= 12; ++row) {
        QString line;
        for (int column = 0; column < 5; ++column) {
            line += english.toString(day, QStringLiteral("dddd d MMMM")) + QStringLiteral("     ");
            day = day.addDays(1);
        }
        // The remainder is negative for negative rows, so the indent varies on both sides of -520:
        // row -11 gives -2 and starts at -600, row 11 gives 2 and starts at -440. The rows start
        // far outside the picture so that they still fill it when slanted.
        painter.drawText(QPointF(-520 + (row % 3) * 40, row * 26.0), line);
    }
    // The quill and title are placed in plain picture coordinates, so the slant has to be undone
    // first.
    painter.restore();

    drawQuill(painter, QPointF(22, 62), 40, QColor(0xf0, 0xe6, 0xc8));
    drawTitle(painter, QPoint(58, 46), 26, PaleYellow);
    return picture;
}

// The splash and About windows share a ground: dark, with the quill and the title.
static QPixmap titledNight(bool withTagline)
{
    QPixmap picture = blank(408, 271);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawNightGround(painter, picture.size());
    drawQuill(painter, QPointF(18, 62), 38, QColor(0xf0, 0xe6, 0xc8));
    drawTitle(painter, QPoint(54, 46), 28, PaleYellow);
    if (withTagline) {
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPointSize(11);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(QColor(0xd8, 0xd0, 0xa8));
        painter.drawText(QPoint(58, 72), QStringLiteral("The diary program for everyone"));
    }
    return picture;
}

QPixmap splash()
{
    return titledNight(true);
}

QPixmap login()
{
    QPixmap picture = blank(399, 233);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawNightGround(painter, picture.size());
    drawQuill(painter, QPointF(18, 56), 34, QColor(0xf0, 0xe6, 0xc8));
    drawTitle(painter, QPoint(50, 44), 24, PaleYellow);
    // The captions of the two boxes live only in the picture: the window has no labels.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(PaleYellow);
    // Twips are turned into pixels at 15 to one: 2415 gives 161, less a gap of 8, so both captions
    // end at 153. Their rows start at 1590 / 15 = 106 and 1980 / 15 = 132. If the boxes of the
    // login window move, these numbers must follow.
    const int right = 2415 / 15 - 8;
    painter.drawText(QRect(0, 1590 / 15, right, 285 / 15), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Login Name"));
    painter.drawText(QRect(0, 1980 / 15, right, 285 / 15), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Password"));
    return picture;
}

QPixmap about()
{
    return titledNight(false);
}

QPixmap optionsBanner()
{
    QPixmap picture = blank(556, 80);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both ends of the gradient have the same height, so the colour changes only from left to
    // right.
    QLinearGradient gradient(0, 0, 556, 0);
    gradient.setColorAt(0.0, QColor(0x1d, 0x2b, 0x53));
    gradient.setColorAt(1.0, QColor(0x6e, 0x52, 0x2c));
    painter.fillRect(picture.rect(), gradient);
    drawQuill(painter, QPointF(16, 62), 36, QColor(0xf0, 0xe6, 0xc8));
    drawTitle(painter, QPoint(52, 44), 22, PaleYellow);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(QColor(0xe8, 0xe0, 0xc0));
    painter.drawText(QPoint(54, 66), QStringLiteral("Options"));
    return picture;
}

QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 256 x 256 grid and scaled, pen widths included: at size 64
    // the factor is 0.25, and the cover's left edge at 24 falls on pixel 6.
    painter.scale(size / 256.0, size / 256.0);
    QLinearGradient cover(24, 16, 216, 240);
    cover.setColorAt(0, QColor(0x8a, 0x6a, 0x3c));
    cover.setColorAt(1, QColor(0x4e, 0x38, 0x1c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(cover);
    painter.drawRoundedRect(QRectF(24, 16, 192, 224), 14, 14);
    painter.setBrush(QColor(0xf3, 0xea, 0xd2));
    painter.drawRoundedRect(QRectF(40, 32, 160, 192), 6, 6);
    painter.setPen(QPen(QColor(0xb9, 0xa5, 0x7a), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(60, 80, 180, 80);
    painter.drawLine(60, 110, 180, 110);
    painter.drawLine(60, 140, 150, 140);
    painter.drawLine(60, 170, 130, 170);
    QPainterPath quill(QPointF(96, 214));
    quill.cubicTo(120, 150, 170, 80, 236, 28);
    quill.cubicTo(200, 92, 160, 150, 104, 206);
    // The second curve ends at (104, 206), a little short of the start; closing the path adds the
    // short edge back to (96, 214), where the line of the nib begins.
    quill.closeSubpath();
    painter.setPen(QPen(Ink, 4));
    painter.setBrush(QColor(0xff, 0xfb, 0xe8));
    painter.drawPath(quill);
    painter.setPen(QPen(Ink, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(96, 214), QPointF(86, 236));
    return image;
}

} // namespace Backgrounds
