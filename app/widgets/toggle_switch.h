#pragma once

#include <QAbstractButton>
#include <QColor>

namespace zoda {

// An on/off switch: a rounded track with a round knob at its end, the track in onColor while
// on. A click toggles it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QColor& onColor, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor onColor_;
};

}  // namespace zoda
