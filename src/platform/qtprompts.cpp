/*
 * Shows the prompts with QMessageBox and QInputDialog and blocks until the user is done. Where a
 * caller gives an empty title, the application's stands in. The box's outcome is reduced to a
 * plain return value.
 */
#include "platform/qtprompts.h"

#include "platform/appinfo.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon iconOf(int style)
{
    // Only the bits under 0x70 pick the icon: style 52 is 48 + 4, the mask leaves 48, and the box
    // shows the warning icon.
    switch (style & 0x70) {
    case MessageStyle::Critical:
        return QMessageBox::Critical;
    case MessageStyle::Question:
        return QMessageBox::Question;
    case MessageStyle::Exclamation:
        return QMessageBox::Warning;
    case MessageStyle::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

void QtPrompts::messageBox(QWidget *parent, const QString &prompt, int style, const QString &title)
{
    QMessageBox box(iconOf(style), title.isEmpty() ? AppInfo::title() : title, prompt,
                    QMessageBox::Ok, parent);
    box.exec();
}

bool QtPrompts::yesNoBox(QWidget *parent, const QString &prompt)
{
    QMessageBox box(QMessageBox::Question, AppInfo::title(), prompt, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Qt answers with the escape button when the box is closed by Escape, so exec() returns No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtPrompts::inputBox(QWidget *parent, const QString &prompt, const QString &title,
                            const QString &defaultText)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(parent, title.isEmpty() ? AppInfo::title() : title,
                                                 prompt, QLineEdit::Normal, defaultText, &accepted);
    // Cancel and an accepted empty answer look alike here; passwordBox() keeps them apart.
    return accepted ? answer : QString();
}

std::optional<QString> QtPrompts::passwordBox(QWidget *parent, const QString &prompt, const QString &title)
{
    bool accepted = false;
    const QString answer = QInputDialog::getText(parent, title.isEmpty() ? AppInfo::title() : title,
                                                 prompt, QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return std::nullopt;
    return answer;
}
