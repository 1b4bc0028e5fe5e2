#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

// This member's own pan and zoom of the board; never sent to the room. The
// scene point `center()` lies at the middle of the view and one scene pixel is
// `scale()` view pixels, so the scene origin sits at the view's centre at
// scale 1. Widget-free, so that controls given only the room controller can
// change it.
class FastRoomCamera : public QObject
{
    Q_OBJECT

public:
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 10.0;
    // The step of zoomIn() and zoomOut().
    static constexpr double kZoomStep = 1.25;

    explicit FastRoomCamera(QObject *parent = nullptr);

    double scale() const { return m_scale; }
    QPointF center() const { return m_center; }
    // Scene → view for a view of this size; invert it for pointer input.
    QTransform transform(QSizeF viewSize) const;

    // Clamped to kMinScale..kMaxScale, about the centre.
    void setScale(double scale);
    void zoomIn() { setScale(m_scale * kZoomStep); }
    void zoomOut() { setScale(m_scale / kZoomStep); }
    void resetZoom() { setScale(1.0); }
    // Zooms by `factor` (clamped) keeping `sceneAnchor` where it is in the view.
    void zoomAt(QPointF sceneAnchor, double factor);
    // Moves the board with the pointer by a distance in view pixels.
    void panBy(QPointF viewDelta);

signals:
    void changed();

private:
    void zoomTo(QPointF sceneAnchor, double scale);

    double m_scale = 1.0;
    QPointF m_center;
};
