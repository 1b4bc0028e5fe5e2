/*
 * Keeps a centre and a scale, from which the transform and the visible area are derived. Pan, zoom
 * and fit each compute a new pair and pass it through moveTo(), which reports whether anything
 * changed. movedBy() turns that report into the signals of the member's own move, while
 * followArea() emits changed() alone.
 */
#include "fastboard/fast_room_camera.h"

#include <algorithm>

FastRoomCamera::FastRoomCamera(QObject *parent)
    : QObject(parent)
{
}

QTransform FastRoomCamera::transform(QSizeF viewSize) const
{
    // For a point: move the centre to the origin, scale, then to the view's middle.
    return QTransform::fromTranslate(-m_center.x(), -m_center.y()) * QTransform::fromScale(m_scale, m_scale)
        * QTransform::fromTranslate(viewSize.width() / 2, viewSize.height() / 2);
}

void FastRoomCamera::setViewSize(QSizeF size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    emit viewSizeChanged();
    emit changed();
}

QRectF FastRoomCamera::visibleArea() const
{
    if (m_viewSize.isEmpty())
        return {};
    // An 800 by 600 view at scale 2 shows 400 by 300 scene pixels around the centre.
    const QSizeF size = m_viewSize / m_scale;
    return {m_center - QPointF(size.width(), size.height()) / 2, size};
}

void FastRoomCamera::setScale(double scale)
{
    movedBy(zoomTo(m_center, scale));
}

void FastRoomCamera::resetView()
{
    movedBy(moveTo(QPointF(), 1.0));
}

void FastRoomCamera::zoomAt(QPointF sceneAnchor, double factor)
{
    movedBy(zoomTo(sceneAnchor, m_scale * factor));
}

void FastRoomCamera::panBy(QPointF viewDelta)
{
    // Dragging 50 view pixels to the right at scale 2 moves the centre 25 scene pixels to the
    // left.
    movedBy(moveTo(m_center - viewDelta / m_scale, m_scale));
}

void FastRoomCamera::fitArea(const QRectF &area)
{
    movedBy(showArea(area));
}

void FastRoomCamera::followArea(const QRectF &area)
{
    if (showArea(area))
        emit changed();
}

// An anchor 100 scene pixels from the centre at scale 2 ends up 50 away at scale 4, which is 200
// view pixels both times.
bool FastRoomCamera::zoomTo(QPointF sceneAnchor, double scale)
{
    // A scale fitted below the least one may stay there, but goes no further out.
    scale = std::clamp(scale, std::min(kMinScale, m_scale), kMaxScale);
    // The anchor's offset from the centre, in view pixels, stays the same.
    return moveTo(sceneAnchor - (sceneAnchor - m_center) * (m_scale / scale), scale);
}

bool FastRoomCamera::showArea(const QRectF &area)
{
    if (m_viewSize.isEmpty() || area.isEmpty())
        return false;
    // The smaller ratio wins: a 400 by 200 area in an 800 by 600 view gives 2 and 3, so 2.
    const double scale = std::min(m_viewSize.width() / area.width(), m_viewSize.height() / area.height());
    return moveTo(area.center(), std::clamp(scale, kMinFitScale, kMaxScale));
}

bool FastRoomCamera::moveTo(QPointF center, double scale)
{
    if (center == m_center && scale == m_scale)
        return false;
    m_center = center;
    m_scale = scale;
    return true;
}

void FastRoomCamera::movedBy(bool moved)
{
    if (!moved)
        return;
    emit changed();
    emit movedByUser();
}
