#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class Login;
class Main;
class PictureCanvas;
class TransparentLabel;
struct ProgramState;
struct Services;

/** The splash window. Its load is the whole start-up sequence: it reads the settings, loads the
 *  main window hidden, waits, and ends by showing the login window or the main window. */
class Splash : public QWidget
{
    Q_OBJECT

public:
    /** loadMain creates the main window, unshown; pause waits the given delay (plus the second
     *  that Pause adds). */
    Splash(ProgramState &state, Services &services, std::function<Main *()> loadMain,
           std::function<void(double)> pause);

    void Form_Load();

    /** The login window while it is open. */
    Login *loginWindow() const;

    TransparentLabel *Label1;
    TransparentLabel *Label2;
    TransparentLabel *Label3;

    /** The width in pixels of the border around the client area. */
    static constexpr int BorderWidth = 1;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void readSettings();
    void recordFirstStart();
    void readProtection();

    ProgramState &m_state;
    Services &m_services;
    std::function<Main *()> m_loadMain;
    std::function<void(double)> m_pause;
    PictureCanvas *m_canvas;
    QPointer<Login> m_login;
};
