#include "platform/richtextbox.h"

#include "platform/designfonts.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QMenu>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QSaveFile>
#include <QTextDocumentFragment>

#include <cmath>

namespace {

const QString RtfMimeTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                QStringLiteral("text/richtext")};

QString rtfMimeType(const QMimeData &source)
{
    for (const QString &type : RtfMimeTypes)
        if (source.hasFormat(type))
            return type;
    return QString();
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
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
    setModified(false);
}

QByteArray RichTextBox::textRTF() const
{
    return RtfWriter::write(*document());
}

std::unique_ptr<QTextDocument> RichTextBox::printableDocument() const
{
    if (!textCursor().hasSelection()) {
        std::unique_ptr<QTextDocument> whole(document()->clone());
        whole->setDefaultFont(font());
        return whole;
    }
    auto part = std::make_unique<QTextDocument>();
    part->setDefaultFont(font());
    QTextCursor(part.get()).insertFragment(textCursor().selection());
    return part;
}

void RichTextBox::SelPrint(QPagedPaintDevice &device) const
{
    printableDocument()->print(&device);
}

bool RichTextBox::SaveFile(const QString &path, int type, QString *errorText) const
{
    QByteArray data;
    if (type == Text) {
        QString text = document()->toPlainText();
        text.remove(QChar::ObjectReplacementCharacter);
        data = text.toUtf8();
    } else {
        data = textRTF();
    }
    // The file is replaced whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

void RichTextBox::setRightMargin(double twips)
{
    m_rightMargin = twips;
    if (twips <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    setLineWrapMode(QTextEdit::FixedPixelWidth);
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

void RichTextBox::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

void RichTextBox::toggleBold()
{
    QTextCharFormat format;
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
    format.setFont(chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
    mergeFormat(format);
}

void RichTextBox::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(textColor(), this);
    if (!chosen.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(chosen);
    mergeFormat(format);
}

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
    menu->addSeparator();
    add(tr("Select &All"), !document()->isEmpty(), [this] { selectAll(); });
    menu->addSeparator();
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool RichTextBox::canInsertFromMimeData(const QMimeData *source) const
{
    return !rtfMimeType(*source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void RichTextBox::insertFromMimeData(const QMimeData *source)
{
    const QString type = rtfMimeType(*source);
    if (type.isEmpty()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Rich text from another program keeps its formatting through our own reader.
    QTextDocument pasted;
    pasted.setDefaultFont(font());
    RtfReader::read(source->data(type), pasted);
    textCursor().insertFragment(QTextDocumentFragment(&pasted));
    ensureCursorVisible();
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    // Qt's own selection data lists a fixed set of formats, so its formats are copied into
    // plain mime data that can carry RTF beside them.
    const std::unique_ptr<QMimeData> standard(QTextEdit::createMimeDataFromSelection());
    auto *data = new QMimeData;
    for (const QString &format : standard->formats())
        data->setData(format, standard->data(format));
    QTextDocument selection;
    selection.setDefaultFont(font());
    QTextCursor(&selection).insertFragment(textCursor().selection());
    data->setData(QStringLiteral("text/rtf"), RtfWriter::write(selection));
    return data;
}
