#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

/** Draws the pictures of an entry in the entry box: at the size their format gives, scaled
 *  down to the width of the text when they are wider, decoded only at the size they are shown
 *  and kept in a small cache. Pictures of kinds that are not shown are drawn as a placeholder. */
class PictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit PictureHandler(QObject *parent = nullptr);

    /** Draws the pictures of the document from now on. */
    void install(QTextDocument &document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    QImage image(const QTextFormat &format, QSize size);

    QCache<QString, QImage> m_images;
};
