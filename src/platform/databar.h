#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

/** The data bar along the bottom of the entry view: buttons to the first, previous, next and
 *  last record with the caption between them. */
class DataBar : public QWidget
{
    Q_OBJECT

public:
    explicit DataBar(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const;

    /** The database the bar works on; set while the main window loads. */
    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString databaseName() const { return m_databaseName; }

    /** Enables the buttons that can move: backwards when there is an earlier record, forwards
     *  when there is a later one. */
    void setMovesEnabled(bool backwards, bool forwards);

    QToolButton *firstButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

signals:
    void firstClicked();
    void previousClicked();
    void nextClicked();
    void lastClicked();

private:
    QToolButton *m_first;
    QToolButton *m_previous;
    QLabel *m_caption;
    QToolButton *m_next;
    QToolButton *m_last;
    QString m_databaseName;
};
