/*
 * Turns mouse drags and arrow keys into signed distances and emits them as dragged; it resizes
 * nothing itself. A left press stores a start position, each move emits the difference from the
 * last one, and a release ends the drag. m_arrangement selects the axis, the keys, the cursor and
 * the icon.
 */
#include "features/classroom/track_resize_handle.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kIconSize = TrackResizeHandle::thickness;
} // namespace

TrackResizeHandle::TrackResizeHandle(Qt::Orientation arrangement, QWidget *parent)
    : QWidget(parent)
    , m_arrangement(arrangement)
    , m_focusFill(createAppTheme().colors.primaryContainer)
{
    setObjectName(QStringLiteral("trackResizeHandle"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("调整讲解与答题的比例"));
    // The member already holds this value, but the null icon gets the call past the early return,
    // so the cursor and icon are set.
    setArrangement(arrangement);
}

void TrackResizeHandle::setArrangement(Qt::Orientation arrangement)
{
    // The tracks are arranged again on every resize and drag step.
    if (arrangement == m_arrangement && !m_icon.isNull())
        return;
    m_arrangement = arrangement;
    setCursor(arrangement == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    m_icon = materialIcon(arrangement == Qt::Horizontal ? QStringLiteral("drag_indicator")
                                                        : QStringLiteral("drag_handle"),
                          createAppTheme().colors.onSurfaceVariant);
    update();
}

double TrackResizeHandle::along(const QPointF &point) const
{
    return m_arrangement == Qt::Horizontal ? point.x() : point.y();
}

void TrackResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates, because the handle itself moves as the tracks are rearranged during the
    // drag; local ones would shift with it.
    m_lastPosition = along(event->globalPosition());
}

void TrackResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_lastPosition)
        return;
    const double position = along(event->globalPosition());
    const double delta = position - *m_lastPosition;
    // Stored before emitting, so no distance is reported twice: positions 100, 107, 105 give 7,
    // then -2.
    m_lastPosition = position;
    if (delta != 0)
        emit dragged(delta);
}

void TrackResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_lastPosition.reset();
}

void TrackResizeHandle::keyPressEvent(QKeyEvent *event)
{
    const bool row = m_arrangement == Qt::Horizontal;
    // Back is negative, matching a drag toward smaller coordinates. Keys off this axis go to the
    // base class, so a parent can still handle them.
    const int back = row ? Qt::Key_Left : Qt::Key_Up;
    const int forward = row ? Qt::Key_Right : Qt::Key_Down;
    if (event->key() == back)
        emit dragged(-keyStep);
    else if (event->key() == forward)
        emit dragged(keyStep);
    else
        QWidget::keyPressEvent(event);
}

void TrackResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // QWidget schedules a repaint when focus comes or goes, so no focus handler is needed.
    if (hasFocus())
        painter.fillRect(rect(), m_focusFill);
    const QRect iconBox(rect().center().x() - kIconSize / 2, rect().center().y() - kIconSize / 2, kIconSize, kIconSize);
    m_icon.paint(&painter, iconBox);
}
