/*
 * Converts between "#RRGGBB" text and a packed 32-bit colour, keeping each digit's letter case in
 * a bit mask so that text() returns exactly what fromText() read.
 */
#include "wire/board/board_colour.h"

namespace {

constexpr int kDigits = 6;

// The value of one hex digit, or -1.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<BoardColour> BoardColour::fromText(std::string_view text)
{
    if (text.size() != 1 + kDigits || text.front() != '#')
        return std::nullopt;
    BoardColour colour;
    quint32 rgb = 0;
    for (int i = 0; i < kDigits; ++i) {
        const char c = text[std::size_t(1 + i)];
        const int value = digitValue(c);
        if (value < 0)
            return std::nullopt;
        rgb = rgb << 4 | quint32(value);
        // In ASCII the lower-case letters follow the digits and capitals, so a valid digit from
        // 'a' up is lower case: "#aB0000" sets bit 0 only.
        if (c >= 'a')
            colour.m_lowerCaseDigits |= quint8(1U << i);
    }
    colour.m_rgb = 0xFF000000U | rgb;
    return colour;
}

std::array<char, 7> BoardColour::text() const
{
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    std::array<char, 7> text{'#'};
    for (int i = 0; i < kDigits; ++i) {
        // Digit 0 is the leftmost: i = 0 shifts by 20 bits, i = 5 by none.
        const quint32 value = (m_rgb >> (4 * (kDigits - 1 - i))) & 0xFU;
        text[std::size_t(1 + i)] = (m_lowerCaseDigits >> i & 1U) ? kLower[value] : kUpper[value];
    }
    return text;
}
