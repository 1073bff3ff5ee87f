#pragma once

// main() of a test about X11: its QApplication on the xcb platform, on a private Xvfb display
// with openbox managing it (the offscreen platform of the other tests has no window manager
// and no child windows of its own).
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "tests/support/openbox_display.h"
#include "tests/support/test_environment.h"

#define ZODA_X11_TEST_MAIN(TestObject, openboxConfig)                            \
    int main(int argc, char** argv) {                                            \
        zoda::test::isolateEnvironment();                                        \
        zoda::test::OpenboxDisplay display;                                      \
        QString error;                                                           \
        if (!display.start(openboxConfig, &error)) {                             \
            std::fprintf(stderr, "FAIL: no display with a window manager: %s\n", \
                         qPrintable(error));                                     \
            return 1;                                                            \
        }                                                                        \
        qputenv("QT_QPA_PLATFORM", "xcb");                                       \
        int result = 0;                                                          \
        {                                                                        \
            QApplication app(argc, argv);                                        \
            app.setAttribute(Qt::AA_Use96Dpi, true);                             \
            TestObject test;                                                     \
            QTEST_SET_MAIN_SOURCE_PATH                                           \
            result = QTest::qExec(&test, argc, argv);                            \
        }                                                                        \
        display.stop();                                                          \
        return result;                                                           \
    }
