/*
 * Shows one rail entry as a painted card with an icon and a label on top. The constructor builds
 * the child widgets and the shadow once, then lets setAction fill them, so later actions reuse the
 * same widgets. The stored action is the shared state: paintEvent takes its colours from the
 * selected flag, and a tap runs its callback.
 */
#include "features/classroom/classroom_left_rail_action.h"

#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kIconSize = 20;
constexpr double kRadius = 10;
constexpr float kShadowOpacity = 0.2f;
constexpr float kHoverOpacity = 0.08f;

} // namespace

LeftRailActionButton::LeftRailActionButton(const ClassroomLeftRailAction &action, QWidget *parent)
    : TapFrame(parent)
    , m_icon(new QLabel(this))
    , m_label(plainLabel(QString(), 12, QFont::DemiBold, this))
    , m_shadow(new QGraphicsDropShadowEffect(this))
{
    setObjectName(QStringLiteral("railAction"));
    // Makes Qt repaint the button when the mouse enters or leaves, which the veil in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
    setMinimumSize(88, 48);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 14, 0);
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(m_label, 1);

    // Elevation 2 for the selected card: a soft shadow just below it.
    QColor shadow = createAppTheme().colors.shadow;
    shadow.setAlphaF(kShadowOpacity);
    m_shadow->setColor(shadow);
    m_shadow->setBlurRadius(6);
    m_shadow->setOffset(0, 2);
    setGraphicsEffect(m_shadow);

    // The callback is looked up at the moment of the tap, so setAction needs no new connection.
    // Calling an empty std::function would throw, hence the check.
    connect(this, &TapFrame::activated, this, [this] {
        if (m_action.onTap)
            m_action.onTap();
    });
    setAction(action);
}

void LeftRailActionButton::setAction(const ClassroomLeftRailAction &action)
{
    m_action = action;
    const AppColorScheme colors = createAppTheme().colors;
    const QColor content = action.selected ? colors.primary : colors.onSurfaceVariant;
    m_icon->setPixmap(materialIcon(action.iconName, content, kIconSize).pixmap(kIconSize));
    m_label->setText(action.label);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, content);
    m_label->setPalette(palette);
    setAccessibleName(action.label);
    // The effect stays installed and is only switched off for an unselected card.
    m_shadow->setEnabled(action.selected);
    // The card's own colours are chosen in paintEvent, so a change of selection needs a repaint of
    // the whole button.
    update();
}

QString LeftRailActionButton::label() const
{
    return m_label->text();
}

// The card, with a faint veil of the content colour while hovered or focused
// and a ring around it while it has the keyboard focus.
void LeftRailActionButton::paintEvent(QPaintEvent *)
{
    const AppColorScheme colors = createAppTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The inset leaves room for the focus ring, whose 2-pixel pen is centred on the card's edge:
    // at 88 × 48 the card spans 1 to 87 across and the ring 0 to 88.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(m_action.selected ? colors.primaryContainer : colors.surfaceContainerHighest);
    painter.drawRoundedRect(card, kRadius, kRadius);
    if (underMouse() || hasFocus()) {
        QColor veil = m_action.selected ? colors.primary : colors.onSurfaceVariant;
        veil.setAlphaF(kHoverOpacity);
        painter.setBrush(veil);
        painter.drawRoundedRect(card, kRadius, kRadius);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.primary, 2.0));
        painter.drawRoundedRect(card, kRadius, kRadius);
    }
}
