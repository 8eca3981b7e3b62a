#include "platform/spelling/spellchecker.h"

#include "platform/spelling/dictionary.h"
#include "platform/spelling/personalwords.h"
#include "platform/spelling/spellingwords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <mutex>

namespace {

// Longer runs of letters are no words a dictionary has (pasted codes, letters held down), and
// Hunspell gives up on them anyway.
constexpr int longestWord = 100;
// What the checker remembers is forgotten past this many words, so memory stays bounded.
constexpr int rememberedWords = 200000;
constexpr int suggestionCount = 6;

} // namespace

// Shared with the thread that loads: the checker is told of the load only while it exists.
struct SpellChecker::Loading
{
    std::mutex mutex;
    SpellChecker *checker = nullptr;
};

SpellChecker::SpellChecker(const QStringList &dictionaryFolders, const QString &personalFolder,
                           QObject *parent)
    : QObject(parent), m_installed(DictionaryCatalogue::find(dictionaryFolders)),
      m_personalFolder(personalFolder), m_guard(std::make_shared<Loading>())
{
    m_guard->checker = this;
}

SpellChecker::~SpellChecker()
{
    const std::lock_guard<std::mutex> lock(m_guard->mutex);
    m_guard->checker = nullptr;
}

void SpellChecker::setLanguage(const QString &code)
{
    const quint64 ticket = ++m_ticket;
    m_language.clear();
    m_dictionary.reset();
    m_verdicts.clear();
    m_loading = false;
    const auto found = std::find_if(m_installed.begin(), m_installed.end(),
                                    [&code](const InstalledDictionary &d) { return d.code == code; });
    if (found == m_installed.end()) {
        emit wordsChanged();
        return;
    }
    m_language = code;
    m_loading = true;
    const InstalledDictionary dictionary = *found;
    const QString personalFolder = m_personalFolder;
    std::shared_ptr<Loading> guard = m_guard;
    // A large dictionary takes a few hundred milliseconds to load: the window goes on meanwhile.
    QThread *thread = QThread::create([=] {
        QString error;
        std::shared_ptr<Dictionary> loaded(Dictionary::load(dictionary.affPath, dictionary.dicPath, &error));
        if (loaded) {
            for (const QString &word : PersonalWords::load(personalFolder, dictionary.code))
                loaded->add(word);
        }
        const std::lock_guard<std::mutex> lock(guard->mutex);
        if (SpellChecker *checker = guard->checker) {
            QMetaObject::invokeMethod(
                checker, [checker, ticket, loaded, error] { checker->loaded(ticket, loaded, error); },
                Qt::QueuedConnection);
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

void SpellChecker::loaded(quint64 ticket, std::shared_ptr<Dictionary> dictionary, const QString &error)
{
    if (ticket != m_ticket)
        return;
    m_loading = false;
    if (!dictionary) {
        m_language.clear();
        emit loadFailed(error);
        return;
    }
    m_dictionary = std::move(dictionary);
    m_verdicts.clear();
    emit wordsChanged();
}

bool SpellChecker::waitUntilReady(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (m_loading && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return isReady();
}

bool SpellChecker::isMisspelt(const QString &word)
{
    if (!m_dictionary || word.size() > longestWord || m_ignored.contains(word))
        return false;
    const auto known = m_verdicts.constFind(word);
    if (known != m_verdicts.cend())
        return !known.value();
    if (m_verdicts.size() >= rememberedWords)
        m_verdicts.clear();
    const bool right = m_dictionary->knows(word);
    m_verdicts.insert(word, right);
    return !right;
}

bool SpellChecker::isMisspelt(const QString &text, const SpellingWord &word,
                              QList<std::pair<int, int>> *wrongParts)
{
    wrongParts->clear();
    if (!isMisspelt(text.mid(word.start, word.length)))
        return false;
    if (word.parts.size() <= 1) {
        wrongParts->append({word.start, word.length});
        return true;
    }
    // A compound the dictionary lacks is right when every part is ("well-kept", "e-mail").
    for (const auto &[start, length] : word.parts) {
        if (isMisspelt(text.mid(start, length)))
            wrongParts->append({start, length});
    }
    return !wrongParts->isEmpty();
}

QStringList SpellChecker::suggestions(const QString &word)
{
    return m_dictionary ? m_dictionary->suggestions(word, suggestionCount) : QStringList();
}

bool SpellChecker::addToDictionary(const QString &word, QString *error)
{
    if (m_language.isEmpty()) {
        if (error)
            *error = QStringLiteral("No dictionary is in use to add \"%1\" to.").arg(word);
        return false;
    }
    if (!PersonalWords::add(m_personalFolder, m_language, word, error))
        return false;
    if (m_dictionary)
        m_dictionary->add(word);
    // Other forms of the word (with a capital, the other apostrophe) may be right now too.
    m_verdicts.clear();
    emit wordsChanged();
    return true;
}

void SpellChecker::ignoreAll(const QString &word)
{
    m_ignored.insert(word);
    emit wordsChanged();
}
