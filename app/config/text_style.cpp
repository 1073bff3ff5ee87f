/*
 * Builds a QFont from the style: the ZODAFonts family list, pixel size, weight, upright style, and
 * absolute letter spacing only when nonzero.
 */
#include "text_style.h"

#include "zoda_fonts.h"

namespace zoda {

QFont TextStyle::font() const {
    QFont f;
    f.setFamilies(ZODAFonts::families());
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setStyle(QFont::StyleNormal);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

}  // namespace zoda
