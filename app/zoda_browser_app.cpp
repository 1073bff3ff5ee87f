#include "zoda_browser_app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zoda {

ZODABrowserApp::ZODABrowserApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZODABrowserApp"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(0xFF0D1117));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("ZODA"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

}  // namespace zoda
