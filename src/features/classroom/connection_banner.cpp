/*
 * Shows a coloured strip whose height is animated between zero and the strip's size hint as the
 * connection state changes. setState stores the state first, then fills the strip through
 * showMessage and starts the animation, whose values become the widget's fixed height. In the
 * failed state a timer calls showFailedText, which works out the remaining time from the stored
 * deadline. That method reads m_state and m_nextAttempt rather than taking arguments, so both must
 * be up to date before it runs.
 */
#include "features/classroom/connection_banner.h"

#include "ui/classroom_tokens.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/pill.h"
#include "ui/theme.h"
#include "ui/themed_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kIconSize = 18;
constexpr float kFillOpacity = 0.12f;
constexpr auto kCountdownStep = std::chrono::seconds(1);

struct BannerLook
{
    QColor color;
    QString icon;
};

BannerLook lookOf(ConnectionBannerState state, const QWidget *context)
{
    const ClassroomTokens tokens = classroomTokens(context);
    switch (state) {
    case ConnectionBannerState::reconnecting:
        return {tokens.warning(), QStringLiteral("wifi_off")};
    case ConnectionBannerState::failed:
        return {createAppTheme().colors.error, QStringLiteral("error_outline")};
    // The hidden state has no look of its own and shares the success look here; both callers of
    // showMessage leave it out.
    case ConnectionBannerState::hidden:
    case ConnectionBannerState::restored:
        break;
    }
    return {tokens.success(), QStringLiteral("check_circle")};
}

} // namespace

ConnectionBanner::ConnectionBanner(ConnectionBannerState state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_strip(new Pill(QColor(), 0, this))
    , m_icon(new QLabel(m_strip))
    , m_text(plainLabel(QString(), 12, QFont::Medium, m_strip))
    , m_reconnect(new ThemedButton(ButtonVariant::text, QStringLiteral("重新连接"), QString(), m_strip))
{
    setObjectName(QStringLiteral("connectionBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_text->setObjectName(QStringLiteral("connectionBannerText"));
    m_strip->row()->setContentsMargins(16, 8, 16, 8);
    m_strip->row()->addWidget(m_icon);
    m_strip->row()->addWidget(m_text, 1);
    m_reconnect->setObjectName(QStringLiteral("reconnectButton"));
    m_reconnect->hide();
    m_strip->row()->addWidget(m_reconnect);
    connect(m_reconnect, &QPushButton::clicked, this, &ConnectionBanner::reconnectRequested);
    m_countdown.setInterval(kCountdownStep);
    // Each tick computes the text afresh from the deadline, so a late tick does not add up to a
    // wrong count.
    connect(&m_countdown, &QTimer::timeout, this, &ConnectionBanner::showFailedText);

    m_height.setDuration(animationMs);
    m_height.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedHeight(value.toInt()); });
    // Closed, the banner leaves the layout altogether, spacing included.
    connect(&m_height, &QVariantAnimation::finished, this, [this] {
        // The signal also follows an opening animation, so the state decides whether to hide.
        if (m_state == ConnectionBannerState::hidden)
            hide();
    });

    if (state == ConnectionBannerState::hidden) {
        setFixedHeight(0);
        hide();
    } else {
        showMessage(state);
        // A banner that starts open takes its full height at once, without an animation. It is
        // measured after showMessage, which decides whether the reconnect button is visible.
        setFixedHeight(m_strip->sizeHint().height());
    }
}

void ConnectionBanner::setState(ConnectionBannerState state, std::optional<std::chrono::milliseconds> timeToReconnect)
{
    // Dropping the old deadline first keeps an earlier countdown from surviving into a failed
    // state that comes without a time.
    m_nextAttempt.reset();
    if (state == ConnectionBannerState::failed && timeToReconnect)
        m_nextAttempt = QDeadlineTimer(*timeToReconnect);
    // A repeated state starts no new animation. For failed it picks up the new deadline or the
    // lack of one; for the other states the call just stops the timer.
    if (state == m_state) {
        showFailedText();
        return;
    }
    m_state = state;
    if (state != ConnectionBannerState::hidden) {
        showMessage(state);
        show();
    }
    const int target = state == ConnectionBannerState::hidden ? 0 : m_strip->sizeHint().height();
    m_height.stop();
    // Starting from the current height lets a change that arrives halfway through an animation
    // continue from there without a jump.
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
    // The strip is placed by hand at its full height, so a lower banner clips it at the bottom
    // instead of squeezing its content.
    m_strip->setGeometry(0, 0, width(), m_strip->sizeHint().height());
    QWidget::resizeEvent(event);
}

void ConnectionBanner::showMessage(ConnectionBannerState state)
{
    const BannerLook look = lookOf(state, this);
    QColor fill = look.color;
    fill.setAlphaF(kFillOpacity);
    m_strip->setFill(fill);
    m_icon->setPixmap(materialIcon(look.icon, look.color, kIconSize).pixmap(kIconSize));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, look.color);
    m_text->setPalette(palette);
    const bool failed = state == ConnectionBannerState::failed;
    m_reconnect->setVisible(failed);
    if (failed)
        showFailedText();
    else
        m_text->setText(state == ConnectionBannerState::reconnecting ? QStringLiteral("连接中断，正在重连…")
                                                                     : QStringLiteral("连接已恢复"));
}

void ConnectionBanner::showFailedText()
{
    // This is also where the countdown ends. After the failed state is left the timer can fire
    // once more, and that tick stops it without touching the new state's text.
    if (m_state != ConnectionBannerState::failed || !m_nextAttempt) {
        m_countdown.stop();
        if (m_state == ConnectionBannerState::failed)
            m_text->setText(QStringLiteral("连接失败"));
        return;
    }
    // Whole seconds, rounded up: "1 秒" until the attempt starts.
    const qint64 left = m_nextAttempt->remainingTime();
    // With 2300 ms left this gives (2300 + 999) / 1000 = 3, and with exactly 2000 ms it gives 2.
    // An expired deadline has 0 ms left, which divides to 0 and is raised to 1.
    const qint64 seconds = std::max<qint64>(1, (left + 999) / 1000);
    m_text->setText(QStringLiteral("连接失败，%1 秒后自动重试").arg(seconds));
    // Calling start() on a running timer would begin its interval again, so it is started only
    // when idle.
    if (!m_countdown.isActive())
        m_countdown.start();
}
