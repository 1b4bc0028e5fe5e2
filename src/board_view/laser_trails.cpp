/*
 * Stores, per member uid, the page, the current dot and a time-stamped trail. Moves add points,
 * leaving removes only the dot, and pruning ages the trail out. Time comes from the caller, so
 * every call must use the same clock.
 */
#include "board_view/laser_trails.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {

const QColor kLaserColor(0xE5, 0x39, 0x35);
constexpr double kDotRadius = 6.0; // view pixels
constexpr double kTrailWidth = 5.0; // view pixels, at its newest

// A point as a small rectangle, which a union does not ignore.
QRectF around(QPointF point)
{
    return {point - QPointF(0.5, 0.5), QSizeF(1, 1)};
}

} // namespace

void LaserTrails::move(const QString &uid, int page, QPointF position, qint64 nowMs)
{
    Pointer &pointer = m_pointers[uid];
    // A trail never spans two pages.
    if (pointer.page != page)
        pointer.trail.clear();
    pointer.page = page;
    pointer.dot = position;
    pointer.trail.push_back({position, nowMs});
}

void LaserTrails::leave(const QString &uid)
{
    // Looks the member up without operator[], which would add an empty record for an unknown uid.
    const auto found = m_pointers.find(uid);
    if (found != m_pointers.end())
        found->dot.reset();
}

void LaserTrails::prune(qint64 nowMs)
{
    for (auto it = m_pointers.begin(); it != m_pointers.end();) {
        std::vector<TrailPoint> &trail = it->trail;
        // Points are in time order, so the expired ones form a prefix. At 1000 ms, points from 400
        // and 500 go and one from 501 stays.
        trail.erase(trail.begin(), std::find_if(trail.begin(), trail.end(), [nowMs](const TrailPoint &point) {
                        return nowMs - point.atMs < kFadeMs;
                    }));
        // A resting pointer keeps its record through its dot, even with no trail left.
        if (trail.empty() && !it->dot)
            it = m_pointers.erase(it);
        else
            ++it;
    }
}

bool LaserTrails::isFading(qint64 nowMs) const
{
    return std::any_of(m_pointers.begin(), m_pointers.end(), [nowMs](const Pointer &pointer) {
        // Tests only the oldest point, so prune comes first: an expired front would hide younger
        // points behind it.
        return !pointer.trail.empty() && nowMs - pointer.trail.front().atMs < kFadeMs;
    });
}

QRectF LaserTrails::area(int page) const
{
    QRectF area;
    for (const Pointer &pointer : m_pointers) {
        if (pointer.page != page)
            continue;
        for (const TrailPoint &point : pointer.trail)
            area |= around(point.position);
        if (pointer.dot)
            area |= around(*pointer.dot);
    }
    return area;
}

void LaserTrails::paint(QPainter &painter, const QTransform &sceneToView, int page, qint64 nowMs) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Pointer &pointer : m_pointers) {
        if (pointer.page != page)
            continue;
        // Each segment fades with the age of its newer end.
        for (std::size_t i = 1; i < pointer.trail.size(); ++i) {
            // A newer end 250 ms old leaves 0.5: alpha 0.4 and width 2.5.
            const double left = 1.0 - double(nowMs - pointer.trail[i].atMs) / kFadeMs;
            if (left <= 0)
                continue;
            QColor color = kLaserColor;
            color.setAlphaF(float(left * 0.8));
            painter.setPen(QPen(color, kTrailWidth * left, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(sceneToView.map(pointer.trail[i - 1].position),
                             sceneToView.map(pointer.trail[i].position));
        }
        if (pointer.dot) {
            // Half the outline lies outside the radius, so the dot reaches 6 + 1 = 7 pixels,
            // within kReach.
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(kLaserColor);
            painter.drawEllipse(sceneToView.map(*pointer.dot), kDotRadius, kDotRadius);
        }
    }
    painter.restore();
}
