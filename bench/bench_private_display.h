#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/support/openbox_display.h"
#include "tests/support/test_environment.h"

namespace zoda::bench {

// A private X display with a plain openbox for the process, the environment of a test and
// the xcb platform; false (said on stderr) when there is none.
inline bool startPrivateDisplay(test::OpenboxDisplay& display) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    test::isolateEnvironment();
    QString error;
    if (!display.start("<?xml version=\"1.0\"?>\n"
                       "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n",
                       &error)) {
        std::fprintf(stderr, "no display with a window manager: %s\n", qPrintable(error));
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// One line of figures: the median with the range of the runs.
inline void printMedian(const char* name, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %-36s %8.1f  (%.1f-%.1f)\n", name, values[values.size() / 2], values.front(),
                values.back());
}

}  // namespace zoda::bench
