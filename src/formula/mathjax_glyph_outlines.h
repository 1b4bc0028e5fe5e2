#pragma once

#include <QHash>
#include <QPainterPath>
#include <QStringView>

#include <cstdint>

// The outlines of the glyphs the typesetter module's SVG names by id, each read
// from MathJax's glyph table once and then kept: the drawings that use a glyph
// share its outline, and so do the font variants that draw it alike. Holds at
// most the fonts' two thousand or so distinct outlines. Used from one thread.
class MathJaxGlyphOutlines
{
public:
    // The outline of the glyph the id names; empty for an id that names none.
    QPainterPath outline(QStringView id);

private:
    QHash<std::uint16_t, QPainterPath> m_outlines; // by their index in the glyph table
};
