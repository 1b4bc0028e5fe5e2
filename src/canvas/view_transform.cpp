/*
 * Keeps a pan, a scale and a count of quarter turns, and builds one matrix from them on request.
 * The mutators change this state first and emit changed() after, so listeners read the new values.
 * A zero pan, a zoom that leaves the scale as it is and a reset from identity emit nothing.
 */
#include "canvas/view_transform.h"

#include <algorithm>

ViewTransform::ViewTransform(QObject *parent)
    : QObject(parent)
{
}

bool ViewTransform::isIdentity() const
{
    return m_pan.isNull() && m_scale == 1.0 && m_quarterTurns == 0;
}

QTransform ViewTransform::transform(QSizeF viewport) const
{
    const QPointF centre(viewport.width() / 2, viewport.height() / 2);
    // QTransform composes left to right for a point: rotate about the centre,
    // then scale, then pan.
    QTransform rotation;
    rotation.translate(centre.x(), centre.y());
    rotation.rotate(90.0 * m_quarterTurns);
    rotation.translate(-centre.x(), -centre.y());
    return rotation * QTransform::fromScale(m_scale, m_scale) * QTransform::fromTranslate(m_pan.x(), m_pan.y());
}

void ViewTransform::panBy(QPointF viewDelta)
{
    if (viewDelta.isNull())
        return;
    m_pan += viewDelta;
    emit changed();
}

void ViewTransform::zoomAt(QPointF viewAnchor, double factor, QSizeF viewport)
{
    const double newScale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    if (newScale == m_scale)
        return;
    // Has to run before m_scale changes, because the anchor is mapped back through the old matrix.
    // Unrotated and unpanned, zooming from 1 to 2 at (100, 0) would move that point to 200, so the
    // pan becomes -100.
    const QPointF boardAnchor = transform(viewport).inverted().map(viewAnchor);
    m_scale = newScale;
    // Pan so that the same board point lands under the anchor again.
    m_pan += viewAnchor - transform(viewport).map(boardAnchor);
    emit changed();
}

void ViewTransform::rotateQuarterTurn()
{
    m_quarterTurns = (m_quarterTurns + 1) % 4;
    emit changed();
}

void ViewTransform::reset()
{
    if (isIdentity())
        return;
    m_pan = {};
    m_scale = 1.0;
    m_quarterTurns = 0;
    emit changed();
}
