#pragma once

#include <QColor>
#include <QFont>

namespace zoda {

// Size (pixels), weight (100 to 900), colour and letter spacing of a kind of text, drawn in the
// interface's text font.
struct TextStyle {
    int pixelSize = 14;
    int weight = 400;
    QColor color;
    qreal letterSpacing = 0;  // pixels

    // The font: the text family ("Space Grotesk"), then the shipped fallback.
    QFont font() const;

    TextStyle withLetterSpacing(qreal spacing) const {
        TextStyle s = *this;
        s.letterSpacing = spacing;
        return s;
    }

    bool operator==(const TextStyle&) const = default;
};

}  // namespace zoda
