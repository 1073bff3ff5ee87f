#pragma once

#include <QString>
#include <QWidget>
#include <memory>

namespace zoda {

class Navigator;
class ZODABrowserAppState;

// The root application object: it fills the main window, owns the shared state holders and
// holds the application frame. The frame is built when the root is first polished (shown or
// drawn), the application's first frame.
class ZODABrowserApp : public QWidget {
    Q_OBJECT
public:
    explicit ZODABrowserApp(QWidget* parent = nullptr);
    ~ZODABrowserApp() override;

    // The application's name for the platform's task switcher.
    static inline const QString title = QStringLiteral("ZODA");

    ZODABrowserAppState* state() const { return state_.get(); }
    // The application's navigator; nullptr before the first frame.
    Navigator* navigator() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<ZODABrowserAppState> state_;
};

}  // namespace zoda
