/*
 * Creates the services as locals of main, passes them by reference to the windows, and lets the
 * splash complete the start-up before the event loop begins. Locals are destroyed in reverse
 * order, so the main window goes before the services and state it refers to, and the application
 * object goes last.
 */
#include "app/pause.h"
#include "app/splash.h"
#include "platform/appinfo.h"
#include "platform/backgrounds.h"
#include "platform/clock.h"
#include "platform/inisettingsstore.h"
#include "platform/programexit.h"
#include "platform/qtcommondialog.h"
#include "platform/qtprompts.h"
#include "platform/services.h"
#include "platform/signalexit.h"
#include "platform/soundingprompts.h"
#include "state/programstate.h"
#include "ui/main/main.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillo 96"));
    QApplication::setApplicationVersion(AppInfo::version());
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Backgrounds::icon(256))));
    // Without this, closing the splash or login window while the main window is hidden could end
    // the program.
    QApplication::setQuitOnLastWindowClosed(false);

    ProgramState state;
    IniSettingsStore settings;
    QtPrompts dialogs;
    // The state is captured by reference, so a change to the Sound setting takes effect without
    // rebuilding the prompts.
    SoundingPrompts prompts(dialogs, [&state] { return state.Sound != VbFalse; }, &QApplication::beep);
    ImmediateExit exit;
    SignalExit signalExit(exit);
    SystemClock clock;
    QtCommonDialog commonDialog;
    Services services{settings, prompts, exit, clock, commonDialog};

    std::unique_ptr<Main> mainWindow;
    // No owner is kept because the splash deletes itself after it closes.
    auto *splash = new Splash(
        state, services,
        [&] {
            mainWindow = std::make_unique<Main>(state, services);
            return mainWindow.get();
        },
        [&](double delay) { Pause(delay, clock, processWindowEvents); });
    splash->Form_Load();
    return application.exec();
}
