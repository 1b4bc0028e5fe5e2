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

void FastRoomCamera::setScale(double scale)
{
    zoomTo(m_center, scale);
}

void FastRoomCamera::zoomAt(QPointF sceneAnchor, double factor)
{
    zoomTo(sceneAnchor, m_scale * factor);
}

void FastRoomCamera::zoomTo(QPointF sceneAnchor, double scale)
{
    scale = std::clamp(scale, kMinScale, kMaxScale);
    if (scale == m_scale)
        return;
    // The anchor's offset from the centre, in view pixels, stays the same.
    m_center = sceneAnchor - (sceneAnchor - m_center) * (m_scale / scale);
    m_scale = scale;
    emit changed();
}

void FastRoomCamera::panBy(QPointF viewDelta)
{
    if (viewDelta.isNull())
        return;
    m_center -= viewDelta / m_scale;
    emit changed();
}
