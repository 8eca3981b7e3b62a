/*
 * Checks the About dialog's fixed texts, its geometry and window flags, and which keys close it.
 * The text and layout tests read a dialog on the stack that is never shown. The key test needs one
 * on the heap, because closing is expected to delete the object, and it watches that through a
 * QPointer.
 */
#include "ui/dialogs/about.h"

#include "platform/transparentlabel.h"

#include <QPushButton>
#include <QTest>

class AboutTest : public QObject
{
    Q_OBJECT

private slots:
    void texts();
    void layout();
    void closingKeys_data();
    void closingKeys();
};

void AboutTest::texts()
{
    About about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(about.Label1->text(), QStringLiteral("Beta User"));
    QCOMPARE(about.Label2->text(),
             QStringLiteral("This is a beta eval copy of Quillo 96.  For Beta use only!"));
    QCOMPARE(about.Label3->text(), QStringLiteral("See readme.txt for more information."));
    // The address comes from supportAddress(), so a change there reaches the dialog's expected
    // text without editing this test.
    QCOMPARE(about.Label4->text(),
             QStringLiteral("To submit a bug, please complete bug.txt and e-mail to ") +
                 About::supportAddress());
    QCOMPARE(about.Label5->text(),
             QStringLiteral("If you have a question or comment, please e-mail ") +
                 About::supportAddress());
    QCOMPARE(about.Command1->text(), QStringLiteral("OK"));
    QVERIFY(About::supportAddress().contains(QLatin1Char('@')));
}

void AboutTest::layout()
{
    About about;
    QCOMPARE(about.size(), QSize(408, 268));
    QCOMPARE(about.Command1->geometry(), QRect(304, 240, 97, 25));
    QVERIFY(about.Command1->isDefault());
    QVERIFY(about.windowFlags() & Qt::Tool);
    QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(about.Label1->palette().color(QPalette::WindowText), QColor(255, 255, 192));
}

void AboutTest::closingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void AboutTest::closingKeys()
{
    QFETCH(int, key);
    QFETCH(bool, closes);
    QPointer<About> about = new About;
    about->Form_Load();
    about->show();
    QTest::keyClick(about.data(), Qt::Key(key));
    if (closes) {
        // QTRY_VERIFY keeps processing events until the pointer turns null, so a deletion that is
        // only scheduled by the key press still counts.
        QTRY_VERIFY(!about);
    } else {
        QVERIFY(about->isVisible());
        // Escape leaves the dialog open, so nothing else frees it in this branch.
        delete about.data();
    }
}

QTEST_MAIN(AboutTest)
#include "about_test.moc"
