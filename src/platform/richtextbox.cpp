/*
 * Edits an entry as a QTextDocument and converts it at the edges: RtfReader fills the document,
 * and RtfWriter turns it back into RTF for saving and copying. Character formatting from keys and
 * the context menu is built as a format holding just the properties to change and passed through
 * mergeFormat(), so the rest of the text's look stays. Pasted data and picture files go through
 * PastedContent and PictureFile first, and a refusal comes out as the pictureRefused signal.
 * Printing works on a separate document. The picture handler is installed on the document the box
 * has at construction, so loading refills that document and does not swap in another.
 */
#include "platform/richtextbox.h"

#include "platform/designfonts.h"
#include "platform/pastedcontent.h"
#include "platform/picturefile.h"
#include "platform/picturehandler.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textpicture.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QSaveFile>
#include <QTextDocumentFragment>
#include <QUrl>

#include <cmath>

namespace {

// The picture chooser used until setPictureChooser() replaces it. Cancelling gives an empty path,
// which choosePicture() takes as nothing to insert.
QString askForPicture(QWidget *parent)
{
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Insert Picture"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All Files (*)"));
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QTextEdit(parent), m_pictures(new PictureHandler(this)), m_choosePicture(askForPicture)
{
    m_pictures->install(*document());
    // Printing, pasting and copying read this widget font through font(), so changing it changes
    // the default font of the documents they build too.
    setFont(designFont());
    document()->setDefaultFont(designFont());
    setAcceptRichText(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setTabChangesFocus(false);
}

QFont RichTextBox::designFont()
{
    return DesignFonts::timesNewRoman(9.75);
}

void RichTextBox::setTextRTF(const QByteArray &data)
{
    RtfReader::read(data, *document());
    document()->setDefaultFont(designFont());
    // Cleared last, because filling the document and setting its font must not count as an edit by
    // the user.
    setModified(false);
}

QByteArray RichTextBox::textRTF() const
{
    return RtfWriter::write(*document());
}

// Builds a new document in both cases, so the font and picture resources set here never touch the
// one being edited.
std::unique_ptr<QTextDocument> RichTextBox::printableDocument() const
{
    if (!textCursor().hasSelection()) {
        std::unique_ptr<QTextDocument> whole(document()->clone());
        whole->setDefaultFont(font());
        TextPicture::addResources(*whole);
        return whole;
    }
    auto part = std::make_unique<QTextDocument>();
    part->setDefaultFont(font());
    QTextCursor(part.get()).insertFragment(textCursor().selection());
    TextPicture::addResources(*part);
    return part;
}

void RichTextBox::SelPrint(QPagedPaintDevice &device) const
{
    // The temporary that owns the document lives until the end of this statement, so it outlasts
    // the print call.
    printableDocument()->print(&device);
}

// Any type other than Text is written as RTF.
bool RichTextBox::SaveFile(const QString &path, int type, QString *errorText) const
{
    QByteArray data;
    if (type == Text) {
        QString text = document()->toPlainText();
        // Plain text has one object replacement character where each picture stands; without this
        // the file would hold stray symbols in their place.
        text.remove(QChar::ObjectReplacementCharacter);
        data = text.toUtf8();
    } else {
        data = textRTF();
    }
    // The file is replaced whole or not at all, and is private: it holds a diary's entry.
    QSaveFile file(path);
    // The order matters: permissions are narrowed before the first byte is written, and commit()
    // comes last because it is what puts the new file in place of the old. If an earlier step
    // fails, the chain stops before commit() and the old file stays.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(data) != data.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

// Keeps the value in twips as given for RightMargin() and hands Qt whole pixels. Zero and negative
// values both mean wrapping at the box's width.
void RichTextBox::setRightMargin(double twips)
{
    m_rightMargin = twips;
    if (twips <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 15 twips: 9000 twips give 600
    // pixels, and 9010 give 600.67, rounded to 601.
    setLineWrapColumnOrWidth(static_cast<int>(std::lround(twips / 15.0)));
}

bool RichTextBox::isModified() const
{
    return document()->isModified();
}

void RichTextBox::setModified(bool modified)
{
    document()->setModified(modified);
}

// Applies the properties set in the format and leaves the others alone. The first merge changes
// the selected text; textCursor() returns a copy, so without a selection it would have no effect
// on the box. The second merge sets the box's current format, so that text typed next takes the
// change.
void RichTextBox::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

void RichTextBox::toggleBold()
{
    QTextCharFormat format;
    // Weights from DemiBold up count as bold, the same test the menu's check mark uses. The
    // current format decides for the whole selection, so a mixed one becomes uniform instead of
    // each part being flipped.
    format.setFontWeight(fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    mergeFormat(format);
}

void RichTextBox::toggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!fontItalic());
    mergeFormat(format);
}

void RichTextBox::toggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!fontUnderline());
    mergeFormat(format);
}

void RichTextBox::toggleStrikeOut()
{
    QTextCharFormat format;
    format.setFontStrikeOut(!currentCharFormat().fontStrikeOut());
    mergeFormat(format);
}

void RichTextBox::setParagraphAlignment(Qt::Alignment alignment)
{
    setAlignment(alignment);
}

void RichTextBox::chooseFont()
{
    bool accepted = false;
    const QFont chosen = QFontDialog::getFont(&accepted, currentFont(), this);
    if (!accepted)
        return;
    QTextCharFormat format;
    // Takes over only the properties the chosen font sets explicitly, so unset ones do not
    // overwrite what the text has.
    format.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
    mergeFormat(format);
}

void RichTextBox::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(textColor(), this);
    // The colour dialog reports Cancel as an invalid colour.
    if (!chosen.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(chosen);
    mergeFormat(format);
}

// Enabled states and check marks are read once, while the menu is built, so a fresh menu is needed
// for each showing. The actions call back into this box, so the menu must not outlive it.
QMenu *RichTextBox::createFormattingMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool editable = !isReadOnly();
    const bool selected = textCursor().hasSelection();
    const auto add = [menu](const QString &text, bool enabled, auto slot) {
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, slot);
        return action;
    };
    add(tr("Cu&t"), editable && selected, [this] { cut(); });
    add(tr("&Copy"), selected, [this] { copy(); });
    add(tr("&Paste"), editable && canPaste(), [this] { paste(); });
    add(tr("&Delete"), editable && selected, [this] { textCursor().removeSelectedText(); });
    add(tr("Insert Pictur&e..."), editable, [this] { choosePicture(); });
    menu->addSeparator();
    add(tr("Select &All"), !document()->isEmpty(), [this] { selectAll(); });
    menu->addSeparator();
    // The check mark is for display: the slot ignores the action's new state, and toggleBold()
    // works out the change from the current format. The other checkable entries work alike.
    QAction *bold = add(tr("&Bold"), editable, [this] { toggleBold(); });
    bold->setCheckable(true);
    bold->setChecked(fontWeight() >= QFont::DemiBold);
    QAction *italic = add(tr("&Italic"), editable, [this] { toggleItalic(); });
    italic->setCheckable(true);
    italic->setChecked(fontItalic());
    QAction *underline = add(tr("&Underline"), editable, [this] { toggleUnderline(); });
    underline->setCheckable(true);
    underline->setChecked(fontUnderline());
    QAction *strike = add(tr("St&rikeout"), editable, [this] { toggleStrikeOut(); });
    strike->setCheckable(true);
    strike->setChecked(currentCharFormat().fontStrikeOut());
    add(tr("&Font..."), editable, [this] { chooseFont(); });
    add(tr("C&olour..."), editable, [this] { chooseColour(); });
    menu->addSeparator();
    const Qt::Alignment current = alignment();
    // AlignAbsolute keeps left meaning left in right-to-left paragraphs, where Qt would otherwise
    // mirror it.
    QAction *left = add(tr("Align &Left"), editable,
                        [this] { setParagraphAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    left->setCheckable(true);
    left->setChecked(current & Qt::AlignLeft);
    QAction *centre = add(tr("&Centre"), editable, [this] { setParagraphAlignment(Qt::AlignHCenter); });
    centre->setCheckable(true);
    centre->setChecked(current & Qt::AlignHCenter);
    QAction *right = add(tr("Align &Right"), editable,
                         [this] { setParagraphAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
    right->setCheckable(true);
    right->setChecked(current & Qt::AlignRight);
    return menu;
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    // Shift+F10 opens the context menu as the Menu key does, at the cursor.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint at = cursorRect().bottomLeft();
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menuEvent);
        return;
    }
    // In a read-only box the formatting keys are not handled here and go on to QTextEdit like
    // other keys.
    if (!isReadOnly()) {
        if (event->matches(QKeySequence::Bold)) {
            toggleBold();
            return;
        }
        if (event->matches(QKeySequence::Italic)) {
            toggleItalic();
            return;
        }
        if (event->matches(QKeySequence::Underline)) {
            toggleUnderline();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createFormattingMenu(this);
    // popup() returns while the menu is still open, so the menu cannot be deleted here and deletes
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu is for the cursor's word and opens beside it.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const int position = fromKeyboard ? textCursor().position() : cursorForPosition(event->pos()).position();
    // Emitted before popup(), so that entries added by receivers are there when the menu appears.
    emit contextMenuOpening(menu, position);
    const QPoint at = fromKeyboard ? viewport()->mapToGlobal(cursorRect().bottomLeft()) : event->globalPos();
    menu->popup(at);
}

void RichTextBox::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // Checked after the base class has handled the move, so the cursor shape chosen here is the
    // one that stays.
    const bool overLink = event->modifiers().testFlag(Qt::ControlModifier) &&
                          !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Links open by Ctrl+click only: a plain click places the cursor, as in any text.
    if (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier)) {
        const QString target = anchorAt(event->position().toPoint());
        if (!target.isEmpty()) {
            openLink(target);
            // The click counts as handled even when openLink() refuses the target.
            event->accept();
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(event);
}

// Works by a list of allowed schemes, so whatever is not named is refused. A target such as
// "notes.txt" has no scheme and returns false before the system is asked to open it.
bool RichTextBox::openLink(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

// The chooser must be callable: choosePicture() calls it without a check, and calling an empty
// std::function throws.
void RichTextBox::setPictureChooser(PictureChooser chooser)
{
    m_choosePicture = std::move(chooser);
}

void RichTextBox::choosePicture()
{
    const QString path = m_choosePicture(this);
    if (!path.isEmpty())
        insertPicture(path);
}

bool RichTextBox::insertPicture(const QString &path)
{
    QString error;
    const QByteArray bytes = PictureFile::read(path, &error);
    const QTextImageFormat picture =
        bytes.isEmpty() ? QTextImageFormat() : TextPicture::pictureFormat(bytes);
    // Both failures end here: a file that gave no bytes leaves the default format, whose name is
    // empty, and bytes that pictureFormat() gives no name for are refused the same way.
    if (picture.name().isEmpty()) {
        emit pictureRefused(error);
        return false;
    }
    textCursor().insertImage(picture);
    ensureCursorVisible();
    return true;
}

// Must accept the same data that insertFromMimeData() can handle, rich content or plain text,
// since Qt asks here before a paste or drop and canPaste() uses it for the menu.
bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    return PastedContent::hasRichContent(*source) || source->hasText();
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    if (!PastedContent::hasRichContent(*source)) {
        // Plain text only: Qt's own paste, which takes the format at the cursor. Any other
        // format Qt would read (Markdown) is left aside, for it holds more than is kept.
        QMimeData text;
        text.setText(source->text());
        QTextEdit::insertFromMimeData(&text);
        return;
    }
    QString error;
    const std::unique_ptr<QTextDocument> pasted = PastedContent::read(*source, font(), &error);
    if (!pasted->isEmpty()) {
        textCursor().insertFragment(QTextDocumentFragment(pasted.get()));
        ensureCursorVisible();
    }
    // Checked apart from the insertion, because one paste can both insert content and report a
    // picture that was left out.
    if (!error.isEmpty())
        emit pictureRefused(error);
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    // Qt's own selection data lists a fixed set of formats, so its formats are copied into
    // plain mime data that can carry RTF beside them.
    const std::unique_ptr<QMimeData> standard(QTextEdit::createMimeDataFromSelection());
    auto *data = new QMimeData;
    for (const QString &format : standard->formats())
        data->setData(format, standard->data(format));
    // RtfWriter takes a whole document, so the selection is first put into a temporary one with
    // the box's font as its default.
    QTextDocument selection;
    selection.setDefaultFont(font());
    QTextCursor(&selection).insertFragment(textCursor().selection());
    data->setData(QStringLiteral("text/rtf"), RtfWriter::write(selection));
    return data;
}
