/*
 * Turns board elements into what the canvas painter draws. A scene change goes through apply(),
 * which only drops conversions and marks the lists stale; refresh() does the rebuilding later, so
 * several changes cost one pass. It must run before strokes() and images() are read.
 */
#include "board_view/board_paint.h"

#include "fastboard/board_scene.h"

#include <QPolygonF>

PaintContentPtr strokeContent(const StrokeShape &stroke)
{
    SimpleLine line;
    line.hasPoints = true;
    line.useBezierCurve = true;
    line.points = stroke.points;
    line.paint.color = stroke.colour.rgb();
    line.paint.strokeWidth = float(stroke.width);
    line.paint.strokeCap = StrokeCap::round;
    line.paint.strokeJoin = StrokeJoin::round;
    line.paint.isAntiAlias = true;
    return std::make_shared<const PaintContent>(std::move(line));
}

QRectF strokePointsArea(std::span<const QPointF> points, double width)
{
    // The curve stays inside the hull of its points; a pixel more for anti-aliasing.
    const double half = width / 2 + 1;
    // With width 4, half is 3: points (0, 0) and (10, 0) give the area from (-3, -3) to (13, 3).
    return QPolygonF(QList<QPointF>(points.begin(), points.end())).boundingRect().adjusted(-half, -half, half, half);
}

void BoardPageContent::apply(const SceneChange &change)
{
    if (change.replaced)
        m_converted.clear();
    // Conversions are found by id alone, so one left behind would be painted for a later element
    // with the same id.
    for (const BoardElementPtr &element : change.hidden)
        m_converted.remove(element->id);
    m_stale = true;
}

void BoardPageContent::refresh(const BoardScene &scene, int page)
{
    if (!m_stale)
        return;
    m_stale = false;
    m_strokes.clear();
    m_images.clear();
    for (const BoardElementPtr &element : scene.elements(page)) {
        if (const auto *stroke = std::get_if<StrokeShape>(&element->shape)) {
            // A new id gets a null entry, filled through the reference. A known one yields the
            // same pointer as before, also after a visit to another page.
            PaintContentPtr &converted = m_converted[element->id];
            if (!converted)
                converted = strokeContent(*stroke);
            m_strokes.push_back(converted);
        } else {
            m_images.push_back(element);
        }
    }
}
