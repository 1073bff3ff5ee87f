#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zoda::paths {

namespace {

constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

bool makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent)) return false;
        // Made with its mode, so that it is never open to others for a moment.
        if (!QDir(parent).mkdir(info.fileName(), kFolderMode) && !QFileInfo(path).isDir())
            return false;
        return true;
    }
    if (!info.isDir()) return false;
    if ((QFile::permissions(path) & ~kFolderMode) != 0) QFile::setPermissions(path, kFolderMode);
    return true;
}

bool makePrivateFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath())) return false;
        QFile file(path);
        // NewOnly: a file that appeared meanwhile is not truncated.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode)) return true;
        return QFileInfo::exists(path);
    }
    if (info.isFile() && (QFile::permissions(path) & ~kFileMode) != 0)
        QFile::setPermissions(path, kFileMode);
    return true;
}

}  // namespace zoda::paths
