#include "store/journalguard.h"

#include "store/diarybackup.h"
#include "store/entrystamps.h"
#include "store/fileidentity.h"
#include "store/sqlitestatement.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <mutex>
#include <optional>

namespace JournalGuard {
namespace {

const char *const JournalSuffix = "-journal";

sqlite3_vfs &guard()
{
    static sqlite3_vfs vfs{};
    return vfs;
}

sqlite3_vfs *base()
{
    return static_cast<sqlite3_vfs *>(guard().pAppData);
}

QMutex &mutex()
{
    static QMutex lock;
    return lock;
}

QStringList &setAside()
{
    static QStringList files;
    return files;
}

// The verdicts given, by journal and its size and time, so that one journal is checked once.
QHash<QString, bool> &verdicts()
{
    static QHash<QString, bool> known;
    return known;
}

// The entries' versions and histories of a diary, by identity; nothing when it holds no stamps
// or cannot be read.
using Stamps = QHash<QByteArray, QPair<QByteArray, QByteArray>>;

bool sound(sqlite3 *connection)
{
    sqlite3_stmt *check = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(connection, "PRAGMA integrity_check(1)", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(check, 0));
        ok = text && qstrcmp(text, "ok") == 0;
    }
    sqlite3_finalize(check);
    return ok;
}

// An identity held by two rows (copied by another tool, before the next open tells them
// apart) says nothing about either: it is left out.
std::optional<Stamps> stampsOf(sqlite3 *connection)
{
    sqlite3_stmt *select = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT \"Entry Key\", \"Version\", \"History\" FROM \"Date Sort\"", -1,
                           &select, nullptr) != SQLITE_OK)
        return std::nullopt;
    Stamps stamps;
    int status;
    QSet<QByteArray> shared;
    while ((status = sqlite3_step(select)) == SQLITE_ROW) {
        const QByteArray key = Sqlite::bytes(select, 0).toByteArray();
        if (stamps.contains(key))
            shared.insert(key);
        stamps.insert(key, {Sqlite::bytes(select, 1).toByteArray(), Sqlite::bytes(select, 2).toByteArray()});
    }
    sqlite3_finalize(select);
    if (status != SQLITE_DONE)
        return std::nullopt;
    for (const QByteArray &key : std::as_const(shared))
        stamps.remove(key);
    return stamps;
}

// Whether the journal is this diary's: played back into a copy of it, it must leave a sound
// database (its pages and indexes agree), and every entry as the file has it now must be the
// one the journal gives back or a later version of it: what a write that stopped halfway
// leaves. A journal of another copy gives back versions this file never descended from.
// Turning a journal of this diary away would leave the diary half-written, so only what is
// certain counts against it: the versions are compared only when the file as the stopped
// write left it reads as sound, and only between versions of one form (an encryption that
// stopped halfway had hidden some versions under the key, which then no longer read as the
// earlier ones). When the check itself cannot be made, SQLite's own way stands.
bool belongsTo(const QString &database, const QString &journal)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return true;
    const QString copy = scratch.filePath(QStringLiteral("check.db"));
    if (!QFile::copy(database, copy))
        return true;
    // The file as the stopped write left it, read as it lies.
    std::optional<Stamps> now;
    {
        sqlite3 *connection = nullptr;
        const QByteArray uri = QUrl::fromLocalFile(copy).toEncoded() + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, base()->zName) ==
                SQLITE_OK &&
            sound(connection))
            now = stampsOf(connection);
        sqlite3_close(connection);
    }
    if (!QFile::copy(journal, copy + QLatin1String(JournalSuffix)))
        return true;
    sqlite3 *connection = nullptr;
    bool playedBackSound = false;
    std::optional<Stamps> before;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &connection, SQLITE_OPEN_READWRITE, base()->zName) ==
        SQLITE_OK) {
        playedBackSound = sound(connection);
        if (playedBackSound)
            before = stampsOf(connection);
    }
    sqlite3_close(connection);
    if (!playedBackSound)
        return false;
    if (!now || !before)
        return true;
    for (auto entry = now->cbegin(); entry != now->cend(); ++entry) {
        const auto given = before->constFind(entry.key());
        // A version another tool blanked says nothing either.
        if (given == before->cend() || entry.key().isEmpty() || given->first.isEmpty() ||
            given->first.size() != entry->first.size())
            continue;
        if (!EntryStamps::knows(given->first, entry->first, entry->second))
            return false;
    }
    return true;
}

// Whether the journal holds a write to play back: one another program keeps after its writes
// (journal_mode PERSIST or TRUNCATE) has its header zeroed and is never played back.
bool startsLikeAJournal(const QString &journal)
{
    static const char Magic[] = {'\xd9', '\xd5', '\x05', '\xf9', '\x20', '\xa1', '\x63', '\xd7'};
    QFile file(journal);
    return file.open(QIODevice::ReadOnly) && file.read(sizeof Magic) == QByteArrayView(Magic, sizeof Magic);
}

// Looks at a journal that SQLite is about to read as left by a writer that is gone.
void look(const char *name)
{
    const QString journal = QFile::decodeName(name);
    if (!journal.endsWith(QLatin1String(JournalSuffix)))
        return;
    const QFileInfo file(journal);
    if (!file.exists() || file.size() == 0 || !startsLikeAJournal(journal))
        return;
    const QString database = journal.chopped(static_cast<int>(qstrlen(JournalSuffix)));
    // A verdict holds for this journal beside this diary file as they are now.
    const QFileInfo diary(database);
    const QString state = journal + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|') +
                          QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
                          QString::number(diary.size()) + QLatin1Char('|') +
                          QString::number(diary.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
                          QString::number(FileIdentity::of(database).value_or(FileIdentity{}).inode);
    const QMutexLocker locked(&mutex());
    if (!verdicts().contains(state))
        verdicts().insert(state, belongsTo(database, journal));
    if (verdicts().value(state))
        return;
    // Not this diary's: kept with its copies, where nothing reads it.
    const QString keptName = file.fileName() + QLatin1Char('.') +
                             QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHHmmsszzz")) +
                             QStringLiteral(".foreign");
    QString keptAs;
    if (DiaryBackup::keepFile(database, journal, keptName, &keptAs))
        setAside().append(keptAs);
}

int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    // A journal opened without being made is one a writer left: SQLite looks whether it is hot
    // (read-only), or plays it back. A writer makes its own journal.
    if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && !(flags & SQLITE_OPEN_CREATE))
        look(name);
    return base()->xOpen(base(), name, file, flags, outFlags);
}

int remove(sqlite3_vfs *, const char *name, int syncDir)
{
    return base()->xDelete(base(), name, syncDir);
}

int access(sqlite3_vfs *, const char *name, int flags, int *result)
{
    return base()->xAccess(base(), name, flags, result);
}

int fullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return base()->xFullPathname(base(), name, size, out);
}

void *dlOpen(sqlite3_vfs *, const char *name)
{
    return base()->xDlOpen(base(), name);
}

void dlError(sqlite3_vfs *, int size, char *message)
{
    base()->xDlError(base(), size, message);
}

void (*dlSym(sqlite3_vfs *, void *library, const char *symbol))(void)
{
    return base()->xDlSym(base(), library, symbol);
}

void dlClose(sqlite3_vfs *, void *library)
{
    base()->xDlClose(base(), library);
}

int randomness(sqlite3_vfs *, int size, char *out)
{
    return base()->xRandomness(base(), size, out);
}

int sleep(sqlite3_vfs *, int microseconds)
{
    return base()->xSleep(base(), microseconds);
}

int currentTime(sqlite3_vfs *, double *now)
{
    return base()->xCurrentTime(base(), now);
}

int lastError(sqlite3_vfs *, int size, char *out)
{
    return base()->xGetLastError(base(), size, out);
}

int currentTimeInt64(sqlite3_vfs *, sqlite3_int64 *now)
{
    return base()->xCurrentTimeInt64(base(), now);
}

int setSystemCall(sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call)
{
    return base()->xSetSystemCall(base(), name, call);
}

sqlite3_syscall_ptr getSystemCall(sqlite3_vfs *, const char *name)
{
    return base()->xGetSystemCall(base(), name);
}

const char *nextSystemCall(sqlite3_vfs *, const char *name)
{
    return base()->xNextSystemCall(base(), name);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs *underlying = sqlite3_vfs_find(nullptr);
        if (!underlying)
            return;
        sqlite3_vfs &vfs = guard();
        vfs.iVersion = underlying->iVersion;
        vfs.szOsFile = underlying->szOsFile;
        vfs.mxPathname = underlying->mxPathname;
        vfs.zName = "quillo-journal-guard";
        vfs.pAppData = underlying;
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPathname;
        vfs.xDlOpen = underlying->xDlOpen ? dlOpen : nullptr;
        vfs.xDlError = underlying->xDlError ? dlError : nullptr;
        vfs.xDlSym = underlying->xDlSym ? dlSym : nullptr;
        vfs.xDlClose = underlying->xDlClose ? dlClose : nullptr;
        vfs.xRandomness = randomness;
        vfs.xSleep = sleep;
        vfs.xCurrentTime = currentTime;
        vfs.xGetLastError = underlying->xGetLastError ? lastError : nullptr;
        if (underlying->iVersion >= 2)
            vfs.xCurrentTimeInt64 = underlying->xCurrentTimeInt64 ? currentTimeInt64 : nullptr;
        if (underlying->iVersion >= 3) {
            vfs.xSetSystemCall = underlying->xSetSystemCall ? setSystemCall : nullptr;
            vfs.xGetSystemCall = underlying->xGetSystemCall ? getSystemCall : nullptr;
            vfs.xNextSystemCall = underlying->xNextSystemCall ? nextSystemCall : nullptr;
        }
        sqlite3_vfs_register(&vfs, 1);
    });
}

QStringList takeSetAside()
{
    const QMutexLocker locked(&mutex());
    return std::exchange(setAside(), {});
}

} // namespace JournalGuard
