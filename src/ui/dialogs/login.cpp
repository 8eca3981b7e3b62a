#include "ui/dialogs/login.h"

#include "platform/backgrounds.h"
#include "platform/centerform.h"
#include "platform/designfonts.h"
#include "platform/passwordbox.h"
#include "platform/picturecanvas.h"
#include "platform/programexit.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "state/passphraserule.h"
#include "state/programstate.h"
#include "store/diarykeyatlogin.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Login::Login(const ProgramState &state, Prompts &prompts, ProgramExit &exit, QWidget &mainWindow)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_state(state), m_prompts(prompts), m_exit(exit), m_mainWindow(mainWindow),
      m_canvas(new PictureCanvas(this))
{
    setWindowTitle(QStringLiteral("Quillo 96 Login"));
    setFont(DesignFonts::windowDefault());
    setModal(false);
    setSizeGripEnabled(false);
    const QSize client = Twips::rect(0, 0, 5865, 3480).size();
    setFixedSize(client);
    m_canvas->setGeometry(QRect(QPoint(0, 0), client));
    m_canvas->setPicture(Backgrounds::login());

    Userinput = new QLineEdit(m_canvas);
    Userinput->setObjectName(QStringLiteral("Userinput"));
    Userinput->setAccessibleName(QStringLiteral("Login Name"));
    Twips::place(*Userinput, 2415, 1590, 2685, 285);

    PassInput = new QLineEdit(m_canvas);
    PassInput->setObjectName(QStringLiteral("PassInput"));
    PassInput->setAccessibleName(QStringLiteral("Password"));
    makePasswordBox(*PassInput);
    Twips::place(*PassInput, 2415, 1980, 2685, 285);

    Command1 = new QPushButton(QStringLiteral("&Login"), m_canvas);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Twips::place(*Command1, 840, 2880, 1335, 375);

    Command2 = new QPushButton(QStringLiteral("Exit"), m_canvas);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Twips::place(*Command2, 3480, 2880, 1335, 375);

    setTabOrder(Userinput, PassInput);
    setTabOrder(PassInput, Command1);
    setTabOrder(Command1, Command2);
    Userinput->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Login::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Login::Command2_Click);
}

void Login::Form_Load()
{
    CenterForm(*this);
}

void Login::setDiaryKey(DiaryKeyAtLogin *key)
{
    m_diaryKey = key;
}

void Login::Command1_Click()
{
    // The pass phrase first, case-sensitive; the login name only when it passed, in any case.
    // A pass phrase that opens the encrypted diary's key is the diary's own: it passes. One that
    // does not is tested against the stored digest, which may be of another pass phrase.
    const std::optional<bool> opensDiary =
        m_diaryKey ? m_diaryKey->tryPassPhrase(PassInput->text()) : std::nullopt;
    const bool passed = ((opensDiary && *opensDiary) || PassPhraseRule::test(PassInput->text(), m_state.PassPhrase)) &&
                        Userinput->text().toLower() == m_state.UserName.toLower();
    if (!passed) {
        if (m_diaryKey)
            m_diaryKey->forget();
        m_prompts.messageBox(this,
                             QStringLiteral("Notice! Your Login Name or Password was incorrect!") +
                                 QStringLiteral("\r\n") + QStringLiteral("Please try again") +
                                 QStringLiteral("\r\n") + QStringLiteral("Error 53"),
                             MessageStyle::OkOnly);
        return;
    }
    m_loggedIn = true;
    const QString passPhrase = PassInput->text();
    // The typed pass phrase is kept nowhere: it goes to whoever opens the diary with it.
    PassInput->clear();
    hide();
    // The splash window was closed by start-up already; nothing is left to close here.
    close();
    m_mainWindow.show();
    emit loggedIn(passPhrase);
}

void Login::Command2_Click()
{
    m_exit.endNow();
}

void Login::keyPressEvent(QKeyEvent *event)
{
    // Escape answers no button here; a dialog would otherwise close on it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Login::closeEvent(QCloseEvent *event)
{
    // Closing the window without logging in leaves no way to the hidden main window, so the
    // close box ends the program, as "Exit" does.
    if (!m_loggedIn) {
        event->ignore();
        m_exit.endNow();
        return;
    }
    QDialog::closeEvent(event);
}
