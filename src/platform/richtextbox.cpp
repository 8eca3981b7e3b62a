#include "platform/richtextbox.h"

#include "platform/designfonts.h"

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setFont(designFont());
    document()->setDefaultFont(designFont());
    setAcceptRichText(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QFont RichTextBox::designFont()
{
    return DesignFonts::timesNewRoman(9.75);
}
