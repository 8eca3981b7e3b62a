/*
 * Shows an HTML guide from the program's resources and finds its sections by a word. The
 * constructor loads the guide once, hands it to the browser and cuts it at its headings into
 * m_sections, the list that later searches read. Typing runs search(), which fills the results;
 * choosing a result passes its title to openSection(), which scrolls the browser to the anchor.
 * The field and the list stay hidden until showSearch() is called.
 */
#include "ui/dialogs/help.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

Help::Help(QWidget *parent)
    : QWidget(parent, Qt::Window), searchField(new QLineEdit(this)), results(new QListWidget(this)),
      browser(new QTextBrowser(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quillo 96 Help"));
    resize(620, 520);

    QFile file(QStringLiteral(":/help/guide.html"));
    // If the resource cannot be opened the text is empty: the window still appears, but blank and
    // without sections.
    const QString html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    browser->setHtml(html);
    browser->setOpenExternalLinks(false);
    browser->setAccessibleName(QStringLiteral("Help text"));

    // Captures the id, the heading and the body up to the next h2 or the end of the body element.
    // The lookahead does not consume the next heading, so that it can start the following match. A
    // heading must have the id as its sole attribute to count as a section.
    const QRegularExpression heading(QStringLiteral("<h2 id=\"([^\"]+)\">(.*?)</h2>(.*?)(?=<h2|</body>)"),
                                     QRegularExpression::DotMatchesEverythingOption);
    for (auto match = heading.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch section = match.next();
        // Title and body are kept as plain text, so that a search does not hit tags or entities.
        m_sections.append({section.captured(1), QTextDocumentFragment::fromHtml(section.captured(2)).toPlainText(),
                           QTextDocumentFragment::fromHtml(section.captured(3)).toPlainText()});
    }

    searchField->setPlaceholderText(QStringLiteral("Search for a word"));
    searchField->setAccessibleName(QStringLiteral("Search for help on"));
    searchField->setClearButtonEnabled(true);
    results->setAccessibleName(QStringLiteral("Sections found"));
    results->setMaximumHeight(110);
    searchField->hide();
    results->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(searchField);
    layout->addWidget(results);
    layout->addWidget(browser, 1);

    connect(searchField, &QLineEdit::textChanged, this, &Help::search);
    connect(results, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { openSection(item->text()); });
    connect(results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { openSection(item->text()); });
}

void Help::showSearch()
{
    searchField->show();
    results->show();
    searchField->setFocus();
    // Fills the list at once; with an empty field it shows every section.
    search(searchField->text());
}

QStringList Help::sectionsMatching(const QString &word) const
{
    QStringList titles;
    // Blanks around the word are dropped, and the rest matches anywhere, even inside a longer
    // word: "age" finds "page".
    const QString wanted = word.trimmed();
    for (const Section &section : m_sections) {
        if (wanted.isEmpty() || section.title.contains(wanted, Qt::CaseInsensitive) ||
            section.text.contains(wanted, Qt::CaseInsensitive))
            titles << section.title;
    }
    return titles;
}

void Help::openSection(const QString &title)
{
    for (const Section &section : std::as_const(m_sections)) {
        // The first section with this exact title wins; an unknown title leaves the view where it
        // is.
        if (section.title == title) {
            browser->scrollToAnchor(section.anchor);
            return;
        }
    }
}

void Help::search(const QString &word)
{
    // addItems() appends, so the earlier results must go first.
    results->clear();
    results->addItems(sectionsMatching(word));
}

QString Help::searchSection()
{
    // openSection() compares titles exactly, so this must read the same as the heading in the
    // guide.
    return QStringLiteral("Searching your entries");
}
