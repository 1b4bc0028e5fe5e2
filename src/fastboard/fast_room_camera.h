#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// This member's own pan and zoom of the board. The scene point `center()`
// lies at the middle of the view and one scene pixel is `scale()` view
// pixels, so the scene origin sits at the view's centre at scale 1.
// Widget-free, so that controls given only the room controller can change it;
// the view tells it its size, which makes the visible area known.
//
// The member's own moves (pan, zoom, fit, reset) emit movedByUser() as well
// as changed(); showing the area of someone followed emits changed() only.
class FastRoomCamera : public QObject
{
    Q_OBJECT

public:
    // The member's own zoom keeps within these.
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 10.0;
    // Fitting an area may go further out, so that a large one is seen whole;
    // zooming out from there is not possible, zooming in is.
    static constexpr double kMinFitScale = 0.02;
    // The step of zoomIn() and zoomOut().
    static constexpr double kZoomStep = 1.25;

    explicit FastRoomCamera(QObject *parent = nullptr);

    double scale() const { return m_scale; }
    QPointF center() const { return m_center; }
    // Scene → view for a view of this size; invert it for pointer input.
    QTransform transform(QSizeF viewSize) const;

    // The size of the view showing the board; empty until it is laid out.
    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(QSizeF size);
    // The scene area the view shows; empty while the view size is.
    QRectF visibleArea() const;

    // --- the member's own moves ---
    // Clamped to kMinScale..kMaxScale, about the centre.
    void setScale(double scale);
    void zoomIn() { setScale(m_scale * kZoomStep); }
    void zoomOut() { setScale(m_scale / kZoomStep); }
    // 100 %, with the scene origin at the view's centre.
    void resetView();
    // Zooms by `factor` (clamped) keeping `sceneAnchor` where it is in the view.
    void zoomAt(QPointF sceneAnchor, double factor);
    // Moves the board with the pointer by a distance in view pixels.
    void panBy(QPointF viewDelta);
    // Shows `area` whole: one uniform scale (kMinFitScale..kMaxScale), centred on it.
    void fitArea(const QRectF &area);

    // Shows the area someone followed shows, as fitArea() does; not a move of this member.
    void followArea(const QRectF &area);

signals:
    void changed();
    void movedByUser();
    void viewSizeChanged();

private:
    // Whether the camera moved.
    bool zoomTo(QPointF sceneAnchor, double scale);
    bool showArea(const QRectF &area);
    bool moveTo(QPointF center, double scale);
    // The signals of the member's own move, when the camera moved.
    void movedBy(bool moved);

    double m_scale = 1.0;
    QPointF m_center;
    QSizeF m_viewSize;
};
