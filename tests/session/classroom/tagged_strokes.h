#pragma once

#include "canvas/drawing_controller.h"

#include <QList>

#include <algorithm>
#include <variant>

// Pen strokes told apart by a tag, the x of their first point, for tests that
// follow strokes from one canvas to another.

// Draws a pen stroke of three points whose first point's x is `tag`.
inline void drawTagged(DrawingController &canvas, int tag)
{
    canvas.beginStroke({double(tag), 10});
    canvas.extendStroke({tag + 20.0, 30});
    canvas.extendStroke({tag + 40.0, 15});
    canvas.endStroke();
}

// The tags of the visible strokes, sorted: the lecture board shows author
// buckets in the order of their keys, and each member sees the others' keys
// as aliases, so members may stack the same strokes differently.
inline QList<int> visibleTags(const DrawingController &canvas)
{
    QList<int> tags;
    for (const PaintContentPtr &element : canvas.visibleElements())
        tags.append(int(std::get<SimpleLine>(*element).points.front().x()));
    std::ranges::sort(tags);
    return tags;
}
