#pragma once

#include "canvas/drawing_config.h"
#include "wire/strokes/paint_content.h"

#include <QRectF>

// Builds one element from a drag: begin() with the configuration current at
// that moment, extend() for every pointer move, finish() on release.
// Freehand tools keep a point only when it lies at least minPointDistance
// from the last kept one (the first is always kept); shape tools span from
// the start point to the latest point.
class StrokeBuilder
{
public:
    StrokeBuilder(const DrawingConfig &config, QPointF start, double pressure = 1.0);

    // Adds a pointer position; pressure in 0..1 (1 for a mouse) scales the
    // brush width. Returns the board area that changed since the last call
    // (empty when the point was dropped), for partial repaints.
    QRectF extend(QPointF point, double pressure = 1.0);

    // The element as drawn so far, for the live layer.
    const PaintContent &current() const { return m_content; }
    // The finished element, to be committed to the history.
    PaintContentPtr finish() const;

private:
    void addFreehandPoint(QPointF point, double pressure);
    void setShapeEnd(QPointF point);
    double brushWidthFor(QPointF point, double pressure) const;

    DrawingTool m_tool;
    double m_minPointDistance;
    PaintContent m_content;
    QPointF m_lastKept;
};
