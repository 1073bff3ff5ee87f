/*
 * Turns asset keys into files, bytes and images. bundleDirectory prefers the running engine's
 * assets folder when it exists, else the zedud_assets folder beside the library that holds this
 * code, which dladdr finds from one of its own functions. path, load and loadPixmap each build on
 * the one before, so a key that path refuses becomes no bytes or a null pixmap.
 */
#include "asset_bundle.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/engine.h"

namespace zoda::assets {

namespace {

// The folder of this library (app.so), found from one of its own addresses.
QString libraryDirectory() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

}  // namespace

QString bundleDirectory() {
    if (auto* engine = engine::Engine::current()) {
        const QString folder = engine::EngineProject::resolve(engine->project().assetsPath);
        if (QFileInfo(folder).isDir()) return QDir(folder).absolutePath();
    }
    const QString library = libraryDirectory();
    if (library.isEmpty()) return QString();
    return library + QStringLiteral("/zedud_assets");
}

QString path(const QString& key) {
    const QString base = bundleDirectory();
    if (base.isEmpty() || key.isEmpty() || QDir::isAbsolutePath(key)) return QString();
    const QString file = QDir::cleanPath(base + u'/' + key);
    // cleanPath has already folded any "..", so a key such as "../x" ends outside base and is
    // refused here; the trailing slash also keeps out a sibling folder whose name starts with
    // base's.
    if (!file.startsWith(base + u'/')) return QString();
    return QFileInfo(file).isFile() ? file : QString();
}

std::optional<QByteArray> load(const QString& key) {
    const QString file = path(key);
    if (file.isEmpty()) return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QPixmap loadPixmap(const QString& key) {
    QPixmap pixmap;
    if (const auto bytes = load(key)) pixmap.loadFromData(*bytes);
    return pixmap;
}

}  // namespace zoda::assets
