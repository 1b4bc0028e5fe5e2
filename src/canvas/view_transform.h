#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

// Pan, zoom and quarter-turn rotation of a canvas view, held by whoever owns
// the canvas (the whiteboard session) so that it can be reset from outside.
// Maps board coordinates to view coordinates for a viewport of a given size:
// the board is rotated about the viewport's centre, then scaled about the
// view origin, then panned.
class ViewTransform : public QObject
{
    Q_OBJECT

public:
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 10.0;

    explicit ViewTransform(QObject *parent = nullptr);

    QPointF pan() const { return m_pan; }
    double scale() const { return m_scale; }
    int quarterTurns() const { return m_quarterTurns; } // 0..3, clockwise
    bool isIdentity() const;

    // Board → view for a viewport of this size; invert it for pointer input.
    QTransform transform(QSizeF viewport) const;

    void panBy(QPointF viewDelta);
    // Zooms by `factor` keeping the board point under `viewAnchor` in place;
    // the scale stays within kMinScale..kMaxScale.
    void zoomAt(QPointF viewAnchor, double factor, QSizeF viewport);
    void rotateQuarterTurn();
    // Back to no pan, no zoom and no rotation.
    void reset();

signals:
    void changed();

private:
    QPointF m_pan;
    double m_scale = 1.0;
    int m_quarterTurns = 0;
};
