// Every text of every window shows whole in the box its window gives it, in the windows' own
// font: a walk of each window's controls comparing the room the text needs with the control.
#include "app/splash.h"
#include "platform/designfonts.h"
#include "platform/transparentlabel.h"
#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/login.h"
#include "ui/dialogs/options.h"
#include "ui/main/main.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// The width of the control that shows: a control created later lies on top of it, so one that
// overlaps it from the right hides the rest of it.
int visibleWidth(const QWidget &control)
{
    // A control at x = 10 that is 100 wide, overlapped by a later one starting at x = 70, shows 70
    // - 10 = 60 pixels.
    int width = control.width();
    const QWidget *parent = control.parentWidget();
    // A window without a parent has no siblings to cover it.
    if (!parent)
        return width;
    // Qt keeps direct children in stacking order, so those after the control in this list lie
    // above it.
    const QList<QWidget *> siblings = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(&control)) + 1; i < siblings.size(); ++i) {
        const QRect other = siblings[i]->geometry();
        const QRect mine = control.geometry();
        // Both rectangles are in the parent's coordinates. A sibling counts only if it crosses the
        // control's middle line, where the text is taken to run.
        const bool acrossTheText = other.top() <= mine.center().y() && other.bottom() >= mine.center().y();
        // Labels on top are ignored. Visibility is not checked, so a hidden sibling narrows the
        // control as well.
        if (acrossTheText && other.left() > mine.left() && other.left() < mine.right() &&
            !qobject_cast<const QLabel *>(siblings[i]))
            width = qMin(width, other.left() - mine.left());
    }
    return width;
}

// The height a line of text takes from the top of its box to the lowest point of its letters.
int lineHeight(const QFontMetrics &metrics, const QString &text)
{
    // The tight rectangle is measured from the baseline, so its bottom is positive only for
    // letters reaching below it. With an ascent of 11, a bottom of 2 gives 14, and text without
    // such letters gives 12.
    return metrics.ascent() + qMax(0, metrics.tightBoundingRect(text).bottom()) + 1;
}

// Where a control's text does not fit, in words; empty when it does.
QString misfit(const QWidget &control)
{
    const QFontMetrics metrics(control.font());
    const int width = visibleWidth(control);
    const QString name = control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                                        : control.objectName();
    auto report = [&](const QString &text, QSize needed) {
        return QStringLiteral("%1 \"%2\" needs %3x%4 in %5x%6")
            .arg(name, text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(width)
            .arg(control.height());
    };
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        if (label->text().isEmpty())
            return QString();
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        // Wrapped text is laid out in the visible width, so too much of it shows up as excess
        // height. Unwrapped text gets practically unlimited room, so its full width is measured.
        const QRect room(0, 0, label->wordWrap() ? width : 100000, 100000);
        QSize needed = metrics.boundingRect(room, flags, label->text()).size();
        // The bounding rectangle has the font's full line height; a single line is judged by the
        // letters it really has.
        if (!label->wordWrap())
            needed.setHeight(lineHeight(metrics, label->text()));
        return needed.width() <= width && needed.height() <= label->height() ? QString()
                                                                             : report(label->text(), needed);
    }
    if (const auto *box = qobject_cast<const QCheckBox *>(&control)) {
        // The style decides the size of the tick box and the gap beside it, and both take room
        // away from the text.
        QStyleOptionButton option;
        option.initFrom(box);
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
        // The ampersand marks the shortcut letter and takes no width. text() returns a copy, so
        // the control keeps its own.
        const QString text = box->text().remove(QLatin1Char('&'));
        const QSize needed(indicator + metrics.horizontalAdvance(text), lineHeight(metrics, text));
        return needed.width() <= width && needed.height() <= box->height() ? QString() : report(box->text(), needed);
    }
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        const QString text = button->text().remove(QLatin1Char('&'));
        // Allows 4 pixels beside the text: 60 pixels of text need a button 64 wide.
        const QSize needed(metrics.horizontalAdvance(text) + 4, lineHeight(metrics, text));
        return needed.width() <= width && needed.height() <= button->height() ? QString()
                                                                              : report(button->text(), needed);
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(&control)) {
        const QSize needed(metrics.horizontalAdvance(frame->title()) + 16, metrics.height());
        // Only the width decides here; the height is given just for the report.
        return needed.width() <= width ? QString() : report(frame->title(), needed);
    }
    // Other kinds of control count as fitting, so a new kind that shows text needs its own branch
    // above.
    return QString();
}

QStringList misfits(const QWidget &window)
{
    QStringList found;
    // The search goes through all levels and includes hidden controls, so pages that are not
    // showing are measured too.
    for (const QWidget *control : window.findChildren<QWidget *>())
        if (const QString problem = misfit(*control); !problem.isEmpty())
            found << problem;
    return found;
}

} // namespace

class WindowTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextFitsItsControl_data();
    void everyTextFitsItsControl();
    void windowsUseTheDesignedDefaultFont();
};

void WindowTextsTest::everyTextFitsItsControl_data()
{
    QTest::addColumn<QString>("window");
    // Each name is both the row's tag and the key for the choice below, where a name without a
    // branch of its own ends up as About.
    for (const char *window : {"Splash", "Login", "Main", "Options", "About"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void WindowTextsTest::everyTextFitsItsControl()
{
    QFETCH(QString, window);
    // The doubles, the state and the host are declared before the window, so they outlive it.
    TestServices doubles;
    ProgramState state;
    state.DataPath = QStringLiteral("unused.mdb");
    QWidget host;
    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("Splash"))
        shown = std::make_unique<Splash>(state, doubles.services, [] { return nullptr; }, [](double) {});
    else if (window == QLatin1String("Login"))
        shown = std::make_unique<Login>(state, doubles.prompts, doubles.exit, host);
    else if (window == QLatin1String("Main"))
        shown = std::make_unique<Main>(state, doubles.services);
    else if (window == QLatin1String("Options"))
        shown = std::make_unique<Options>(state, doubles.services, nullptr);
    else
        shown = std::make_unique<About>();
    // The unique_ptr owns the window; if closing deleted it too, it would be freed twice.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    // Every page's controls, shown or not, and the longest text the compression label takes.
    if (auto *options = qobject_cast<Options *>(shown.get()))
        options->txtLastCompress->setText(Options::lastCompressText(255));
    const QStringList problems = misfits(*shown);
    // All misfits are joined into one message, so a single run lists every text to correct in that
    // window.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void WindowTextsTest::windowsUseTheDesignedDefaultFont()
{
    TestServices doubles;
    ProgramState state;
    Options options(state, doubles.services, nullptr);
    // The window lives on the stack, so closing must not delete it.
    options.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(options.Label1->font(), DesignFonts::windowDefault());
    // pointSizeF() returns -1 for a font sized in pixels, so this also requires the size to be set
    // in points.
    QCOMPARE(options.Label1->font().pointSizeF(), 8.25);
    About about;
    about.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(about.Command1->font(), DesignFonts::windowDefault());
}

QTEST_MAIN(WindowTextsTest)
#include "windowtexts_test.moc"
