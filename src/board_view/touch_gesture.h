#pragma once

#include <QEventPoint>
#include <QList>
#include <QPointF>

#include <functional>

// Reads the touch points of a drawing surface: one finger draws; a second
// finger turns the sequence into pan and pinch zoom for as long as it lasts,
// dropping the stroke it interrupted. Positions are the widget's.
class TouchGesture
{
public:
    struct Handlers
    {
        // A second finger came down while the first was drawing.
        std::function<void()> dropStroke;
        // The fingers moved the view by `pan` and zoom it by `zoom` around `centre`.
        std::function<void(QPointF pan, QPointF centre, double zoom)> pinch;
        // The drawing finger is at this point (the stroke begins or goes on).
        std::function<void(QPointF)> draw;
        // The drawing finger left here.
        std::function<void(QPointF)> lift;
    };

    void handle(const QList<QEventPoint> &points, const Handlers &handlers);
    // Forgets a pinch in progress, as when the sequence is cancelled.
    void reset() { m_pinching = false; }

private:
    bool m_pinching = false;
};
