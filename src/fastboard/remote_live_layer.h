#pragma once

#include "wire/board/board_frames.h"

#include <QHash>
#include <QPointF>
#include <QString>
#include <QStringList>

// Another member's stroke in progress, as its chunks arrived.
struct LiveStroke
{
    QString by;
    int page = 0;
    StrokeShape stroke;
    qint64 from = 0; // index of stroke.points[0] in the drawer's stroke
    qint64 lastChunkMs = 0; // when its latest chunk came
};

// Another member's laser pointer.
struct LaserPointer
{
    int page = 0;
    QPointF position;
};

// What other members are doing right now: strokes in progress by the id the
// finished stroke will have, laser pointers by uid. Transient: nothing here is
// part of the scene. Times are milliseconds of any monotonic clock.
class RemoteLiveLayer
{
public:
    // Appends a chunk to the stroke of its id. A chunk that starts past what is
    // held (chunks were lost) starts a new run there; one that starts earlier
    // replaces the points from its start on.
    void addChunk(const board_frame::Relayed<board_frame::Live> &chunk, qint64 nowMs);
    // Drops a stroke (abandoned, or finished as an operation); false if unknown.
    bool removeStroke(const QString &el);
    // Drops every stroke without a chunk for `timeoutMs`, and returns their ids.
    QStringList expire(qint64 nowMs, qint64 timeoutMs);
    // Moves or (without a position) removes a member's laser; false if nothing changed.
    bool setLaser(const board_frame::Relayed<board_frame::Laser> &laser);
    void clearLasers() { m_lasers.clear(); }

    const QHash<QString, LiveStroke> &strokes() const { return m_strokes; }
    const QHash<QString, LaserPointer> &lasers() const { return m_lasers; }

private:
    QHash<QString, LiveStroke> m_strokes;
    QHash<QString, LaserPointer> m_lasers;
};
