#pragma once

#include <QString>

#include <optional>

/** Which file a path names: its device and inode. A file put in place of another by rename (as
 *  file-sync services deliver a file) has another identity under the same name. */
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    /** The identity of the file at the path now; nothing when there is none. One look at the
     *  file's status, so cheap enough before every write. */
    static std::optional<FileIdentity> of(const QString &path);

    bool operator==(const FileIdentity &other) const = default;
};
