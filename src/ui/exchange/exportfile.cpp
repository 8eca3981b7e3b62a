/*
 * Writes one exported file through QSaveFile: open() first, then write() or a writer working on
 * device(), and commit() last. Errors met in between stay in the file's error state, which
 * commit() turns into a Result.
 */
#include "ui/exchange/exportfile.h"

#include <QDir>

namespace {

Result failed(const QString &path, const QString &reason)
{
    return Result::failure(QStringLiteral("\"%1\" could not be written: %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

ExportFile::ExportFile(const QString &path) : m_path(path), m_file(path) {}

Result ExportFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return failed(m_path, m_file.errorString());
    // The file holds diary entries in the clear: only its owner may read it.
    if (!m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(m_path, m_file.errorString());
    return Result::success();
}

void ExportFile::write(const QByteArray &bytes)
{
    // After a first error further bytes are dropped, so that error is the one commit() reports.
    if (m_file.error() == QFileDevice::NoError)
        m_file.write(bytes);
}

Result ExportFile::commit()
{
    if (m_file.error() != QFileDevice::NoError) {
        // Copied first, as cancelWriting() and commit() may change the error text.
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        m_file.commit();
        return failed(m_path, reason);
    }
    if (!m_file.commit())
        return failed(m_path, m_file.errorString());
    return Result::success();
}
