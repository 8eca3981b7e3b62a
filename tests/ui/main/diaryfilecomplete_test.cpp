#include "platform/richtextbox.h"
#include "state/programstate.h"
#include "store/diarylocation.h"
#include "store/diarystore.h"
#include "support/rawdiary.h"
#include "support/testservices.h"
#include "ui/dialogs/login.h"
#include "ui/main/idlecheckpoint.h"
#include "ui/main/main.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class WayOut { ExitCommand, CloseBox, LoginExit, LoginCloseBox };

// The main window over a diary that another program keeps open too, so that only our own
// checkpoint can have moved the log into the file.
struct Fixture
{
    explicit Fixture(const QString &dataPath)
    {
        state.DataPath = dataPath;
        main = std::make_unique<Main>(state, doubles.services);
        main->Form_Load();
        main->openDiary();
        main->ShowEntryView();
        QVERIFY(other.open(main->diary().path()));
    }

    void saveEntry(const QString &text)
    {
        main->Command1_Click();
        main->Entry->setPlainText(text);
        main->Command3_Click();
    }

    // The words of the entries that a copy of the diary file alone, without its log, holds.
    QStringList copyAlone()
    {
        const QString copy = directory.filePath(QStringLiteral("copy.mdb"));
        QFile::remove(copy);
        if (!QFile::copy(main->diary().path(), copy))
            return {};
        QStringList words;
        for (const QStringList &row :
             RawDiary::sql(copy, QStringLiteral("SELECT \"Entry\" FROM \"Date Sort\" ORDER BY \"Id\"")))
            words << row.value(0).section(QLatin1Char('{'), -1).section(QLatin1Char('}'), 0, 0);
        return words;
    }

    QTemporaryDir directory;
    TestServices doubles;
    ProgramState state;
    std::unique_ptr<Main> main;
    DiaryStore other;
};

} // namespace

Q_DECLARE_METATYPE(WayOut)

/** The diary file alone is complete whenever the program is idle or has ended, and it lives
 *  in the same place wherever the program was started. */
class DiaryFileCompleteTest : public QObject
{
    Q_OBJECT

private slots:
    void everyWayOutLeavesTheFileComplete_data();
    void everyWayOutLeavesTheFileComplete();
    void idleAfterASaveLeavesTheFileComplete();
    void relativePathIsTheSameDiaryFromAnyFolder();
    void absolutePathIsUsedAsItIs();
};

void DiaryFileCompleteTest::everyWayOutLeavesTheFileComplete_data()
{
    QTest::addColumn<WayOut>("wayOut");
    QTest::newRow("Exit") << WayOut::ExitCommand;
    QTest::newRow("close box") << WayOut::CloseBox;
    QTest::newRow("login's Exit") << WayOut::LoginExit;
    QTest::newRow("login's close box") << WayOut::LoginCloseBox;
}

void DiaryFileCompleteTest::everyWayOutLeavesTheFileComplete()
{
    QFETCH(WayOut, wayOut);
    QTemporaryDir folder;
    Fixture f(folder.filePath(QStringLiteral("diary.mdb")));
    f.saveEntry(QStringLiteral("saved"));
    // A pending edit is not written by Exit; the close box writes it, as a move would.
    f.main->Command1_Click();
    f.main->Entry->setPlainText(QStringLiteral("pending"));
    // A saved entry is in the file itself the moment it is saved.
    QCOMPARE(f.copyAlone(), QStringList{QStringLiteral("saved")});
    std::unique_ptr<Login> login;
    switch (wayOut) {
    case WayOut::ExitCommand:
        f.main->mnuExit_Click();
        break;
    case WayOut::CloseBox:
        f.main->show();
        f.main->close();
        break;
    case WayOut::LoginExit:
    case WayOut::LoginCloseBox:
        login = std::make_unique<Login>(f.state, f.doubles.prompts, f.doubles.exit, *f.main);
        login->show();
        if (wayOut == WayOut::LoginExit)
            login->Command2->click();
        else
            login->close();
        break;
    }
    QCOMPARE(f.doubles.exit.calls, 1);
    QCOMPARE(f.copyAlone(), wayOut == WayOut::CloseBox ? (QStringList{QStringLiteral("saved"), QStringLiteral("pending")})
                                                       : QStringList{QStringLiteral("saved")});
}

void DiaryFileCompleteTest::idleAfterASaveLeavesTheFileComplete()
{
    QTemporaryDir folder;
    Fixture f(folder.filePath(QStringLiteral("diary.mdb")));
    IdleCheckpoint idle(f.main->diary(), 50);
    f.saveEntry(QStringLiteral("saved while running"));
    QTRY_COMPARE_WITH_TIMEOUT(f.copyAlone(), QStringList{QStringLiteral("saved while running")}, 5000);
}

void DiaryFileCompleteTest::relativePathIsTheSameDiaryFromAnyFolder()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QTemporaryDir first;
    QTemporaryDir second;
    const QString expected = data.filePath(QStringLiteral("Quillo 96/diary.mdb"));
    QVERIFY(QDir::setCurrent(first.path()));
    {
        Fixture f(QStringLiteral("diary.mdb"));
        QCOMPARE(f.main->diary().path(), expected);
        f.saveEntry(QStringLiteral("written from the first folder"));
    }
    QCOMPARE(QFile::permissions(data.filePath(QStringLiteral("Quillo 96"))),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser |
                 QFile::ExeUser);
    QVERIFY(QDir::setCurrent(second.path()));
    {
        Fixture f(QStringLiteral("diary.mdb"));
        QCOMPARE(f.main->diary().path(), expected);
        QCOMPARE(f.main->diary().recordCount(), 1);
        // The option still reads as it was given.
        QCOMPARE(f.state.DataPath, QStringLiteral("diary.mdb"));
    }
    QVERIFY(!QFile::exists(first.filePath(QStringLiteral("diary.mdb"))));
    QVERIFY(!QFile::exists(second.filePath(QStringLiteral("diary.mdb"))));
}

void DiaryFileCompleteTest::absolutePathIsUsedAsItIs()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("My Diaries/2026.mdb"));
    QCOMPARE(DiaryLocation::resolve(path), path);
    QCOMPARE(DiaryLocation::resolve(QString()), QString());
    QCOMPARE(DiaryLocation::resolve(QStringLiteral("sub/../diary.mdb")),
             DiaryLocation::dataFolder() + QStringLiteral("/diary.mdb"));
    // A missing folder of an absolute path is made as an ordinary folder.
    Fixture f(path);
    QVERIFY(f.main->diary().isOpen());
    QCOMPARE(f.main->diary().path(), path);
}

QTEST_MAIN(DiaryFileCompleteTest)
#include "diaryfilecomplete_test.moc"
