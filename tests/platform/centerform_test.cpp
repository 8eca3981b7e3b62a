/*
 * Checks two things: the arithmetic that centres a window on a screen and turns twips into pixels,
 * and the placing of real widgets by CenterForm. The arithmetic runs from data tables, one row per
 * case. The widget tests compare positions with the geometry the platform reports, so they hold
 * for any screen size. One window is centred before it is shown and checked again afterwards, when
 * its frame counts too.
 */
#include "platform/centerform.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWidget>

class CenterFormTest : public QObject
{
    Q_OBJECT

private slots:
    void centeredOrigin_data();
    void centeredOrigin();
    void movesWithoutResizing();
    void fixedWindowIsCentredAtTheSizeItShowsAt();
    void twipsToPixels_data();
    void twipsToPixels();
};

// Each expected corner is half of screen minus window, per axis: (15360 - 8325) / 2 = 3517.5 and
// (11520 - 6210) / 2 = 2655. Nothing is rounded or clamped, so a window wider than its screen gets
// a negative corner.
void CenterFormTest::centeredOrigin_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("nominal: main window on 1024x768")
        << QSizeF(15360, 11520) << QSizeF(8325, 6210) << QPointF(3517.5, 2655);
    QTest::newRow("nominal: odd difference keeps the half twip")
        << QSizeF(1001, 1001) << QSizeF(0, 0) << QPointF(500.5, 500.5);
    QTest::newRow("robustness: window wider than the screen goes negative")
        << QSizeF(6000, 9000) << QSizeF(8325, 6210) << QPointF(-1162.5, 1395);
    QTest::newRow("robustness: window larger both ways")
        << QSizeF(100, 100) << QSizeF(300, 500) << QPointF(-100, -200);
}

// The leading :: picks the free function; without it the name would mean this slot.
void CenterFormTest::centeredOrigin()
{
    QFETCH(QSizeF, screen);
    QFETCH(QSizeF, window);
    QFETCH(QPointF, expected);
    QCOMPARE(::centeredOrigin(screen, window), expected);
}

void CenterFormTest::movesWithoutResizing()
{
    QWidget window;
    window.resize(Twips::toPixels(6105), Twips::toPixels(4065));
    const QSize before = window.size();
    CenterForm(window);
    QCOMPARE(window.size(), before);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of slack absorbs the rounding of an odd difference.
    QVERIFY(qAbs(window.x() - (screen.width() - before.width()) / 2) <= 1);
    QVERIFY(qAbs(window.y() - (screen.height() - before.height()) / 2) <= 1);
}

void CenterFormTest::fixedWindowIsCentredAtTheSizeItShowsAt()
{
    // A window of fixed size takes its size, menu bar included, only when its layout first
    // runs; centred before it shows, it is that size that is centred.
    QMainWindow window;
    auto *client = new QWidget;
    client->setFixedSize(555, 414);
    window.setCentralWidget(client);
    window.menuBar()->addMenu(QStringLiteral("&File"));
    // This constraint holds the window at its layout's size hint, so its height is the client's
    // 414 plus the menu bar.
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    CenterForm(window);
    const QRect screen = window.screen()->geometry();
    QVERIFY(qAbs(window.x() - (screen.width() - 555) / 2) <= 1);
    // The menu bar adds height, so the top must lie above where 414 pixels alone would put it.
    QVERIFY(window.y() < (screen.height() - 414) / 2);
    // Shown, it gets a frame (the offscreen platform gives every window one), and it is the
    // frame that ends up centred.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.height() > 414);
    // Retried because the move can arrive after exposure; the frame is read afresh on each try.
    QTRY_VERIFY(qAbs(window.frameGeometry().x() - (screen.width() - window.frameGeometry().width()) / 2) <= 1);
    QTRY_VERIFY(qAbs(window.frameGeometry().y() - (screen.height() - window.frameGeometry().height()) / 2) <= 1);
}

// Fifteen twips make one pixel, so 8325 / 15 = 555, and 7.5 gives 0.5, which must round up to 1.
void CenterFormTest::twipsToPixels_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("main window width") << 8325.0 << 555;
    QTest::newRow("one pixel") << 15.0 << 1;
    QTest::newRow("half a pixel rounds up") << 7.5 << 1;
    QTest::newRow("zero") << 0.0 << 0;
}

void CenterFormTest::twipsToPixels()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(Twips::toPixels(twips), pixels);
}

QTEST_MAIN(CenterFormTest)
#include "centerform_test.moc"
