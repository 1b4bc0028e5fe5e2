/*
 * Builds a row of checkable buttons from a table and keeps it in step with the controller's tool.
 * A click sets the tool on the controller, and its configChanged signal leads back to refresh(),
 * which checks the matching button. The enum value of a tool serves as its button id in both
 * directions.
 */
#include "board_view/drawing_tool_bar.h"

#include "board_view/bar_button.h"
#include "canvas/drawing_controller.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

struct ToolEntry
{
    DrawingTool tool;
    const char *iconName;
    const char *text;
};

// In the order the bar shows them.
constexpr ToolEntry kTools[] = {
    {DrawingTool::pen, "edit", "钢笔"},
    {DrawingTool::brush, "brush", "毛笔"},
    {DrawingTool::rectangle, "crop_square", "矩形"},
    {DrawingTool::circle, "radio_button_unchecked", "圆形"},
    {DrawingTool::straightLine, "remove", "直线"},
    {DrawingTool::eraser, "auto_fix_normal", "橡皮"},
};

} // namespace

DrawingToolBar::DrawingToolBar(DrawingController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_group->setExclusive(true);
    for (const ToolEntry &entry : kTools) {
        const QString text = QString::fromUtf8(entry.text);
        QToolButton *button = createBarButton(QString::fromLatin1(entry.iconName), text, this, text);
        button->setCheckable(true);
        m_group->addButton(button, int(entry.tool));
        layout->addWidget(button);
    }
    layout->addStretch(1);

    if (m_controller) {
        // idClicked comes from user clicks, not from setChecked(), so refresh() cannot set the
        // tool again and start a loop.
        connect(m_group, &QButtonGroup::idClicked, m_controller,
                [this](int id) { m_controller->setTool(DrawingTool(id)); });
        connect(m_controller, &DrawingController::configChanged, this, &DrawingToolBar::refresh);
        connect(m_controller, &QObject::destroyed, this, &DrawingToolBar::refresh);
    }
    refresh();
}

// Gives null for a tool without a row in kTools. refresh() uses the result unchecked, so each tool
// the controller can hold needs a row there.
QToolButton *DrawingToolBar::toolButton(DrawingTool tool) const
{
    return static_cast<QToolButton *>(m_group->button(int(tool)));
}

void DrawingToolBar::refresh()
{
    // Once the controller is destroyed the whole bar is greyed out, and the last checked button
    // stays as it was.
    setEnabled(!m_controller.isNull());
    if (m_controller)
        toolButton(m_controller->config().tool)->setChecked(true);
}
