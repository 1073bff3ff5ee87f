#pragma once

// The environment of a browser run in a fresh home folder, shared by the browser benchmarks.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace zoda::bench {

// The system's environment with home, XDG folders and preferences under home: a later start
// (the splash leads straight to the browser, the welcome already seen), and nothing that leaves
// this machine (the font service points at a closed local port).
inline QProcessEnvironment freshHomeEnvironment(const QString& home) {
    const QString share = home + QStringLiteral("/share");
    QDir().mkpath(share + QStringLiteral("/ZODA/browser"));
    QFile prefs(share + QStringLiteral("/ZODA/browser/shared_preferences.json"));
    if (prefs.open(QIODevice::WriteOnly))
        prefs.write(R"({"first_launch_completed": true, "app_locale": "en",)"
                    R"( "welcome_popup_seen_anonymous": true})");
    prefs.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), share);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home + QStringLiteral("/Downloads"));
    env.insert(QStringLiteral("ZODA_FONT_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

}  // namespace zoda::bench
