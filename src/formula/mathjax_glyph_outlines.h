#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>
#include <QStringView>

// The outlines of the glyphs the typesetter module's SVG names by id, each read
// from MathJax's glyph table once and then kept: the drawings that use a glyph
// share its outline. Holds at most the fonts' two thousand or so outlines.
// Used from one thread.
class MathJaxGlyphOutlines
{
public:
    // The outline of the glyph the id names; empty for an id that names none.
    QPainterPath outline(QStringView id);

private:
    QHash<QString, QPainterPath> m_outlines;
};
