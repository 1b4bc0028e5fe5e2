/*
 * Slides a one-line message open and shut by animating the widget's own fixed height. The coloured
 * strip inside keeps its full height and is clipped by the banner, so the text does not squash
 * while the height moves. setState fills in the message first, then animates from the present
 * height to the strip's height or to zero, and the end of a closing run hides the widget.
 */
#include "features/classroom/connection_banner.h"

#include "app/classroom_tokens.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/pill.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kIconSize = 18;
constexpr float kFillOpacity = 0.12f;

} // namespace

ConnectionBanner::ConnectionBanner(ConnectionBannerState state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_strip(new Pill(QColor(), 0, this))
    , m_icon(new QLabel(m_strip))
    , m_text(plainLabel(QString(), 12, QFont::Medium, m_strip))
{
    setObjectName(QStringLiteral("connectionBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_text->setObjectName(QStringLiteral("connectionBannerText"));
    m_strip->row()->setContentsMargins(16, 8, 16, 8);
    m_strip->row()->addWidget(m_icon);
    m_strip->row()->addWidget(m_text, 1);

    m_height.setDuration(animationMs);
    m_height.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedHeight(value.toInt()); });
    // Closed, the banner leaves the layout altogether, spacing included.
    connect(&m_height, &QVariantAnimation::finished, this, [this] {
        // An opening run finishes here too, so the state decides whether to hide.
        if (m_state == ConnectionBannerState::hidden)
            hide();
    });

    // The first state is applied at once, without animation.
    if (state == ConnectionBannerState::hidden) {
        setFixedHeight(0);
        hide();
    } else {
        showMessage(state);
        setFixedHeight(m_strip->sizeHint().height());
    }
}

void ConnectionBanner::setState(ConnectionBannerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // For hidden, the message is left alone so it can still be read while the strip closes.
    if (state != ConnectionBannerState::hidden) {
        showMessage(state);
        show();
    }
    // Measured after showMessage, so that the target fits the new text.
    const int target = state == ConnectionBannerState::hidden ? 0 : m_strip->sizeHint().height();
    m_height.stop();
    // Starting from the present height avoids a jump when the state changes midway: a strip
    // closing at 20 pixels opens again from 20, not from 0.
    m_height.setStartValue(height());
    m_height.setEndValue(target);
    m_height.start();
}

QString ConnectionBanner::text() const
{
    return m_text->text();
}

void ConnectionBanner::resizeEvent(QResizeEvent *event)
{
    // The height comes from the strip's hint, not from the banner, which may be anywhere between 0
    // and that height.
    m_strip->setGeometry(0, 0, width(), m_strip->sizeHint().height());
    QWidget::resizeEvent(event);
}

// Must not be called with hidden: whatever is not reconnecting gets the success colour and the
// text for a restored connection.
void ConnectionBanner::showMessage(ConnectionBannerState state)
{
    const ClassroomTokens tokens = classroomTokens(this);
    const bool reconnecting = state == ConnectionBannerState::reconnecting;
    const QColor color = reconnecting ? tokens.warning() : tokens.success();
    QColor fill = color;
    fill.setAlphaF(kFillOpacity);
    m_strip->setFill(fill);
    const QString icon = reconnecting ? QStringLiteral("wifi_off") : QStringLiteral("check_circle");
    m_icon->setPixmap(materialIcon(icon, color, kIconSize).pixmap(kIconSize));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    m_text->setText(reconnecting ? QStringLiteral("连接中断，正在重连…") : QStringLiteral("连接已恢复"));
}
