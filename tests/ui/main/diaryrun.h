#pragma once

#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/main/main.h"

#include <QTemporaryDir>

#include <memory>

/** A diary in a temporary folder and the runs of the main window over it: each start() is one
 *  start of the program without a login, so a test can end a run and start another. */
struct DiaryRun
{
    DiaryRun() { state.DataPath = directory.filePath(QStringLiteral("diary.mdb")); }

    std::unique_ptr<Main> start()
    {
        auto window = std::make_unique<Main>(state, doubles.services);
        window->Form_Load();
        window->ShowMenu();
        window->show();
        window->askForDiaryPassword();
        return window;
    }

    QTemporaryDir directory;
    TestServices doubles;
    ProgramState state;
};
