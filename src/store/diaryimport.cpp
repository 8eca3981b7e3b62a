// Entries brought into the diary from elsewhere, and the diary read whole for an export.

#include "store/diarystore.h"

#include "platform/rtf/rtfreader.h"
#include "store/diaryreader.h"
#include "store/diarystoreprivate.h"
#include "store/searchindex.h"
#include "store/sortkey.h"
#include "store/sqlitestatement.h"
#include "store/storedtext.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The data of the pictures of an RTF text: the hexadecimal digits (and \bin bytes) of its \pict
// groups, without their control words, so that the same picture gives the same data however
// its lines were broken.
QByteArray pictureData(QByteArrayView rtf)
{
    const std::string_view text(rtf.data(), static_cast<size_t>(rtf.size()));
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    QByteArray data;
    size_t at = 0;
    while ((at = text.find("\\pict", at)) != std::string_view::npos) {
        size_t i = at + 5;
        if (i < text.size() && isLetter(text[i])) {
            at = i;
            continue;
        }
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\\') {
                const size_t word = ++i;
                if (i < text.size() && isLetter(text[i])) {
                    while (i < text.size() && isLetter(text[i]))
                        ++i;
                    const std::string_view name = text.substr(word, i - word);
                    const size_t number = i;
                    if (i < text.size() && (text[i] == '-' || isDigit(text[i])))
                        ++i;
                    while (i < text.size() && isDigit(text[i]))
                        ++i;
                    const long long count = std::atoll(std::string(text.substr(number, i - number)).c_str());
                    if (i < text.size() && text[i] == ' ')
                        ++i;
                    if (name == "bin" && count > 0) {
                        const size_t length = std::min(static_cast<size_t>(count), text.size() - i);
                        data.append(text.data() + i, static_cast<qsizetype>(length));
                        i += length;
                    }
                } else {
                    ++i;
                }
                continue;
            }
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
                data.append(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
            }
            ++i;
        }
        data.append('|');
        at = i;
    }
    return data;
}

// The addresses of the links of an RTF text, as its HYPERLINK fields name them.
QByteArray linkAddresses(QByteArrayView rtf)
{
    const std::string_view text(rtf.data(), static_cast<size_t>(rtf.size()));
    QByteArray addresses;
    size_t at = 0;
    while ((at = text.find("HYPERLINK", at)) != std::string_view::npos) {
        at += 9;
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at >= text.size() || text[at] != '"')
            continue;
        const size_t end = text.find('"', at + 1);
        if (end == std::string_view::npos)
            break;
        addresses.append(text.data() + at + 1, static_cast<qsizetype>(end - at - 1));
        addresses.append('|');
        at = end + 1;
    }
    return addresses;
}

// What makes two entries of a date the same for an import: their words without formatting,
// their pictures and the addresses of their links. A digest rather than the words, so that memory does not grow with the
// entries read.
QByteArray contentDigest(QByteArrayView entry)
{
    QString words = RtfReader::plainText(entry);
    words.remove(QLatin1Char('\r'));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(words.trimmed().toUtf8());
    const bool rtf = RtfReader::isRtf(entry);
    const QByteArray pictures = rtf ? pictureData(entry) : QByteArray();
    const QByteArray links = rtf ? linkAddresses(entry) : QByteArray();
    if (!pictures.isEmpty() || !links.isEmpty()) {
        digest.addData(QByteArrayView("\x1f", 1));
        digest.addData(pictures);
        digest.addData(QByteArrayView("\x1f", 1));
        digest.addData(links);
    }
    return digest.result();
}

// The date at the head of a sort key ("2026-03-05|…"), as text; empty for one that names none.
QString dateOfKey(QByteArrayView key)
{
    if (key.size() < 11 || key[4] != '-' || key[7] != '-' || key[10] != '|')
        return QString();
    return QString::fromLatin1(key.first(10));
}

/** The entries the diary holds, as an import compares its entries with them. An imported entry
 *  may be one the diary holds under the same date text, or under the date the diary's order
 *  puts it at (another form of the same date, or a text the locale read otherwise when it was
 *  written). Each held entry is read only when an imported entry could be it, and stands for
 *  one imported entry at most, so that an entry held once skips one imported copy of it. */
class HeldEntries
{
public:
    HeldEntries(sqlite3 *connection, const EntryCrypto *crypto)
        : m_connection(connection), m_crypto(crypto),
          m_read(connection, "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Id\" = ?")
    {
    }

    /** Lists the entries from the diary's index of dates. */
    Result load()
    {
        SqliteStatement select(m_connection, "SELECT \"Id\", \"Entry Date\", \"Sort Key\" FROM \"Date Sort\"");
        int status = SQLITE_ERROR;
        while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(select.get(), 0);
            const QString text = StoredText::decode(select.bytes(1)).trimmed();
            m_byText[text].append(id);
            QString date = dateOfKey(select.bytes(2));
            // Rows another tool added have no sort key yet.
            if (date.isEmpty() && select.bytes(2).isEmpty()) {
                const QDate named = SortKey::dateOf(text);
                if (named.isValid())
                    date = named.toString(Qt::ISODate);
            }
            if (!date.isEmpty())
                m_byDate[date].append(id);
        }
        if (status != SQLITE_DONE || !m_read.prepared())
            return Result::failure(Sqlite::errorOf(m_connection));
        return Result::success();
    }

    /** Whether the diary holds an entry of that date with that content that no imported entry
     *  was matched with yet; if so, it is matched with this one. */
    bool take(const QString &entryDate, const QByteArray &digest)
    {
        const QString text = entryDate.trimmed();
        const QDate date = SortKey::dateOf(text);
        if (takeFrom(QLatin1Char('t') + text, m_byText.value(text), digest))
            return true;
        return date.isValid() && takeFrom(QLatin1Char('d') + date.toString(Qt::ISODate),
                                          m_byDate.value(date.toString(Qt::ISODate)), digest);
    }

private:
    // The entries of one date text or one date, by their content: each read once, when the
    // first imported entry of that date comes; the entries taken are dropped as they are met.
    bool takeFrom(const QString &key, const QList<qint64> &ids, const QByteArray &digest)
    {
        auto index = m_indexes.find(key);
        if (index == m_indexes.end()) {
            index = m_indexes.insert(key, {});
            for (const qint64 id : ids)
                (*index)[digestOf(id)].append(id);
        }
        const auto same = index->find(digest);
        if (same == index->end())
            return false;
        QList<qint64> &held = *same;
        while (!held.isEmpty() && m_taken.contains(held.constFirst()))
            held.removeFirst();
        if (held.isEmpty())
            return false;
        m_taken.insert(held.takeFirst());
        return true;
    }

    QByteArray digestOf(qint64 id)
    {
        const auto known = m_digests.constFind(id);
        if (known != m_digests.constEnd())
            return *known;
        QByteArray digest;
        m_read.bind(1, id);
        if (sqlite3_step(m_read.get()) == SQLITE_ROW) {
            // An entry that cannot be read matches nothing.
            const OpenedEntry opened = StoredEntry::open(m_read.bytes(0), id, m_crypto);
            if (opened.readable())
                digest = contentDigest(opened.bytes);
        }
        sqlite3_reset(m_read.get());
        m_digests.insert(id, digest);
        return digest;
    }

    sqlite3 *m_connection;
    const EntryCrypto *m_crypto;
    SqliteStatement m_read;
    QHash<QString, QList<qint64>> m_byText;
    QHash<QString, QList<qint64>> m_byDate;
    QHash<qint64, QByteArray> m_digests;
    QHash<QString, QHash<QByteArray, QList<qint64>>> m_indexes;
    QSet<qint64> m_taken;
};

} // namespace

std::unique_ptr<DiaryReader> DiaryStore::reader(QString *error) const
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("No diary is open.");
        return nullptr;
    }
    std::unique_ptr<DiaryReader> reader = DiaryReader::open(m_path, error);
    if (reader && d->crypto)
        reader->setKey(d->crypto->copy());
    return reader;
}

Result DiaryStore::importEntries(const ImportSource &source, qint64 total, const Progress &progress,
                                 ImportCount *count)
{
    if (!isOpen())
        return Result::failure(QStringLiteral("No diary is open."));
    if (isLocked())
        return Result::failure(lockedMessage());
    const Result pending = writePending();
    if (!pending)
        return pending;
    Result result = beginWrite();
    if (!result)
        return result;
    sqlite3 *connection = d->handle();

    HeldEntries held(connection, d->crypto.get());
    result = held.load();

    QList<qint64> added;
    ImportCount counted;
    qint64 done = 0;
    while (result) {
        if (progress && done % 64 == 0 && !progress(done, total)) {
            result = Result::failure(QString());
            break;
        }
        const std::optional<ImportedEntry> next = source();
        if (!next)
            break;
        if (!next->failure.isEmpty()) {
            result = Result::failure(next->failure);
            break;
        }
        ++done;
        if (held.take(next->entryDate, contentDigest(next->entry.toUtf8()))) {
            ++counted.skipped;
            continue;
        }
        NewRow row;
        row.entryDate = next->entryDate;
        row.entry = next->entry;
        qint64 id = 0;
        result = insertRow(row, &id);
        if (!result)
            break;
        added.append(id);
        ++counted.imported;
    }
    if (result && progress)
        progress(done, total);
    result = endWrite(result);
    if (!result)
        return result;
    if (count)
        *count = counted;
    if (!added.isEmpty()) {
        d->lastModified = added.constLast();
        // The entries take their places by date, as they will at the next start.
        const Result ordered = readOrderAgain();
        if (!ordered)
            return ordered;
    }
    return result;
}

Result DiaryStore::readOrderAgain()
{
    sqlite3 *connection = d->handle();
    SqliteStatement select(connection, "SELECT \"Id\" FROM \"Date Sort\" ORDER BY \"Sort Key\"");
    QList<qint64> ids;
    ids.reserve(d->ids.size());
    int status = SQLITE_ERROR;
    while (select.prepared() && (status = sqlite3_step(select.get())) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(select.get(), 0));
    if (status != SQLITE_DONE)
        return Result::failure(QStringLiteral("The diary \"%1\" cannot be read: %2").arg(m_path, Sqlite::errorOf(connection)));
    // A current record another program deleted stays in the recordset where it stood, as it
    // was before: the next write or move finds it gone, as it would have.
    if (d->onRecord && !d->newRecord && d->position >= 0 && d->position < d->ids.size() &&
        !ids.contains(d->ids[d->position])) {
        // After the nearest record before it that is still there, or first.
        qsizetype at = 0;
        for (int before = d->position - 1; before >= 0; --before) {
            const qsizetype found = ids.indexOf(d->ids[before]);
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        ids.insert(at, d->ids[d->position]);
    }
    // A position names a record of the old order (or one past the end); it names the same
    // record in the new one.
    QHash<qint64, int> positionOf;
    positionOf.reserve(ids.size());
    for (int position = 0; position < ids.size(); ++position)
        positionOf.insert(ids[position], position);
    const auto carried = [&](int position) {
        if (position < 0)
            return position;
        if (position >= d->ids.size())
            return static_cast<int>(ids.size());
        return positionOf.value(d->ids[position], static_cast<int>(ids.size()));
    };
    d->position = carried(d->position);
    d->positionBeforeNew = carried(d->positionBeforeNew);
    d->ids = std::move(ids);
    ++d->idsGeneration;
    return Result::success();
}
