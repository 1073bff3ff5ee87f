#include "webview_host.h"

#include <QVBoxLayout>

#include "qt_webview_controller.h"

namespace zoda::plugins {

WebViewHost::WebViewHost(QtWebViewController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

WebViewHost::~WebViewHost() {
    // Before QWidget deletes the children: the view belongs to its controller, not to us.
    if (controller_) controller_->detachFrom(this);
}

QtWebViewController* WebViewHost::controller() const {
    return controller_;
}

void WebViewHost::place(QWidget* view) {
    layout_->addWidget(view);
    setFocusProxy(view);
    view->show();
}

}  // namespace zoda::plugins
