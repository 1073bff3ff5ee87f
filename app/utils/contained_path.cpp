/*
 * Joins names taken from outside input to a folder and keeps them inside it. join checks the text
 * only, after normalising separators and dot steps. existingFile also resolves links on disk and
 * compares canonical paths. passesThroughLink walks the existing parts of a path below the folder,
 * looking for a symbolic link.
 */
#include "contained_path.h"

#include <QDir>
#include <QFileInfo>

namespace zoda::contained {

namespace {

// cleanPath drops a trailing slash except on the root, so "/data/" and "/data" both give "/data/",
// and "/" stays "/".
QString withSlash(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

}  // namespace

std::optional<QString> join(const QString& folder, const QString& relative) {
    QString name = relative;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/')) return std::nullopt;
    // Rejects drive-relative names such as "C:x" even on systems without drives.
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter()) return std::nullopt;
    if (name.contains(QChar(0))) return std::nullopt;
    const QString base = withSlash(folder);
    const QString joined = QDir::cleanPath(base + name);
    // With folder /data, "a/../../etc" cleans to /etc and fails the prefix test. With folder /,
    // "." cleans to "/", which equals the base, so it names the folder itself and is refused.
    if (!joined.startsWith(base) || joined.size() == base.size()) return std::nullopt;
    return joined;
}

bool passesThroughLink(const QString& folder, const QString& path) {
    const QString base = withSlash(folder);
    // A path outside the folder counts as passing through a link, so callers refuse it.
    if (!path.startsWith(base)) return true;
    const QStringList parts = path.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
    QString current = base.chopped(1);
    for (const QString& part : parts) {
        current += u'/' + part;
        const QFileInfo info(current);
        if (info.isSymLink()) return true;
        // The first missing part ends the walk, since nothing below it can exist to be a link.
        if (!info.exists()) return false;
    }
    return false;
}

std::optional<QString> existingFile(const QString& folder, const QString& relative) {
    const std::optional<QString> joined = join(folder, relative);
    if (!joined) return std::nullopt;
    const QFileInfo info(*joined);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing folder or file
    // returns none.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || canonicalFolder.isEmpty() || !info.isFile()) return std::nullopt;
    // Comparing canonical forms catches a link inside the folder that points outside it.
    if (!canonical.startsWith(withSlash(canonicalFolder))) return std::nullopt;
    return canonical;
}

}  // namespace zoda::contained
