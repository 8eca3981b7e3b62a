#pragma once

#include <QTextEdit>

#include <functional>
#include <memory>

class PictureHandler;
class QPagedPaintDevice;

/** The rich-text box that holds an entry's text: RTF in and out, printing of the selection or
 *  the whole text, saving as plain text, a right margin in twips, and the formatting commands
 *  a person writing expects (Ctrl+B, Ctrl+I, Ctrl+U and a context menu). It shows lists, links
 *  (opened by Ctrl+click) and pictures, and brings what is pasted or dropped into it down to
 *  what its RTF keeps, so that a saved entry reopens as it was shown. */
class RichTextBox : public QTextEdit
{
    Q_OBJECT

public:
    /** File types of SaveFile. */
    enum FileType { Rtf = 0, Text = 1 };

    explicit RichTextBox(QWidget *parent = nullptr);

    /** The box's own font: Times New Roman, 9.75 points, regular. */
    static QFont designFont();

    /** Replaces the content by an RTF document (or plain text, when the data is not RTF). The
     *  box counts as unmodified afterwards. */
    void setTextRTF(const QByteArray &data);
    /** The content as an RTF document. */
    QByteArray textRTF() const;

    /** The text that would be printed: the selection when there is one, otherwise the whole
     *  content, with the box's font as its default. */
    std::unique_ptr<QTextDocument> printableDocument() const;

    /** Prints the selection, or the whole content, onto a paged device. */
    void SelPrint(QPagedPaintDevice &device) const;

    /** Writes the content to a file, replacing it whole or leaving it untouched on failure:
     *  type Text writes the text without formatting (UTF-8, newline line ends), type Rtf the
     *  RTF document. The file is readable by its owner only. On failure, errorText gets the
     *  reason. */
    bool SaveFile(const QString &path, int type, QString *errorText = nullptr) const;

    /** The position, in twips from the left edge, where lines wrap; 0 wraps at the box's
     *  width. */
    void setRightMargin(double twips);
    double RightMargin() const { return m_rightMargin; }

    /** Whether the content was changed since it was last set or marked unmodified. */
    bool isModified() const;
    void setModified(bool modified);

    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void toggleStrikeOut();
    void setParagraphAlignment(Qt::Alignment alignment);
    void chooseFont();
    void chooseColour();

    /** The context menu the box shows; the caller owns it. */
    QMenu *createFormattingMenu(QWidget *parent);

    /** Asks for a picture file; an empty path when the person cancels. */
    using PictureChooser = std::function<QString(QWidget *parent)>;
    /** Replaces the common open dialog "Insert Picture..." asks with. */
    void setPictureChooser(PictureChooser chooser);

    /** Asks for a picture file and inserts it at the cursor. */
    void choosePicture();
    /** Inserts the picture file at the cursor; false, with pictureRefused, when it is not taken. */
    bool insertPicture(const QString &path);

    /** Opens the target of a link in the system's browser or mail program; links of other kinds
     *  (files, programs) are not opened. Returns whether it was opened. */
    static bool openLink(const QString &target);

signals:
    /** A picture was not inserted, for the reason given. */
    void pictureRefused(const QString &reason);
    /** The context menu is about to show, for the document position it was asked at (the
     *  mouse's, or the cursor's from the keyboard): receivers may add to it. */
    void contextMenuOpening(QMenu *menu, int position);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    void mergeFormat(const QTextCharFormat &format);

    double m_rightMargin = 0;
    PictureHandler *m_pictures;
    PictureChooser m_choosePicture;
};
