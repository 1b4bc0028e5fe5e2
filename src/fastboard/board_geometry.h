#pragma once

#include "wire/board/board_operations.h"

#include <QPainterPath>
#include <QRectF>

#include <span>

// Geometry of board elements, built on the canvas's own: a stroke is drawn as
// one smooth curve through its points with a round pen of its width.

QPainterPath strokeCenterLine(const StrokeShape &stroke);
// The area an element covers.
QRectF boardElementBounds(const BoardElement &element);

// The area an eraser of `radius` sweeps moving along `track` (a disc for one point).
QPainterPath eraserSweep(std::span<const QPointF> track, double radius);
// Whether the element overlaps an eraser's swept area.
bool eraserTouches(const BoardElement &element, const QPainterPath &sweep);
