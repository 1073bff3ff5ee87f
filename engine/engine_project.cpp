/*
 * Builds engine projects from the shared folder layout and resolves relative paths against the
 * program's folder.
 */
#include "engine_project.h"

#include <QCoreApplication>
#include <QDir>

#include "project_layout.h"

namespace zoda::engine {

EngineProject EngineProject::forFolder(const QString& folder) {
    EngineProject project;
    layout::describeProject(
        project, [&folder](const char* name) { return folder + u'/' + QLatin1String(name); });
    return project;
}

QString EngineProject::resolve(const QString& path) {
    // Absolute paths pass unchanged; a relative one such as "data" becomes "<program
    // folder>/data".
    if (QDir::isAbsolutePath(path)) return path;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

}  // namespace zoda::engine
