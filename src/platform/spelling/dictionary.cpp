#include "platform/spelling/dictionary.h"

#include <QFile>
#include <QFileInfo>

#include <hunspell.hxx>

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

// Hunspell keeps a table of Unicode cases that its dictionaries share, counted by hand: two
// dictionaries made or destroyed at once on two threads (one loading while another goes) would
// free it under the other's feet. They are made and destroyed one at a time.
std::mutex &lifetimeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hunspell's names of encodings as iconv knows them.
QByteArray iconvName(const QString &hunspellName)
{
    QString name = hunspellName.trimmed().toUpper();
    if (name.startsWith(QLatin1String("MICROSOFT-CP")))
        name = QStringLiteral("CP") + name.mid(12);
    else if (name == QLatin1String("TIS620-2533"))
        name = QStringLiteral("TIS-620");
    return name.toLatin1();
}

// Converts all of the input, or fails: a word is never checked in part.
bool convert(iconv_t converter, const QByteArray &input, std::string *output)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    output->assign(input.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char *out = output->data();
    size_t outLeft = output->size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        return false;
    output->resize(output->size() - outLeft);
    return true;
}

QString swappedApostrophes(const QString &word)
{
    QString other = word;
    for (QChar &c : other) {
        if (c == u'\'')
            c = u'\u2019';
        else if (c == u'\u2019')
            c = u'\'';
    }
    return other;
}

} // namespace

Dictionary::~Dictionary()
{
    {
        const std::lock_guard<std::mutex> lock(lifetimeMutex());
        m_hunspell.reset();
    }
    if (m_toDictionary)
        iconv_close(static_cast<iconv_t>(m_toDictionary));
    if (m_fromDictionary)
        iconv_close(static_cast<iconv_t>(m_fromDictionary));
}

std::unique_ptr<Dictionary> Dictionary::load(const QString &affPath, const QString &dicPath,
                                             QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<Dictionary>();
    };
    // Hunspell reports no failure of its own: a file it cannot read makes an empty dictionary.
    for (const QString &path : {affPath, dicPath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            return fail(QStringLiteral("The dictionary file \"%1\" cannot be read.")
                            .arg(QFileInfo(path).fileName()));
    }
    std::unique_ptr<Dictionary> dictionary(new Dictionary);
    {
        const std::lock_guard<std::mutex> lock(lifetimeMutex());
        dictionary->m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(),
                                                            QFile::encodeName(dicPath).constData());
    }
    dictionary->m_encoding = QString::fromLatin1(dictionary->m_hunspell->get_dict_encoding());
    const QByteArray name = iconvName(dictionary->m_encoding);
    dictionary->m_utf8 = name == "UTF-8" || name == "UTF8";
    if (!dictionary->m_utf8) {
        const iconv_t out = iconv_open(name.constData(), "UTF-8");
        const iconv_t back = iconv_open("UTF-8", name.constData());
        if (out == noConverter || back == noConverter) {
            if (out != noConverter)
                iconv_close(out);
            if (back != noConverter)
                iconv_close(back);
            return fail(QStringLiteral("The dictionary \"%1\" is written in the encoding %2, which "
                                       "this system cannot convert.")
                            .arg(QFileInfo(dicPath).completeBaseName(), dictionary->m_encoding));
        }
        dictionary->m_toDictionary = out;
        dictionary->m_fromDictionary = back;
    }
    return dictionary;
}

bool Dictionary::encode(const QString &word, std::string *out) const
{
    // Accents typed as a letter and a combining mark are looked up as the one letter they make;
    // a soft hyphen is no part of the word.
    const QByteArray utf8 = word.normalized(QString::NormalizationForm_C).remove(u'\u00AD').toUtf8();
    if (m_utf8) {
        out->assign(utf8.constData(), static_cast<size_t>(utf8.size()));
        return true;
    }
    return convert(static_cast<iconv_t>(m_toDictionary), utf8, out);
}

QString Dictionary::decode(const std::string &bytes) const
{
    if (m_utf8)
        return QString::fromStdString(bytes);
    std::string utf8;
    if (!convert(static_cast<iconv_t>(m_fromDictionary),
                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &utf8))
        return QString();
    return QString::fromStdString(utf8);
}

bool Dictionary::knowsAsWritten(const QString &word) const
{
    std::string encoded;
    return encode(word, &encoded) && m_hunspell->spell(encoded);
}

bool Dictionary::knows(const QString &word) const
{
    if (knowsAsWritten(word))
        return true;
    const QString other = swappedApostrophes(word);
    return other != word && knowsAsWritten(other);
}

QStringList Dictionary::suggestions(const QString &word, int max) const
{
    QStringList found;
    std::string encoded;
    if (!encode(word, &encoded) && !encode(swappedApostrophes(word), &encoded))
        return found;
    // A word typed with a curly apostrophe is offered its suggestions with one too.
    const bool curly = word.contains(u'\u2019');
    for (const std::string &suggestion : m_hunspell->suggest(encoded)) {
        QString text = decode(suggestion);
        if (curly)
            text.replace(u'\'', u'\u2019');
        if (!text.isEmpty() && !found.contains(text))
            found.append(text);
        if (found.size() >= max)
            break;
    }
    return found;
}

void Dictionary::add(const QString &word)
{
    std::string encoded;
    if (encode(word, &encoded))
        m_hunspell->add(encoded);
    const QString other = swappedApostrophes(word);
    if (other != word && encode(other, &encoded))
        m_hunspell->add(encoded);
}
