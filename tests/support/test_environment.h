#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace zoda::test {

// Points HOME and the XDG folders at a fresh temporary folder, so a test run never touches
// the user's data. Call before the QApplication exists.
inline QTemporaryDir* isolateEnvironment() {
    static auto dir = std::make_unique<QTemporaryDir>();
    const QByteArray root = dir->path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
    qputenv("XDG_DOWNLOAD_DIR", root + "/Downloads");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Nothing in a test reaches the internet: the font service points at a closed local port.
    if (qEnvironmentVariableIsEmpty("ZODA_FONT_SERVICE_URL"))
        qputenv("ZODA_FONT_SERVICE_URL", "http://127.0.0.1:9");
    return dir.get();
}

}  // namespace zoda::test

// QTEST_MAIN with an isolated environment.
#define ZODA_TEST_MAIN(TestObject)                                  \
    int main(int argc, char** argv) {                               \
        zoda::test::isolateEnvironment();                           \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
        QApplication app(argc, argv);                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                    \
        TestObject tc;                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                  \
        return QTest::qExec(&tc, argc, argv);                       \
    }
