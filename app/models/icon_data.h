#pragma once

#include <QString>

namespace zoda {

// An icon of the interface's icon font (Material Icons). codePoint is the icon's stable code,
// the one stored with a workspace; glyph is its character in the font, used to draw it.
struct IconData {
    int codePoint = 0;
    char32_t glyph = 0;

    QString text() const { return QString::fromUcs4(&glyph, 1); }
    bool operator==(const IconData& other) const { return codePoint == other.codePoint; }
};

// The icons workspaces use. The twelve that a stored workspace can name have the codes under
// which the store reads them back; "public" and "code" have codes of their own, which read back
// as the folder icon.
namespace Icons {
inline constexpr IconData folder{57965, 0xE2C7};
inline constexpr IconData work{59727, 0xE8F9};
inline constexpr IconData home{58251, 0xE88A};
inline constexpr IconData shopping_cart{59556, 0xE8CC};
inline constexpr IconData music_note{58716, 0xE405};
inline constexpr IconData movie{58751, 0xE02C};
inline constexpr IconData sports_esports{59644, 0xEA28};
inline constexpr IconData school{58657, 0xE80C};
inline constexpr IconData travel_explore{60012, 0xE2DB};
inline constexpr IconData restaurant{61548, 0xE56C};
inline constexpr IconData science{59576, 0xEA4B};
inline constexpr IconData fitness_center{58070, 0xEB43};
inline constexpr IconData public_{0xE80B, 0xE80B};
inline constexpr IconData code{0xE86F, 0xE86F};
}  // namespace Icons

}  // namespace zoda
