#pragma once

#include "wire/strokes/paint_content.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <span>

// Geometry of canvas elements for whoever renders them. Everything here is
// pure: no painting, no widgets.

// Replays the steps into a painter path: relative steps from the current
// point, conics as exact rational quadratics approximated by quadratic
// segments, arcs by their rectangle or by end point and radii (SVG rules),
// "shift" ignored; the fill type is applied last.
QPainterPath painterPathFor(const DrawingPath &path);

// One smooth curve through every point (quadratic segments between the
// midpoints of successive points, ending at the last point). A single point
// gives a zero-length segment (a dot under a round cap); no points an empty path.
QPainterPath smoothCurveThrough(std::span<const QPointF> points);

// Straight segments through the points.
QPainterPath polylineThrough(std::span<const QPointF> points);

// The centre line of an element, to be stroked (or filled, for a fill style)
// with its paint: pen and brush curves, the line, the rectangle, the circle or
// ellipse, the eraser path. EmptyContent gives an empty path. A brush's
// per-point widths are not part of this path; see SmoothLine::strokeWidths.
QPainterPath elementPath(const PaintContent &content);

// The area the element may touch when painted, widened by half its largest
// stroke width (and a pixel for anti-aliasing). Empty for EmptyContent.
QRectF elementBounds(const PaintContent &content);

// The painter compositing mode for a blend mode (modes Qt lacks map to the
// nearest one: hue, saturation, color and luminosity to srcOver).
QPainter::CompositionMode compositionModeFor(BlendMode mode);

// The pen and brush that paint an element: colour (inverted when asked),
// width, cap, join. The stroke style gives no brush, the fill style no pen.
QPen penFor(const PaintStyle &paint, qreal width);
QBrush brushFor(const PaintStyle &paint);
