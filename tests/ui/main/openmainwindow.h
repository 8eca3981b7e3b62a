#pragma once

#include "state/programstate.h"
#include "support/testservices.h"
#include "ui/main/main.h"

#include <QTemporaryDir>

#include <memory>

/** A main window over a new diary in a temporary folder, loaded, with its diary open and the
 *  entry view showing. */
struct OpenMainWindow
{
    OpenMainWindow()
    {
        state.DataPath = directory.filePath(QStringLiteral("diary.mdb"));
        main = std::make_unique<Main>(state, doubles.services);
        main->Form_Load();
        main->openDiary();
        main->ShowEntryView();
    }

    QTemporaryDir directory;
    TestServices doubles;
    ProgramState state;
    std::unique_ptr<Main> main;
};
