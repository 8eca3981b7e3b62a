#pragma once

#include "platform/commondialog.h"

/** The common dialog as QFileDialog and QPrintDialog. */
class QtCommonDialog : public CommonDialog
{
public:
    bool ShowSave(QWidget *parent) override;
    bool ShowOpen(QWidget *parent) override;
    bool ShowFolder(QWidget *parent) override;
    bool ShowPrinter(QWidget *parent, QPrinter &printer) override;
};
