#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QTransform;

// Laser pointers as a view shows them: a dot where each member's pointer is,
// behind it a short trail of where it was that fades out over kFadeMs. Times
// are milliseconds of any monotonic clock.
class LaserTrails
{
public:
    static constexpr qint64 kFadeMs = 500;

    // A member's pointer is at `position` on `page` now.
    void move(const QString &uid, int page, QPointF position, qint64 nowMs);
    // A member's pointer left; its trail fades on.
    void leave(const QString &uid);
    // Drops trail points older than kFadeMs.
    void prune(qint64 nowMs);
    // Whether some trail is still fading, so that the view must repaint.
    bool isFading(qint64 nowMs) const;

    // The scene area the dots and trails of `page` cover, without their width.
    QRectF area(int page) const;
    // How far a dot or trail reaches past area(), in view pixels.
    static constexpr double kReach = 8.0;
    // Paints the dots and trails of `page` through `sceneToView`.
    void paint(QPainter &painter, const QTransform &sceneToView, int page, qint64 nowMs) const;

private:
    struct TrailPoint
    {
        QPointF position;
        qint64 atMs = 0;
    };
    struct Pointer
    {
        int page = 0;
        std::optional<QPointF> dot; // where the pointer is while shown
        std::vector<TrailPoint> trail; // oldest first, all on `page`
    };

    QHash<QString, Pointer> m_pointers;
};
