#pragma once

#include "store/result.h"

#include <QByteArray>
#include <QSaveFile>

/** A file written under a temporary name beside its place and moved there whole when it is
 *  committed, private to its owner from the start. Destroyed uncommitted, it leaves nothing. */
class ExportFile
{
public:
    explicit ExportFile(const QString &path);
    Result open();
    /** Appends the bytes; a failure shows at commit(). */
    void write(const QByteArray &bytes);
    Result commit();
    /** The file as a device, for a writer of its own (e.g. a PDF writer). */
    QIODevice *device() { return &m_file; }

private:
    QString m_path;
    QSaveFile m_file;
};
