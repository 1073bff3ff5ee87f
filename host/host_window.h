#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// The program's top-level window: created hidden, scaled by the screen's DPI, hosting one
// child that fills its client area.
class HostWindow : public QWidget {
public:
    HostWindow();
    ~HostWindow() override;

    // Creates the window at origin with size, both in logical units scaled by DPI / 96.
    // The window stays hidden. False when it could not be made ready (see onOpened).
    bool open(const QString& title, QPoint origin, QSize size);
    QRect clientRect() const { return rect(); }
    void attachContent(QWidget* child);
    void setExitOnClose(bool exit) { exitOnClose_ = exit; }
    // Shows the window; says whether it was visible before.
    bool reveal();

    // DPI scale of the screen that holds point.
    static double scaleForPoint(QPoint point);

protected:
    virtual bool onOpened() { return true; }
    virtual void onClosing() {}
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* childContent_ = nullptr;
    bool exitOnClose_ = false;
};
