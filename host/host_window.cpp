/*
 * Opens the top-level window scaled by the DPI of the screen at its origin, keeps its one child
 * filling the client area across resizes, and runs onClosing before accepting a close, quitting
 * when exit on close is set.
 */
#include "host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

HostWindow::HostWindow() {
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // The application icon, compiled into the program, as the window class's icon is on Windows.
    setWindowIcon(QIcon(QStringLiteral(":/zoda/icon/zoda_logo.png")));
}

HostWindow::~HostWindow() = default;

double HostWindow::scaleForPoint(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, logical units are used as pixels.
    if (!screen) return 1.0;
    // At 144 logical DPI the scale is 1.5, so a 1280 by 720 window opens at 1920 by 1080.
    return screen->logicalDotsPerInch() / 96.0;
}

bool HostWindow::open(const QString& title, QPoint origin, QSize size) {
    const double scale = scaleForPoint(origin);
    setWindowTitle(title);
    setGeometry(static_cast<int>(origin.x() * scale), static_cast<int>(origin.y() * scale),
                static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale));
    return onOpened();
}

void HostWindow::attachContent(QWidget* child) {
    childContent_ = child;
    child->setParent(this);
    // Sized once here; resizeEvent keeps it filling the window afterwards.
    child->setGeometry(clientRect());
    child->show();
    child->setFocus();
}

bool HostWindow::reveal() {
    const bool wasVisible = isVisible();
    show();
    return wasVisible;
}

void HostWindow::closeEvent(QCloseEvent* event) {
    onClosing();
    event->accept();
    if (exitOnClose_) QCoreApplication::quit();
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (childContent_) childContent_->setGeometry(clientRect());
}
