#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class DiaryKeyAtLogin;
class PictureCanvas;
struct ProgramState;
class Prompts;
class ProgramExit;

/** The login window: asks for the login name and the pass phrase before the main window can be
 *  reached. */
class Login : public QDialog
{
    Q_OBJECT

public:
    /** mainWindow is the loaded, hidden main window that a successful login shows. */
    Login(const ProgramState &state, Prompts &prompts, ProgramExit &exit, QWidget &mainWindow);

    /** Where the diary's entries are encrypted, a pass phrase that opens the diary's key passes
     *  without the stored digest being made again: one costly check instead of two. */
    void setDiaryKey(DiaryKeyAtLogin *key);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();

    QLineEdit *Userinput;
    QLineEdit *PassInput;
    QPushButton *Command1;
    QPushButton *Command2;

signals:
    /** The login passed and the main window is shown; the pass phrase typed opens the diary
     *  when its entries are encrypted. */
    void loggedIn(const QString &passPhrase);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    const ProgramState &m_state;
    Prompts &m_prompts;
    ProgramExit &m_exit;
    QWidget &m_mainWindow;
    DiaryKeyAtLogin *m_diaryKey = nullptr;
    PictureCanvas *m_canvas;
    bool m_loggedIn = false;
};
