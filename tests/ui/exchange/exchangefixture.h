#pragma once

#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textpicture.h"
#include "store/diarystore.h"
#include "support/testpictures.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

/** The diary the export and import tests share: entries out of date order, one with bold words,
 *  a list, a link and a picture, one stored as plain text by another tool, one without a date. */
namespace ExchangeFixture {

inline QByteArray picture()
{
    return pictureBytes("PNG", QSize(8, 6), Qt::red);
}

inline QString richEntry()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Bold words"), bold);
    cursor.insertText(QStringLiteral(" and plain ones."), QTextCharFormat());
    cursor.insertBlock();
    QTextListFormat list;
    list.setStyle(QTextListFormat::ListDisc);
    cursor.createList(list);
    cursor.insertText(QStringLiteral("first item"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("second item"));
    cursor.insertBlock(QTextBlockFormat());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/quillo"));
    cursor.insertText(QStringLiteral("our site"), link);
    cursor.insertText(QStringLiteral(" and a picture: "), QTextCharFormat());
    cursor.insertImage(TextPicture::pictureFormat(picture()));
    return QString::fromLatin1(RtfWriter::write(document));
}

struct Entry
{
    QString date;
    QString text;
};

inline QList<Entry> entries()
{
    return {
        {QStringLiteral("2026-03-05"), richEntry()},
        {QStringLiteral("someday"), QStringLiteral("{\\rtf1 No date here.}")},
        {QStringLiteral("2026-01-10"), QStringLiteral("January <text> & caf\u00e9")},
        {QStringLiteral("2025-12-31"), QStringLiteral("{\\rtf1 Old year\\par second line}")},
    };
}

/** Makes the diary; the ids follow the list's order from 1. */
inline bool make(const QString &path)
{
    DiaryStore store;
    if (!store.open(path))
        return false;
    for (const Entry &entry : entries()) {
        if (!store.addNew() || !store.updateRecord(PendingEdit{entry.date, entry.text}))
            return false;
    }
    return true;
}

} // namespace ExchangeFixture
