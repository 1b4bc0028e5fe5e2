/*
 * Ties the slider and buttons to a drawing controller and, for rotation, to a separate view
 * transform. Clicks go straight to those objects, and the controller's signals come back through
 * refresh(), which sets the widgets from its state. Either object may be null, and the controller
 * may be destroyed before the bar; its controls are then disabled.
 */
#include "board_view/drawing_action_bar.h"

#include "board_view/bar_button.h"
#include "canvas/drawing_controller.h"
#include "canvas/view_transform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <cmath>

DrawingActionBar::DrawingActionBar(DrawingController *controller, ViewTransform *viewTransform, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_widthSlider(new QSlider(Qt::Horizontal, this))
    , m_widthValue(new QLabel(this))
    , m_undo(createBarButton(QStringLiteral("undo"), QStringLiteral("撤销"), this))
    , m_redo(createBarButton(QStringLiteral("redo"), QStringLiteral("重做"), this))
    , m_rotate(createBarButton(QStringLiteral("rotate_right"), QStringLiteral("旋转 90°"), this))
    , m_clear(createBarButton(QStringLiteral("delete_outline"), QStringLiteral("清空"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *widthLabel = new QLabel(QStringLiteral("粗细"), this);
    // The range is set before valueChanged is connected, so moving the slider to its minimum here
    // does not alter the controller's width.
    m_widthSlider->setRange(int(kMinStrokeWidth), int(kMaxStrokeWidth));
    m_widthSlider->setToolTip(QStringLiteral("笔画粗细"));
    m_widthSlider->setMinimumWidth(80);
    // Room for two digits is kept from the start, so the slider does not change length between 9
    // and 10.
    m_widthValue->setMinimumWidth(m_widthValue->fontMetrics().horizontalAdvance(QStringLiteral("50")));
    m_widthValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(widthLabel);
    layout->addWidget(m_widthSlider, 1);
    layout->addWidget(m_widthValue);
    layout->addSpacing(8);
    for (QToolButton *button : {m_undo, m_redo, m_rotate, m_clear})
        layout->addWidget(button);

    if (m_controller) {
        connect(m_widthSlider, &QSlider::valueChanged, m_controller,
                [this](int value) { m_controller->setStrokeWidth(float(value)); });
        connect(m_undo, &QToolButton::clicked, m_controller, &DrawingController::undo);
        connect(m_redo, &QToolButton::clicked, m_controller, &DrawingController::redo);
        connect(m_clear, &QToolButton::clicked, m_controller, &DrawingController::clear);
        connect(m_controller, &DrawingController::changed, this, &DrawingActionBar::refresh);
        connect(m_controller, &DrawingController::configChanged, this, &DrawingActionBar::refresh);
        // Qt clears QPointers before it emits destroyed, so refresh() already sees a null
        // controller here.
        connect(m_controller, &QObject::destroyed, this, &DrawingActionBar::refresh);
    }
    // Rotation does not depend on the controller, and refresh() leaves this button alone.
    if (viewTransform)
        connect(m_rotate, &QToolButton::clicked, viewTransform, &ViewTransform::rotateQuarterTurn);
    else
        m_rotate->setEnabled(false);
    // No signal has come yet, so the first state is read by hand.
    refresh();
}

void DrawingActionBar::refresh()
{
    const bool bound = !m_controller.isNull();
    m_widthSlider->setEnabled(bound);
    // The null test comes first in each condition and keeps the controller from being called once
    // it is gone.
    m_undo->setEnabled(bound && m_controller->canUndo());
    m_redo->setEnabled(bound && m_controller->canRedo());
    m_clear->setEnabled(bound && m_controller->historyLength() > 0);
    if (!bound)
        return;
    const int width = int(std::lround(m_controller->config().paint.strokeWidth));
    if (m_widthSlider->value() != width) {
        // Blocked because the slider holds whole numbers: a width of 3.4 shows as 3, and without
        // the blocker that 3 would be sent back and replace the 3.4.
        const QSignalBlocker blocker(m_widthSlider);
        m_widthSlider->setValue(width);
    }
    m_widthValue->setText(QString::number(width));
}
