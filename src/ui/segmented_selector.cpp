/*
 * Builds a row of checkable tool buttons and leaves the choice to an exclusive button group, which
 * holds the only record of what is selected. Button ids equal positions in the segment list, so
 * ids and indices are interchangeable. A toggle in the group becomes selectionChanged, except when
 * setSelectedIndex silences the group.
 */
#include "ui/segmented_selector.h"

#include "ui/icons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr int iconSize = 18;

// For three segments the result is "first", "middle", "last". A single one is tested first, since
// index 0 would otherwise make it "first".
QString positionOf(qsizetype index, qsizetype count)
{
    if (count == 1)
        return QStringLiteral("only");
    if (index == 0)
        return QStringLiteral("first");
    return index == count - 1 ? QStringLiteral("last") : QStringLiteral("middle");
}

// The segment's own icon when not selected, the check mark when selected,
// both dimmed when disabled.
QIcon segmentIcon(const QString &iconName, const QPalette &palette)
{
    const QColor content = palette.color(QPalette::Active, QPalette::WindowText);
    QColor disabled = content;
    disabled.setAlphaF(0.38f);
    const QString check = QStringLiteral("check");
    QIcon icon;
    icon.addPixmap(materialIcon(iconName, content, iconSize).pixmap(iconSize), QIcon::Normal, QIcon::Off);
    // QToolButton draws the On pixmap while checked, so the check mark comes and goes without
    // further code.
    icon.addPixmap(materialIcon(check, content, iconSize).pixmap(iconSize), QIcon::Normal, QIcon::On);
    icon.addPixmap(materialIcon(iconName, disabled, iconSize).pixmap(iconSize), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(materialIcon(check, disabled, iconSize).pixmap(iconSize), QIcon::Disabled, QIcon::On);
    return icon;
}

} // namespace

SegmentedSelector::SegmentedSelector(const QList<Segment> &segments, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_group->setExclusive(true);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setText(segments[i].text);
        button->setIcon(segmentIcon(segments[i].iconName, palette()));
        button->setIconSize(QSize(iconSize, iconSize));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The style sheet picks rounded corners and shared borders by this property.
        button->setProperty("segment", positionOf(i, segments.size()));
        m_group->addButton(button, int(i));
        layout->addWidget(button);
    }
    // Checked before the connection below, so the initial choice emits nothing.
    if (!segments.isEmpty())
        m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change toggles two buttons, the one left and the one entered; only the latter is
        // reported.
        if (checked)
            emit selectionChanged(id);
    });
}

int SegmentedSelector::selectedIndex() const
{
    // Gives -1 when there are no segments.
    return m_group->checkedId();
}

void SegmentedSelector::setSelectedIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index)) {
        // Blocking the group mutes idToggled but still unchecks the previous button. An unknown
        // index never gets here and changes nothing.
        const QSignalBlocker blocker(m_group);
        button->setChecked(true);
    }
}

QToolButton *SegmentedSelector::segmentButton(int index) const
{
    return qobject_cast<QToolButton *>(m_group->button(index));
}
