/*
 * Runs the start-up as one blocking sequence in Form_Load, which fills the shared ProgramState
 * from the settings store, builds the main window from it and then decides what the user sees
 * first. Three readers divide the settings work, and the flags set by the last two, FirstSession
 * and PasswordProtected, steer the branches after the pause. The windows share that one state
 * object and the services by reference, so both must outlive them.
 */
#include "app/splash.h"

#include "platform/backgrounds.h"
#include "platform/centerform.h"
#include "platform/designfonts.h"
#include "platform/picturecanvas.h"
#include "platform/services.h"
#include "platform/settingsstore.h"
#include "platform/transparentlabel.h"
#include "platform/twips.h"
#include "platform/vbcolor.h"
#include "state/programstate.h"
#include "state/settingscatalogue.h"
#include "ui/dialogs/login.h"
#include "ui/main/main.h"

#include <QPainter>

using namespace SettingsCatalogue;

namespace {

TransparentLabel *makeLabel(const QString &text, QWidget *parent, double left, double top,
                            double width, Qt::Alignment alignment)
{
    auto *label = new TransparentLabel(text, vbColor(0x00C0FFFF), parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // At 15 twips to the pixel, the height of 255 makes each label 17 pixels high.
    Twips::place(*label, left, top, width, 255);
    return label;
}

} // namespace

Splash::Splash(ProgramState &state, Services &services, std::function<Main *()> loadMain,
               std::function<void(double)> pause)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_state(state), m_services(services), m_loadMain(std::move(loadMain)),
      m_pause(std::move(pause)), m_canvas(new PictureCanvas(this))
{
    // The window is deleted once closed, so it must be created with new and never held by value or
    // by an owning pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(DesignFonts::windowDefault());
    const QSize client = Twips::rect(0, 0, 6105, 4065).size();
    // A fixed single border and no title bar: a one-pixel line drawn around the client area,
    // since the window manager is asked for no frame at all.
    setFixedSize(client.grownBy(QMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth)));
    m_canvas->setGeometry(QRect(QPoint(BorderWidth, BorderWidth), client));
    m_canvas->setPicture(Backgrounds::splash());
    Label1 = makeLabel(QStringLiteral("Beta User"), m_canvas, 1320, 2160, 3495, Qt::AlignHCenter);
    Label2 = makeLabel(QStringLiteral("Please see beta.txt for more information"), m_canvas, 360,
                       2400, 5415, Qt::AlignHCenter);
    Label3 = makeLabel(QStringLiteral("Please wait, loading"), m_canvas, 3480, 3720, 2535,
                       Qt::AlignLeft);
}

void Splash::Form_Load()
{
    CenterForm(*this);
    show();
    // The settings come before the main window is made, so the state already holds DataPath and
    // the switches when Main receives it.
    readSettings();
    Main *mainWindow = m_loadMain();
    mainWindow->Form_Load();
    // The session key is written only after the main window has loaded: if the program ends during
    // that load, the next start still counts as the first.
    recordFirstStart();
    m_pause(2.5);
    readProtection();
    if (m_state.FirstSession) {
        mainWindow->HideEntryView();
        mainWindow->ShowWelcome();
    } else {
        mainWindow->ShowMenu();
    }
    // Closing only schedules the deletion for a later turn of an event loop, so the members used
    // below are still valid here.
    close();
    if (m_state.PasswordProtected) {
        // On this path the main window stays unshown, and the login's loggedIn signal leads on to
        // unlockDiary. The login is given the address of the main window's diary key, so the main
        // window must outlive it.
        m_login = new Login(m_state, m_services.prompts, m_services.exit, *mainWindow);
        m_login->setAttribute(Qt::WA_DeleteOnClose);
        m_login->setDiaryKey(&mainWindow->diaryKeyAtLogin());
        connect(m_login, &Login::loggedIn, mainWindow, &Main::unlockDiary);
        m_login->Form_Load();
        m_login->show();
        return;
    }
    mainWindow->show();
    mainWindow->askForDiaryPassword();
}

void Splash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, BorderWidth));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen is centred on its path, hence the half-pixel inset: in a window 100 pixels
    // wide the sides run at 0.5 and 99.5 and cover columns 0 and 99, with nothing cut off.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

Login *Splash::loginWindow() const
{
    // The QPointer clears itself when the login window is deleted, so the result is null both
    // before that window exists and after it has closed.
    return m_login;
}

void Splash::readSettings()
{
    SettingsStore &settings = m_services.settings;
    // Each default is given twice, as text to the store and as a value to readBoolean; change the
    // two together.
    m_state.AutoCompress = readBoolean(
        settings.get(application(), sectionGeneral(), keyAutoCompress(), booleanText(VbFalse)),
        VbFalse);
    m_state.Sound = readBoolean(
        settings.get(application(), sectionGeneral(), keySound(), booleanText(VbTrue)), VbTrue);
    m_state.EncryptEntries = readBoolean(
        settings.get(application(), sectionGeneral(), keyEncrypt(), booleanText(VbFalse)),
        VbFalse);
    m_state.DataPath = settings.get(application(), sectionGeneral(), keyDataPath(),
                                    defaultDataPath());
}

void Splash::recordFirstStart()
{
    // The default is the first-session marker itself, so a settings store without the key counts
    // as a first start.
    const QString session =
        m_services.settings.get(application(), sectionGeneral(), keySession(), sessionFirst());
    if (session == sessionFirst()) {
        m_state.FirstSession = VbTrue;
        m_services.settings.save(application(), sectionGeneral(), keySession(), sessionLater());
    }
}

void Splash::readProtection()
{
    // The pass phrase and user name are read only when the marker says protection is on; otherwise
    // the state keeps the values it had.
    SettingsStore &settings = m_services.settings;
    const QString marker =
        settings.get(application(), sectionGeneral(), keySecurity(), protectionOff());
    if (marker == protectionOff()) {
        m_state.PasswordProtected = VbFalse;
    } else if (marker == protectionOn()) {
        m_state.PasswordProtected = VbTrue;
        m_state.PassPhrase = settings.get(application(), sectionSecurity(), keyPassPhrase());
        m_state.UserName = settings.get(application(), sectionSecurity(), keyUserName());
    }
}
