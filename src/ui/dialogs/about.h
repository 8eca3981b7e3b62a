#pragma once

#include <QDialog>

class QPushButton;
class TransparentLabel;
class PictureCanvas;

/** The About window: the beta notice and where to write with questions and bug reports. */
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget *parent = nullptr);

    /** The one address for support mail, shown by this window and wherever support is named. */
    static QString supportAddress();

    void Form_Load();
    void Command1_Click();

    TransparentLabel *Label1;
    TransparentLabel *Label2;
    TransparentLabel *Label3;
    TransparentLabel *Label4;
    QPushButton *Command1;
    TransparentLabel *Label5;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    PictureCanvas *m_canvas;
};
