#include "placeholder_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/navigator.h"

namespace zoda {

PlaceholderScreen::PlaceholderScreen(QString routeName, QString screenName, QWidget* parent)
    : QWidget(parent), routeName_(std::move(routeName)), screenName_(std::move(screenName)) {
    setObjectName(screenName_);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(0xFF080D1A));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* title = new QLabel(screenName_, this);
    title->setObjectName(QStringLiteral("screenName"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(20);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto* route = new QLabel(routeName_, this);
    route->setObjectName(QStringLiteral("routeName"));
    route->setAlignment(Qt::AlignCenter);
    layout->addWidget(route);

    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Back does nothing when the widget is not inside a navigator.
        if (auto* navigator = Navigator::of(this)) navigator->pop();
    });
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
}

}  // namespace zoda
