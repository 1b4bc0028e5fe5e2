#include "ui/toggle_switch.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr QSize kTrackSize(52, 32);
constexpr double kOutlineWidth = 2.0;
constexpr double kOnThumbDiameter = 24.0;
constexpr double kOffThumbDiameter = 16.0;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isChecked()); });
}

QSize ToggleSwitch::sizeHint() const
{
    return kTrackSize;
}

// The shown value changes only through setChecked.
void ToggleSwitch::nextCheckState() {}

// QAbstractButton answers Space only; Enter and Return act the same here.
void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The palette's colours stand for the theme's: Highlight is the primary colour,
// BrightText the colour on it, Dark the outline, Midlight a high surface
// container, WindowText the on-surface colour.
void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const QPalette &colors = palette();
    const QColor primary = colors.color(QPalette::Active, QPalette::Highlight);
    const QColor outline = colors.color(QPalette::Active, QPalette::Dark);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track = QRectF(QPointF(0, 0), QSizeF(kTrackSize))
                             .translated((width() - kTrackSize.width()) / 2.0, (height() - kTrackSize.height()) / 2.0);
    const double radius = track.height() / 2.0;
    const bool on = isChecked();
    QColor hover = on ? primary : colors.color(QPalette::Active, QPalette::WindowText);
    hover.setAlphaF(0.08f);

    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawRoundedRect(track, radius, radius);
    } else {
        painter.setPen(QPen(outline, kOutlineWidth));
        painter.setBrush(colors.color(QPalette::Active, QPalette::Midlight));
        const double inset = kOutlineWidth / 2.0;
        painter.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }

    // The thumb sits at the end of the track the value points to; hovering or
    // keyboard focus rings it with a faint halo.
    const double thumb = on ? kOnThumbDiameter : kOffThumbDiameter;
    const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
    if (underMouse() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? colors.color(QPalette::Active, QPalette::BrightText) : outline);
    painter.drawEllipse(centre, thumb / 2.0, thumb / 2.0);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(primary, 2.0));
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}
