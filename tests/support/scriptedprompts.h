#pragma once

#include "platform/prompts.h"

#include <QList>
#include <QStringList>

/** Prompts answered by the test: message boxes are recorded, input boxes take the next
 *  scripted answer (a null QString stands for Cancel). */
class ScriptedPrompts : public Prompts
{
public:
    struct Message
    {
        QString prompt;
        int style;
        QString title;
    };

    void messageBox(QWidget *parent, const QString &prompt, int style,
                    const QString &title = QString()) override;
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::optional<QString> passwordBox(QWidget *parent, const QString &prompt,
                                       const QString &title) override;
    bool yesNoBox(QWidget *parent, const QString &prompt) override;

    QList<Message> messages;

    struct Input
    {
        QString prompt;
        QString title;
        QString defaultText;
    };
    QList<Input> inputs;
    /** Answers for the coming input boxes, in order. A null text answers Cancel; with no answer
     *  left, the default text is accepted. */
    QStringList answers;

    /** The prompts of the password boxes shown, in order. */
    QStringList passwordPrompts;
    /** Answers for the coming password boxes, in order; nothing answers Cancel, as does a box
     *  with no answer left. */
    QList<std::optional<QString>> passwordAnswers;

    /** The questions asked, in order, and the answers for the coming ones (No when none is left). */
    QStringList questions;
    QList<bool> questionAnswers;
};
