#pragma once

#include <QPainterPath>
#include <QStringView>

// The outline an SVG path's d attribute describes: moves, lines (also
// horizontal and vertical), cubic and quadratic Béziers with their smooth
// forms and closes, absolute and relative, as MathJax writes its glyphs.
// Parsing stops at the first command it does not read (elliptical arcs, or
// malformed data), keeping what came before.
QPainterPath parseSvgPathData(QStringView data);
