// One machine of the two-machine tests: the program's main window over a diary in a folder that
// a file-sync service keeps in step with another machine, driven by commands on standard input,
// one per line, each answered on standard output by its lines and a line ".":
//   add TEXT            a new entry dated today, saved; answers its identity
//   edit KEY TEXT       the entry with that identity opened, its text replaced and saved (saved
//                       again when the first save is refused, as a person does once told why);
//                       answers "saved" and the text it wrote over
//   delete KEY          the entry with that identity opened and deleted; answers "deleted" and
//                       its text, or "refused" and why
//   type TEXT           typed at the end of the entry shown, not saved; waits for the draft
//   save                the entry shown saved, as edit saves
//   shown               the text in the entry box
//   idle SECONDS        the program left alone that long, its timers running
//   encrypt PASSWORD    the diary's entries encrypted under the password
//   look                what the program does when idle: takes up another copy put at the
//                       diary's path, merges conflict copies
//   dump                every entry: identity, version and text, tab-separated
//   messages            the messages shown since the last time, one per line
//   quit
// Started with the diary's path, and optionally its password (encrypted diaries) and the answer
// to a question ("yes" or "no", e.g. whether to recover a draft). Runs headless.
#include "platform/prompts.h"
#include "platform/rtf/rtfreader.h"
#include "platform/services.h"
#include "store/diarybackup.h"
#include "store/diaryreader.h"
#include "platform/richtextbox.h"
#include "state/programstate.h"
#include "store/diarystore.h"
#include "support/fakeclock.h"
#include "support/memorysettingsstore.h"
#include "support/rawdiary.h"
#include "support/recordingexit.h"
#include "support/scriptedcommondialog.h"
#include "ui/main/entrybinding.h"
#include "ui/main/main.h"
#include "ui/sync/diarywatcher.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <iostream>
#include <string>

namespace {

// Prompts answered as the machine was told: the diary's password, and one answer to questions.
class MachinePrompts : public Prompts
{
public:
    void messageBox(QWidget *, const QString &prompt, int, const QString &) override { messages << prompt; }
    QString inputBox(QWidget *, const QString &, const QString &, const QString &defaultText) override
    {
        return defaultText;
    }
    std::optional<QString> passwordBox(QWidget *, const QString &prompt, const QString &) override
    {
        questions << prompt;
        if (password.isEmpty() || ++passwordsGiven > 3)
            return std::nullopt;
        return password;
    }
    bool yesNoBox(QWidget *, const QString &prompt) override
    {
        questions << prompt;
        return answer;
    }

    QStringList messages;
    QStringList questions;
    QString password;
    int passwordsGiven = 0;
    bool answer = false;
};

QString plainOf(const QString &entry)
{
    return RtfReader::plainText(entry.toUtf8()).trimmed();
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::cerr << "usage: diarymachine DIARY [PASSWORD [yes|no]]\n";
        return 2;
    }
    MemorySettingsStore settings;
    MachinePrompts prompts;
    prompts.password = arguments.value(2);
    prompts.answer = arguments.value(3) == QLatin1String("yes");
    RecordingExit exit;
    FakeClock clock;
    clock.date = QDate::currentDate();
    ScriptedCommonDialog commonDialog;
    Services services{settings, prompts, exit, clock, commonDialog};
    ProgramState state;
    state.DataPath = QFileInfo(arguments.value(1)).absoluteFilePath();

    Main window(state, services);
    window.Form_Load();
    window.ShowEntryView();
    window.askForDiaryPassword();
    QCoreApplication::processEvents();
    const QString path = window.diary().path();

    const auto pick = [&](const QString &key) {
        const QList<QStringList> rows =
            RawDiary::sql(path, QStringLiteral("SELECT \"Id\" FROM \"Date Sort\" WHERE \"Entry Key\" = '%1'")
                                    .arg(QString(key).remove(QLatin1Char('\''))));
        if (rows.isEmpty())
            return false;
        window.DBList1_Pick(DiaryStore::bookmarkOf(rows.value(0).value(0).toLongLong()));
        return window.diary().current() && window.diary().current()->id == rows.value(0).value(0).toLongLong();
    };
    // Saves what the box holds, as a person does: told that the entry changed elsewhere (or is
    // gone), they save again. Answers "saved", a tab and the text the save wrote over.
    const auto save = [&]() -> QString {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const qsizetype told = prompts.messages.size();
            const std::optional<DiaryRecord> before = window.diary().current();
            const QString over = before && !window.diary().isNewRecord() ? plainOf(before->entry) : QString();
            window.Command3_Click();
            QCoreApplication::processEvents();
            if (prompts.messages.size() == told)
                return QStringLiteral("saved\t") + oneLine(over);
        }
        return QStringLiteral("refused\t") + oneLine(prompts.messages.value(prompts.messages.size() - 1));
    };
    std::string line;
    QTextStream out(stdout);
    out << "ready " << window.diary().recordCount() << "\n.\n";
    out.flush();
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line);
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("add")) {
            window.Command1_Click();
            window.Entry->setPlainText(rest);
            window.Entry->setModified(true);
            save();
            const std::optional<DiaryRecord> saved = window.diary().current();
            const QList<QStringList> rows =
                saved ? RawDiary::sql(path, QStringLiteral("SELECT \"Entry Key\" FROM \"Date Sort\" WHERE \"Id\" = %1")
                                               .arg(saved->id))
                      : QList<QStringList>();
            out << (rows.isEmpty() ? QStringLiteral("failed") : rows.value(0).value(0)) << "\n";
        } else if (verb == QLatin1String("edit")) {
            if (pick(rest.section(QLatin1Char(' '), 0, 0))) {
                window.Entry->setPlainText(rest.section(QLatin1Char(' '), 1));
                window.Entry->setModified(true);
                out << save() << "\n";
            } else {
                out << "missing\n";
            }
        } else if (verb == QLatin1String("delete")) {
            const qsizetype told = prompts.messages.size();
            if (!pick(rest)) {
                out << "missing\n";
            } else {
                const QString deleted = plainOf(window.diary().current()->entry);
                window.Command2_Click();
                QCoreApplication::processEvents();
                // Deleting the last entry also tells that no record is current now.
                const bool gone = RawDiary::sql(window.diary().path(),
                                                QStringLiteral("SELECT 1 FROM \"Date Sort\" WHERE \"Entry Key\" = '%1'")
                                                    .arg(QString(rest).remove(QLatin1Char('\''))))
                                      .isEmpty();
                out << (gone ? QStringLiteral("deleted\t") + oneLine(deleted)
                             : QStringLiteral("refused\t") + oneLine(prompts.messages.value(told)))
                    << "\n";
            }
        } else if (verb == QLatin1String("type")) {
            // Typed and not saved: the draft is written once typing pauses.
            window.Entry->moveCursor(QTextCursor::End);
            window.Entry->insertPlainText(rest);
            window.Entry->setModified(true);
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            out << "typed\n";
        } else if (verb == QLatin1String("save")) {
            out << save() << "\n";
        } else if (verb == QLatin1String("idle")) {
            // The program left alone for that many seconds: its timers run.
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < rest.toInt() * 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            out << "done\n";
        } else if (verb == QLatin1String("encrypt")) {
            // As the options window does: the daily copy taken at the start, which holds the
            // entries in the clear, gives way to one of the encrypted diary.
            window.waitForBackup();
            Result encrypted = window.diary().encryptEntries(rest);
            if (encrypted)
                encrypted = DiaryBackup::replaceAll(window.diary().path(), QDateTime::currentDateTime(), nullptr);
            out << (encrypted ? QStringLiteral("done") : QStringLiteral("failed\t") + encrypted.error) << "\n";
        } else if (verb == QLatin1String("shown")) {
            out << oneLine(window.Entry->toPlainText()) << "\n";
        } else if (verb == QLatin1String("look")) {
            QCoreApplication::processEvents();
            window.watcher().look();
            QCoreApplication::processEvents();
            out << "done\n";
        } else if (verb == QLatin1String("dump")) {
            // The entries as the diary holds them now, sealed ones opened with its key.
            QString error;
            const std::unique_ptr<DiaryReader> reader = window.diary().reader(&error);
            QHash<qint64, QString> texts;
            if (reader) {
                for (const EntryHeading &heading : reader->headings().value_or(QList<EntryHeading>()))
                    texts.insert(heading.id, RtfReader::plainText(reader->entry(heading).entry.toUtf8()).trimmed());
            }
            for (const QStringList &row :
                 RawDiary::sql(path, QStringLiteral("SELECT \"Entry Key\", \"Version\", \"Id\" FROM \"Date Sort\" "
                                                    "ORDER BY \"Entry Key\"")))
                out << row.value(0) << "\t" << row.value(1) << "\t" << oneLine(texts.value(row.value(2).toLongLong()))
                    << "\n";
        } else if (verb == QLatin1String("messages")) {
            for (const QString &message : std::as_const(prompts.messages))
                out << oneLine(message) << "\n";
            for (const QString &question : std::as_const(prompts.questions))
                out << "? " << oneLine(question) << "\n";
            prompts.messages.clear();
            prompts.questions.clear();
        } else if (verb == QLatin1String("quit")) {
            out << "bye\n.\n";
            out.flush();
            break;
        } else {
            out << "unknown command\n";
        }
        out << ".\n";
        out.flush();
    }
    return 0;
}
