#pragma once

#include "platform/prompts.h"

#include <functional>

/** Prompts that give the platform's alert sound with every message box that reports a failure
 *  or a wrong login, while the "Sound" option is on. Boxes of information stay silent. */
class SoundingPrompts : public Prompts
{
public:
    SoundingPrompts(Prompts &inner, std::function<bool()> soundOn, std::function<void()> beep);

    void messageBox(QWidget *parent, const QString &prompt, int style,
                    const QString &title = QString()) override;
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::optional<QString> passwordBox(QWidget *parent, const QString &prompt,
                                       const QString &title) override;
    bool yesNoBox(QWidget *parent, const QString &prompt) override;

private:
    Prompts &m_inner;
    std::function<bool()> m_soundOn;
    std::function<void()> m_beep;
};
