#pragma once

#include <QString>
#include <QStringList>

#include "engine_export.h"

namespace zoda::engine {

// What the engine needs to start an application: where its assets, ICU data and
// application library are, and the arguments handed to its entry point.
struct ZODA_ENGINE_EXPORT EngineProject {
    QString assetsPath;
    QString icuDataPath;
    QString aotLibraryPath;
    // Empty: the application's default entry point.
    QString dartEntrypoint;
    QStringList entrypointArguments;
    int gpuPreference = 0;
    int uiThreadPolicy = 0;

    // The project for a folder of the standard layout ("data" beside the program).
    static EngineProject forFolder(const QString& folder);

    // A relative path resolved against the program's own folder.
    static QString resolve(const QString& path);
};

}  // namespace zoda::engine
