/*
 * Shows one bool as a tinted pill made of an icon, a caption and a switch. A press on the switch
 * sends the requested value to the callback given at construction, and the owner answers by
 * calling setValue, which updates the switch, the fill, the icon and the caption colour together.
 * The switch holds the value, and value() reads it back from there.
 */
#include "features/classroom/collaboration_toggle.h"

#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kIconSize = 16;
constexpr float kFillOpacity = 0.5f;

} // namespace

CollaborationToggle::CollaborationToggle(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : Pill(QColor(), 20, parent)
    , m_icon(new QLabel(this))
    , m_caption(plainLabel(QStringLiteral("学生书写"), 12, QFont::Medium, this))
    , m_switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("collaborationToggle"));
    setToolTip(QStringLiteral("开启后学生可在白板上书写"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row()->setContentsMargins(12, 4, 6, 4);
    row()->setSpacing(6);
    row()->addWidget(m_icon);
    row()->addWidget(m_caption);
    row()->addWidget(m_switch);
    m_switch->setAccessibleName(m_caption->text());
    connect(m_switch, &ToggleSwitch::toggleRequested, this, [onChanged = std::move(onChanged)](bool requested) {
        // Calling an empty std::function throws std::bad_function_call, so a toggle built without
        // a callback must be caught here.
        if (onChanged)
            onChanged(requested);
    });
    // Runs last because it needs all three children; until then the icon has no pixmap and the
    // fill is an invalid colour.
    setValue(value);
}

void CollaborationToggle::setValue(bool value)
{
    m_switch->setChecked(value);
    const AppColorScheme colors = createAppTheme().colors;
    QColor fill = value ? colors.primaryContainer : colors.surfaceContainerHighest;
    fill.setAlphaF(kFillOpacity);
    setFill(fill);
    const QColor content = value ? colors.primary : colors.onSurfaceVariant;
    m_icon->setPixmap(materialIcon(QStringLiteral("draw"), content, kIconSize).pixmap(kIconSize));
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, content);
    m_caption->setPalette(palette);
}

bool CollaborationToggle::value() const
{
    return m_switch->isChecked();
}
