/*
 * Records what each box was given and answers from lists that the test fills, taking one entry
 * from the front per box.
 */
#include "support/scriptedprompts.h"

void ScriptedPrompts::messageBox(QWidget *, const QString &prompt, int style, const QString &title)
{
    // A title left out or passed empty is recorded under the program's name.
    messages.append({prompt, style, title.isEmpty() ? QStringLiteral("Quillo 96") : title});
}

QString ScriptedPrompts::inputBox(QWidget *, const QString &prompt, const QString &title,
                                  const QString &defaultText)
{
    inputs.append({prompt, title, defaultText});
    if (answers.isEmpty())
        return defaultText;
    const QString answer = answers.takeFirst();
    return answer.isNull() ? QString() : answer;
}

std::optional<QString> ScriptedPrompts::passwordBox(QWidget *, const QString &prompt, const QString &)
{
    passwordPrompts.append(prompt);
    if (passwordAnswers.isEmpty())
        return std::nullopt;
    return passwordAnswers.takeFirst();
}

bool ScriptedPrompts::yesNoBox(QWidget *, const QString &prompt)
{
    questions.append(prompt);
    // The emptiness test has to come first, since takeFirst needs a list with an entry.
    return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
}
