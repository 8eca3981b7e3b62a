#pragma once

#include <QString>

#include <optional>

class QWidget;

/** Styles of a message box, combined by addition as the classic message box does. */
namespace MessageStyle {
inline constexpr int OkOnly = 0;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
} // namespace MessageStyle

/** Message boxes and input boxes. Every window reaches them through this interface, so that a
 *  test can answer them without a modal dialog. */
class Prompts
{
public:
    virtual ~Prompts() = default;

    /** A modal message box with an OK button. Without a title of its own it carries the
     *  application title "Quillo 96". */
    virtual void messageBox(QWidget *parent, const QString &prompt, int style,
                            const QString &title = QString()) = 0;

    /** A modal input box. Returns what the user typed, or the empty text on Cancel. */
    virtual QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;

    /** A modal input box that hides what is typed, for a password. Returns what the user
     *  typed, the empty text included, or nothing on Cancel. */
    virtual std::optional<QString> passwordBox(QWidget *parent, const QString &prompt,
                                               const QString &title) = 0;

    /** A modal question with Yes and No buttons and the question icon. Whether Yes was chosen;
     *  closing the box answers No. */
    virtual bool yesNoBox(QWidget *parent, const QString &prompt) = 0;
};
