#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace zoda {

// A ring that shows progress: a spinning arc while the amount is unknown, else the share done.
// It spins only while it is visible.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    // The theme's progress colour and a 4-pixel stroke, 36 pixels square, spinning.
    explicit CircularProgressIndicator(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setStrokeWidth(qreal width);
    // The share done, 0 to 1; nothing spins.
    void setValue(std::optional<qreal> value);
    std::optional<qreal> value() const { return value_; }

    bool isSpinning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinning();

    QColor color_;
    qreal strokeWidth_ = 4;
    std::optional<qreal> value_;
    QVariantAnimation* spin_ = nullptr;
};

}  // namespace zoda
