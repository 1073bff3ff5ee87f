#include "zoda_browser_app.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/config/zoda_theme.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/zoda_browser_app_state.h"

namespace zoda {

ZODABrowserApp::ZODABrowserApp(QWidget* parent)
    : QWidget(parent), state_(std::make_unique<ZODABrowserAppState>(this)) {
    setObjectName(QStringLiteral("ZODABrowserApp"));
    setWindowTitle(title);
    // Dialogs, sheets and messages are drawn inside the root, where its texts are in force.
    OverlayHost::markAsOverlayHost(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ZODABrowserApp::~ZODABrowserApp() {
    // The screens and overlays go before the holders they may still use as they close.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
    state_.reset();
}

Navigator* ZODABrowserApp::navigator() const {
    return state_ ? state_->navigator() : nullptr;
}

bool ZODABrowserApp::event(QEvent* event) {
    if (event->type() == QEvent::Polish && state_ && !state_->isBuilt()) state_->build();
    return QWidget::event(event);
}

void ZODABrowserApp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZODATheme::pageBackground);
}

}  // namespace zoda
