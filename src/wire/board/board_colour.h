#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <string_view>

// An opaque stroke colour as the board room protocol spells it, "#RRGGBB".
// The case of each hex digit is kept, so a colour is written on exactly as it
// was read; colours made here have upper-case digits.
class BoardColour
{
public:
    constexpr BoardColour() = default;
    // The alpha of `rgb` is ignored: board colours are opaque.
    constexpr explicit BoardColour(quint32 rgb)
        : m_rgb(0xFF000000U | (rgb & 0xFFFFFFU))
    {
    }

    // '#' and six hex digits; nothing for any other text.
    static std::optional<BoardColour> fromText(std::string_view text);

    // 0xFFRRGGBB, a QRgb.
    constexpr quint32 rgb() const { return m_rgb; }
    // "#RRGGBB", each digit in the case it was read in.
    std::array<char, 7> text() const;

    bool operator==(const BoardColour &) const = default;

private:
    quint32 m_rgb = 0xFF000000U;
    quint8 m_lowerCaseDigits = 0; // bit i set: digit i (from the left) is a lower-case letter
};
