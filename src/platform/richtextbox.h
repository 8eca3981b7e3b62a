#pragma once

#include <QTextEdit>

/** The rich-text box that holds an entry's text. */
class RichTextBox : public QTextEdit
{
    Q_OBJECT

public:
    explicit RichTextBox(QWidget *parent = nullptr);

    /** The box's own font: Times New Roman, 9.75 points, regular. */
    static QFont designFont();
};
