/*
 * Draws one canvas element with a QPainter, either onto a transparent layer or straight onto an
 * opaque surface. Both entry points save the painter, choose antialiasing and composition mode,
 * and share paintWith() for the geometry. They differ only for erasers, which clear pixels in the
 * first case and paint the background colour in the second. Brushes take a separate path, since a
 * single pen cannot change its width along a path.
 */
#include "board_view/element_painter.h"

#include "canvas/element_geometry.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The brush as one segment per point: each piece of the smooth curve (or
// polyline) around point i is stroked with that point's width. Round caps
// close the seams between pieces of different widths.
void paintBrush(QPainter &painter, const SmoothLine &line)
{
    const std::vector<QPointF> &points = line.points;
    if (points.empty())
        return;
    // The widths may be fewer than the points; the rest use the paint's own width. With three
    // points and two widths, index 2 falls back to strokeWidth.
    const auto widthAt = [&line](std::size_t index) {
        return index < line.strokeWidths.size() ? line.strokeWidths[index] : double(line.paint.strokeWidth);
    };
    QPen pen = penFor(line.paint, widthAt(0));
    pen.setCapStyle(Qt::RoundCap);
    painter.setBrush(Qt::NoBrush);

    const auto strokePiece = [&](const QPainterPath &piece, std::size_t index) {
        // Negative widths are raised to 0, which QPen treats as a cosmetic line one pixel wide.
        pen.setWidthF(std::max(widthAt(index), 0.0));
        painter.setPen(pen);
        painter.drawPath(piece);
    };
    if (points.size() == 1) {
        QPainterPath dot(points.front());
        dot.lineTo(points.front());
        strokePiece(dot, 0);
        return;
    }
    if (!line.useBezierCurve) {
        // Each straight piece takes the width of the point it ends at, so the piece from point 0
        // to point 1 uses width 1.
        for (std::size_t i = 1; i < points.size(); ++i) {
            QPainterPath piece(points[i - 1]);
            piece.lineTo(points[i]);
            strokePiece(piece, i);
        }
        return;
    }
    // The same curve as smoothCurveThrough: a straight start to the first
    // midpoint, quadratics between midpoints, a straight end.
    QPointF from = points.front();
    // With points at x = 0, 10, 20 and 30 the pieces run 0 to 15 (control 10), 15 to 25 (control
    // 20) and, after the loop, straight from 25 to 30. With two points the loop does not run and
    // only the straight piece remains.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF mid = (points[i] + points[i + 1]) / 2;
        QPainterPath piece(from);
        piece.quadTo(points[i], mid);
        strokePiece(piece, i);
        from = mid;
    }
    QPainterPath last(from);
    last.lineTo(points.back());
    strokePiece(last, points.size() - 1);
}

void paintWith(QPainter &painter, const PaintContent &content, const PaintStyle &paint)
{
    // A brush is drawn with the paint inside its content; the paint argument counts only for the
    // other kinds, including an eraser given its cover paint.
    if (const auto *brush = std::get_if<SmoothLine>(&content)) {
        paintBrush(painter, *brush);
        return;
    }
    painter.setPen(penFor(paint, paint.strokeWidth));
    painter.setBrush(brushFor(paint));
    painter.drawPath(elementPath(content));
}

} // namespace

void paintElement(QPainter &painter, const PaintContent &content)
{
    const PaintStyle *paint = paintOf(content);
    if (!paint)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, paint->isAntiAlias);
    const bool erases = std::holds_alternative<EraserContent>(content);
    painter.setCompositionMode(erases ? QPainter::CompositionMode_Clear : compositionModeFor(paint->blendMode));
    paintWith(painter, content, *paint);
    painter.restore();
}

void paintElementOnBackground(QPainter &painter, const PaintContent &content, const QColor &background)
{
    const auto *eraser = std::get_if<EraserContent>(&content);
    if (!eraser) {
        paintElement(painter, content);
        return;
    }
    // A copy of the eraser's paint, so width, cap and join stay those of the eraser. Inversion is
    // switched off because the background colour has to come out unchanged.
    PaintStyle cover = eraser->paint;
    cover.color = background.rgba();
    cover.invertColors = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, cover.isAntiAlias);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintWith(painter, content, cover);
    painter.restore();
}
