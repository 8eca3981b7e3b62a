/*
 * Passes prompts on to another Prompts object, giving a sound first for some message boxes.
 */
#include "platform/soundingprompts.h"

// The inner prompts are held by reference and must outlive this object.
SoundingPrompts::SoundingPrompts(Prompts &inner, std::function<bool()> soundOn,
                                 std::function<void()> beep)
    : m_inner(inner), m_soundOn(std::move(soundOn)), m_beep(std::move(beep))
{
}

void SoundingPrompts::messageBox(QWidget *parent, const QString &prompt, int style,
                                 const QString &title)
{
    // Only bits 4 to 6 of the style are compared, so other bits do not matter. The option is asked
    // for anew each time, and the sound comes before the inner call.
    if ((style & 0x70) != MessageStyle::Information && m_soundOn())
        m_beep();
    m_inner.messageBox(parent, prompt, style, title);
}

QString SoundingPrompts::inputBox(QWidget *parent, const QString &prompt, const QString &title,
                                  const QString &defaultText)
{
    return m_inner.inputBox(parent, prompt, title, defaultText);
}

std::optional<QString> SoundingPrompts::passwordBox(QWidget *parent, const QString &prompt,
                                                    const QString &title)
{
    return m_inner.passwordBox(parent, prompt, title);
}

bool SoundingPrompts::yesNoBox(QWidget *parent, const QString &prompt)
{
    return m_inner.yesNoBox(parent, prompt);
}
