/*
 * Holds each remote stroke as a run of points whose from index places it in the drawer's
 * numbering, and one laser per uid. Chunks extend, rewrite or restart a run until removeStroke()
 * or expire() drops it.
 */
#include "fastboard/remote_live_layer.h"

#include "wire/records/board_limits.h"

void RemoteLiveLayer::addChunk(const board_frame::Relayed<board_frame::Live> &relayed, qint64 nowMs)
{
    const board_frame::Live &chunk = relayed.frame;
    LiveStroke &live = m_strokes[chunk.el];
    auto &points = live.stroke.points;
    const qint64 held = live.from + qint64(points.size());
    // With from 10 and five points, held is 15: a chunk at 15 appends, one at 13 keeps three
    // points, and 9 or 16 starts over.
    if (points.empty() || chunk.from > held || chunk.from < live.from) {
        points.clear();
        live.from = chunk.from;
    } else {
        points.resize(std::size_t(chunk.from - live.from));
    }
    points.insert(points.end(), chunk.points.begin(), chunk.points.end());
    // Nobody may hold more of a stroke than a finished one can have.
    if (const auto excess = qint64(points.size()) - board_limits::kMaxStrokePoints; excess > 0) {
        points.erase(points.begin(), points.begin() + excess);
        // Advancing from by the number of points dropped keeps the end index unchanged, so the
        // next chunk still joins on.
        live.from += excess;
    }
    live.by = relayed.by;
    live.page = chunk.page;
    live.stroke.width = chunk.width;
    live.stroke.colour = chunk.colour;
    live.lastChunkMs = nowMs;
}

bool RemoteLiveLayer::removeStroke(const QString &el)
{
    return m_strokes.remove(el);
}

QStringList RemoteLiveLayer::expire(qint64 nowMs, qint64 timeoutMs)
{
    QStringList expired;
    for (auto live = m_strokes.begin(); live != m_strokes.end();) {
        if (nowMs - live->lastChunkMs >= timeoutMs) {
            // The key must be read before erase() invalidates this iterator.
            expired.append(live.key());
            live = m_strokes.erase(live);
        } else {
            ++live;
        }
    }
    return expired;
}

bool RemoteLiveLayer::setLaser(const board_frame::Relayed<board_frame::Laser> &laser)
{
    if (!laser.frame.position)
        return m_lasers.remove(laser.by);
    m_lasers.insert(laser.by, LaserPointer{laser.frame.page, *laser.frame.position});
    return true;
}
