#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace zoda {

// The square icon button of the browser screen's bottom bar: a 44 x 44 rounded box with an icon
// from the icon font, a hover highlight and an "active" look tinted with an accent colour.
// Changes of look blend over 150 ms.
//
// A tap runs the onTap action; a button without one is inert (it still shows its tooltip and
// hover look). Use setOnTap rather than connecting to clicked(), which fires either way.
class ZODAIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // The colours of one look; a transparent colour means "none".
    struct Look {
        QColor background;
        QColor border;
        QColor icon;
        bool operator==(const Look&) const = default;
    };

    static constexpr QColor defaultActiveColor = QColor(0xFF, 0xC1, 0x40);
    static constexpr int boxSize = 44;
    static constexpr int cornerRadius = 16;
    static constexpr qreal borderWidth = 1.5;
    static constexpr int iconSize = 22;
    static constexpr int transitionMs = 150;

    explicit ZODAIconButton(QWidget* parent = nullptr);
    // icon is a code point of the icon font (icons::codePoint("menu")).
    ZODAIconButton(char32_t icon, const QString& tooltip, std::function<void()> onTap,
                   QWidget* parent = nullptr);

    char32_t icon() const { return icon_; }
    // The symbol drawn: an arrow or chevron points the reading way.
    char32_t shownIcon() const;
    void setIcon(char32_t codePoint);

    bool hasOnTap() const { return bool(onTap_); }
    // An empty function makes the button inert.
    void setOnTap(std::function<void()> onTap);

    bool isActive() const { return isActive_; }
    void setActive(bool active);

    // None: gold 0xFFFFC140.
    std::optional<QColor> activeColor() const { return activeColor_; }
    void setActiveColor(std::optional<QColor> color);
    QColor accent() const { return activeColor_.value_or(defaultActiveColor); }

    bool isHovered() const { return _isHovered; }

    // The look a state settles to; the active look wins over the hover look.
    static Look lookFor(bool isActive, bool isHovered, const QColor& accent);
    // The look settled to now, and the one drawn at this moment of the transition.
    Look targetLook() const { return lookFor(isActive_, _isHovered, accent()); }
    Look currentLook() const;
    bool isTransitioning() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The drawn look has reached targetLook().
    void lookSettled();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();
    void updateCursor();

    char32_t icon_ = 0;
    std::function<void()> onTap_;
    bool isActive_ = false;
    std::optional<QColor> activeColor_;
    bool _isHovered = false;

    Look from_;
    Look to_;
    qreal progress_ = 1;
    QVariantAnimation* transition_ = nullptr;
};

}  // namespace zoda
