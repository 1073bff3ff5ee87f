#include "engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace zoda::engine {

EngineProject EngineProject::forFolder(const QString& folder) {
    EngineProject project;
    project.assetsPath = folder + QStringLiteral("/zedud_assets");
    project.icuDataPath = folder + QStringLiteral("/icudtl.dat");
    project.aotLibraryPath = folder + QStringLiteral("/app.so");
    return project;
}

QString EngineProject::resolve(const QString& path) {
    if (QDir::isAbsolutePath(path)) return path;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

}  // namespace zoda::engine
