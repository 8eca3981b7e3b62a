#pragma once

#include "ui/glance/diaryglance.h"

#include <QDate>
#include <QObject>
#include <QPointer>

class Clock;
class DiaryStore;
class GlanceWindow;
class QWidget;

/** The command "Calendar": its window, what the window shows from the diary, and the entries it
 *  opens. Each page is read when it is shown and again when the diary changed since it was
 *  read; the month is read as the person pages through the calendar. */
class GlanceController : public QObject
{
    Q_OBJECT

public:
    GlanceController(DiaryStore &store, const Clock &clock, QWidget *mainWindow);

    /** Opens the window, or brings it to the front as it was. */
    void showWindow();
    /** The diary may have changed (a save, a deletion, a move that wrote an edit, an import, a
     *  merge, an unlock, the search index ready, another program's write seen when the window
     *  comes to the front): the page shown is read again when it did. */
    void refresh();

    GlanceWindow *window() const;
    const DiaryGlance &glance() const { return m_glance; }

    /** Opens the day's entry when it has just one; lists the day's entries in the month page
     *  otherwise. */
    void openDay(const QDate &date);
    /** Opens the entry of a row. */
    void openEntry(qint64 id);

    static QString helpSection();

signals:
    /** The person chose an entry; it carries that record's bookmark. */
    void entryChosen(const QByteArray &bookmark);
    /** F1 in the window. */
    void helpRequested();

private:
    /** What tells that the diary changed since a page was read. */
    struct Stamp
    {
        quint64 writes = 0;
        quint64 file = 0;
        qint64 others = 0;
        bool wordsCounted = false;
        bool locked = false;
        int records = 0;
        QDate today;
        bool operator==(const Stamp &other) const = default;
    };
    Stamp stamp() const;
    void showPage(int page, bool always = false);
    void showMonth(int year, int month);
    void showDay(const QDate &date);
    void showYear(int year);
    void report(const QString &error);

    DiaryStore &m_store;
    const Clock &m_clock;
    QWidget *m_mainWindow;
    DiaryGlance m_glance;
    QPointer<GlanceWindow> m_window;
    int m_year = 0;
    // The stamp each page was read at; a page read at another is read again when shown.
    QList<Stamp> m_readAt = QList<Stamp>(4);
    QList<bool> m_read = QList<bool>(4, false);
};
