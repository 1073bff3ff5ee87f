#pragma once

#include <QWidget>

namespace zoda {

// The root application object: it fills the main window.
class ZODABrowserApp : public QWidget {
    Q_OBJECT
public:
    explicit ZODABrowserApp(QWidget* parent = nullptr);
};

}  // namespace zoda
