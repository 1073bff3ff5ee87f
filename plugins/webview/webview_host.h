#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace zoda::plugins {

class QtWebViewController;

// The widget the application places for one view. It shows the controller's web view while it
// holds it; a kept-alive view leaves it for its next host (or is parked) instead of being
// destroyed with it.
class WebViewHost : public QWidget {
    Q_OBJECT
public:
    WebViewHost(QtWebViewController* controller, QWidget* parent);
    ~WebViewHost() override;

    QtWebViewController* controller() const;
    // Places view in the host; the controller calls this when it moves the view here.
    void place(QWidget* view);

private:
    QPointer<QtWebViewController> controller_;
    QVBoxLayout* layout_;
};

}  // namespace zoda::plugins
