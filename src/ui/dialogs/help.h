#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

/** The help window: the guide that ships inside the program, with a search field that finds
 *  its sections by a word. */
class Help : public QWidget
{
    Q_OBJECT

public:
    explicit Help(QWidget *parent = nullptr);

    /** Shows the search field and puts the focus in it. */
    void showSearch();

    struct Section
    {
        QString anchor;
        QString title;
        QString text;
    };
    const QList<Section> &sections() const { return m_sections; }

    /** The titles of the sections whose title or text holds the word, in the guide's order. */
    QStringList sectionsMatching(const QString &word) const;

    /** Shows the section with that title. */
    void openSection(const QString &title);

    /** The title of the section on searching the entries. */
    static QString searchSection();

    QLineEdit *searchField;
    QListWidget *results;
    QTextBrowser *browser;

private:
    void search(const QString &word);

    QList<Section> m_sections;
};
