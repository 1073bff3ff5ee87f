#pragma once

#include <QEvent>
#include <QObject>

namespace zoda::test {

// Installed on a widget: whether it has been painted since.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

}  // namespace zoda::test
