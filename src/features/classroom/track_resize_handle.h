#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <optional>

// The strip between the student's two tracks: 12 pixels thick, a drag-handle
// icon in its middle, the resize cursor of its direction. Dragging it along
// the arrangement (sideways between tracks side by side, up and down between
// stacked tracks) reports each movement; the arrow keys of that direction
// move it by a step when it has the keyboard focus.
class TrackResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int thickness = 12;
    static constexpr int keyStep = 24;

    // Qt::Horizontal: between tracks side by side (a vertical strip).
    explicit TrackResizeHandle(Qt::Orientation arrangement, QWidget *parent = nullptr);

    void setArrangement(Qt::Orientation arrangement);
    Qt::Orientation arrangement() const { return m_arrangement; }

signals:
    // The movement along the arrangement since the last report, in pixels.
    void dragged(double delta);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double along(const QPointF &point) const;

    Qt::Orientation m_arrangement;
    // Made when the arrangement changes, not on every paint of a drag.
    QIcon m_icon;
    const QColor m_focusFill;
    std::optional<double> m_lastPosition; // while dragging
};
