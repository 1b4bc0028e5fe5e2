#pragma once

#include "wire/board/board_operations.h"
#include "wire/strokes/paint_content.h"

#include <QHash>
#include <QRectF>
#include <QString>

#include <span>
#include <vector>

class BoardScene;
struct SceneChange;

// A board stroke as a canvas element: a points-form pen line with the same
// smooth curve the engine's geometry uses, its width and colour, round cap and
// join, anti-aliased.
PaintContentPtr strokeContent(const StrokeShape &stroke);

// The area (in scene coordinates) that these points of a stroke cover
// when drawn with its width.
QRectF strokePointsArea(std::span<const QPointF> points, double width);

// The committed elements of the page a view shows, ready to paint: its
// strokes as canvas elements in drawing order, and its images. Each stroke is
// converted once and kept by element id until a scene change hides it, so a
// change of the page list only looks conversions up.
class BoardPageContent
{
public:
    // Drops what a change hid (everything, when the scene was replaced) and
    // marks the page list for a rebuild.
    void apply(const SceneChange &change);
    // Marks the page list for a rebuild (another page became current).
    void invalidate() { m_stale = true; }
    // Rebuilds the page list from the scene when it is stale.
    void refresh(const BoardScene &scene, int page);

    const std::vector<PaintContentPtr> &strokes() const { return m_strokes; }
    const std::vector<BoardElementPtr> &images() const { return m_images; }

private:
    QHash<QString, PaintContentPtr> m_converted;
    std::vector<PaintContentPtr> m_strokes;
    std::vector<BoardElementPtr> m_images;
    bool m_stale = true;
};
