/*
 * Builds repeatable pen strokes, each a random walk from a point on the board; all draws come from
 * one seeded generator, so adding or reordering one changes those that follow.
 */
#include "random_pen_strokes.h"

#include <QRandomGenerator>

#include <cmath>

std::vector<PaintContentPtr> randomPenStrokes(int strokes, int pointsPerStroke, QSize board, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<PaintContentPtr> page;
    page.reserve(std::size_t(strokes));
    for (int s = 0; s < strokes; ++s) {
        SimpleLine line;
        line.minPointDistance = 2.0;
        line.useBezierCurve = true;
        line.hasPoints = true;
        QPointF point(random.bounded(double(board.width())), random.bounded(double(board.height())));
        double heading = random.bounded(2 * M_PI);
        for (int p = 0; p < pointsPerStroke; ++p) {
            line.points.push_back(point);
            heading += random.bounded(0.6) - 0.3;
            // Steps run from 2.5 to below 6.5, above minPointDistance; nothing clamps the walk, so
            // points may leave the board.
            const double step = 2.5 + random.bounded(4.0);
            point += QPointF(std::cos(heading) * step, std::sin(heading) * step);
        }
        page.push_back(std::make_shared<const PaintContent>(std::move(line)));
    }
    return page;
}
