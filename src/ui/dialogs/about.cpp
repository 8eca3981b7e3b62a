/*
 * Builds a fixed-size window whose labels and OK button lie on a canvas that paints the background
 * picture. The constructor makes and places everything; centring is left to Form_Load, which has
 * to be called separately. The button and the Enter keys both end in Command1_Click, which closes
 * the window. Closing also deletes the object, so it must be created with new and not be used
 * afterwards.
 */
#include "ui/dialogs/about.h"

#include "platform/backgrounds.h"
#include "platform/centerform.h"
#include "platform/designfonts.h"
#include "platform/picturecanvas.h"
#include "platform/transparentlabel.h"
#include "platform/twips.h"
#include "platform/vbcolor.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// Makes a wrapping label with its text at the top left, placed in twips. The parent owns it, and a
// caller may change the alignment afterwards, as is done for Label1.
TransparentLabel *makeLabel(const QString &text, QWidget *parent, double left, double top,
                            double width, double height)
{
    auto *label = new TransparentLabel(text, vbColor(0x00C0FFFF), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Twips::place(*label, left, top, width, height);
    return label;
}

} // namespace

About::About(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      m_canvas(new PictureCanvas(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About..."));
    setFont(DesignFonts::windowDefault());
    setModal(false);
    // The size converted from twips serves both the window and the canvas, so that the picture
    // area fills the window exactly.
    const QSize client = Twips::rect(0, 0, 6120, 4020).size();
    setFixedSize(client);
    m_canvas->setGeometry(QRect(QPoint(0, 0), client));
    m_canvas->setPicture(Backgrounds::about());

    Label1 = makeLabel(QStringLiteral("Beta User"), m_canvas, 0, 1560, 2295, 255);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2 = makeLabel(
        QStringLiteral("This is a beta eval copy of Quillo 96.  For Beta use only!"), m_canvas,
        2760, 1440, 3255, 495);
    Label3 = makeLabel(QStringLiteral("See readme.txt for more information."), m_canvas, 2760,
                       1920, 3255, 255);
    Label4 = makeLabel(QStringLiteral("To submit a bug, please complete bug.txt and e-mail to ") +
                           supportAddress(),
                       m_canvas, 240, 2160, 5775, 495);
    Command1 = new QPushButton(QStringLiteral("OK"), m_canvas);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Twips::place(*Command1, 4560, 3600, 1455, 375);
    Label5 = makeLabel(QStringLiteral("If you have a question or comment, please e-mail ") +
                           supportAddress(),
                       m_canvas, 240, 2760, 5775, 495);

    Command1->setFocus();
    connect(Command1, &QPushButton::clicked, this, &About::Command1_Click);
}

QString About::supportAddress()
{
    // Label4 and Label5 both take the address from here, so one change reaches both texts.
    return QStringLiteral("support@quillo96.example.org");
}

void About::Form_Load()
{
    CenterForm(*this);
}

void About::Command1_Click()
{
    close();
}

void About::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere in the window closes it; Escape answers no button.
    switch (event->key()) {
    // QDialog would reject the dialog on Escape and so dismiss it; accepting the event here
    // without acting keeps the window open.
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Command1_Click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
