/*
 * Turns a connection state into a word and a colour and shows them as a dot and a label on a faint
 * fill of the same colour. The constructor and later changes both go through setState, so the
 * parts cannot get out of step. The colour reaches the children through the WindowText role of
 * their palettes, which the dot reads each time it paints.
 */
#include "features/classroom/connection_status_chip.h"

#include "ui/labels.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kDotSize = 8;
constexpr float kFillOpacity = 0.12f;

// A filled circle in the foreground role's colour.
class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kDotSize, kDotSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::WindowText));
        painter.drawEllipse(QRectF(rect()));
    }
};

QString stateText(WsConnectionState state)
{
    switch (state) {
    case WsConnectionState::disconnected:
        return QStringLiteral("未连接");
    case WsConnectionState::connecting:
        return QStringLiteral("连接中");
    case WsConnectionState::connected:
        return QStringLiteral("已连接");
    case WsConnectionState::reconnecting:
        return QStringLiteral("重连中");
    // The switch has no default, so a compiler can warn about a state that was added but not
    // handled. The return after it serves failed and any value outside the enum.
    case WsConnectionState::failed:
        break;
    }
    return QStringLiteral("连接失败");
}

QColor stateColor(WsConnectionState state, const QWidget *context)
{
    const ClassroomTokens tokens = classroomTokens(context);
    switch (state) {
    case WsConnectionState::disconnected:
        return tokens.muted();
    // These two states share a colour, so only the word tells them apart.
    case WsConnectionState::connecting:
    case WsConnectionState::reconnecting:
        return tokens.warning();
    case WsConnectionState::connected:
        return tokens.success();
    case WsConnectionState::failed:
        break;
    }
    return createAppTheme().colors.error;
}

// Changes one role in a copy of the widget's palette and sets the copy back, which leaves the
// other roles as they were and makes Qt repaint the widget.
void setForeground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

ConnectionStatusChip::ConnectionStatusChip(WsConnectionState state, QWidget *parent)
    : Pill(QColor(), 20, parent)
    , m_state(state)
    , m_dot(new Dot(this))
    , m_label(plainLabel(QString(), 11, QFont::DemiBold, this))
{
    setObjectName(QStringLiteral("connectionStatusChip"));
    row()->setContentsMargins(10, 4, 10, 4);
    row()->setSpacing(6);
    row()->addWidget(m_dot);
    row()->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The initialiser list has stored the state already, but the colour, the fill and the word are
    // still unset until this call.
    setState(state);
}

void ConnectionStatusChip::setState(WsConnectionState state)
{
    m_state = state;
    m_color = stateColor(state, this);
    QColor fill = m_color;
    fill.setAlphaF(kFillOpacity);
    setFill(fill);
    setForeground(m_dot, m_color);
    setForeground(m_label, m_color);
    m_label->setText(stateText(state));
}

QString ConnectionStatusChip::text() const
{
    return m_label->text();
}
