/*
 * Declares the Qt side of the prompts interface: each call runs a modal box on the given parent
 * and returns only once the user has answered or closed it.
 */
#pragma once

#include "platform/prompts.h"

/** Prompts shown with QMessageBox and QInputDialog. */
class QtPrompts : public Prompts
{
public:
    void messageBox(QWidget *parent, const QString &prompt, int style,
                    const QString &title = QString()) override;
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::optional<QString> passwordBox(QWidget *parent, const QString &prompt,
                                       const QString &title) override;
    bool yesNoBox(QWidget *parent, const QString &prompt) override;
};
