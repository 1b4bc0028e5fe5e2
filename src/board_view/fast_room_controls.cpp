/*
 * Implements four small panels that float over a room's board: paging, undo and redo, zoom, and a
 * button to follow the presenter. They share one pattern: the constructor builds the buttons,
 * connects clicks straight to the controller, its camera or its follow object, and connects their
 * change signals to refresh(). No panel keeps a copy of the room's state; refresh() reads it
 * afresh each time, so a click shows its effect only once the matching signal arrives.
 */
#include "board_view/fast_room_controls.h"

#include "board_view/bar_button.h"
#include "fastboard/fast_room_controller.h"
#include "ui/labels.h"
#include "wire/records/board_limits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace {

// A rounded light panel laying out its children in a row.
QHBoxLayout *makePanel(QFrame *panel)
{
    // The style rule selects by this name. QLabel is itself a QFrame, so a rule for plain QFrame
    // would also draw the border around the page label.
    panel->setObjectName(QStringLiteral("fastRoomControl"));
    panel->setStyleSheet(QStringLiteral("QFrame#fastRoomControl { background: rgba(255, 255, 255, 235);"
                                        " border: 1px solid #DADCE0; border-radius: 8px; }"));
    // A fixed policy keeps a surrounding layout from stretching the panel beyond its size hint.
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    return row;
}

// Page changes and history both need the write right and no operation lock.
bool mayOperate(const FastRoomController &controller)
{
    return controller.isWritable() && !controller.operationsLocked();
}

} // namespace

FastPageIndicator::FastPageIndicator(FastRoomController &controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    QHBoxLayout *row = makePanel(this);
    m_add = createBarButton(QStringLiteral("note_add"), QStringLiteral("添加页面"), this);
    m_previous = createBarButton(QStringLiteral("chevron_left"), QStringLiteral("上一页"), this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    // A minimum width keeps the buttons from shifting as short page counts change.
    m_label->setMinimumWidth(48);
    m_next = createBarButton(QStringLiteral("chevron_right"), QStringLiteral("下一页"), this);
    row->addWidget(m_add);
    row->addWidget(m_previous);
    row->addWidget(m_label);
    row->addWidget(m_next);

    connect(m_add, &QToolButton::clicked, &m_controller, &FastRoomController::addPage);
    connect(m_previous, &QToolButton::clicked, &m_controller, &FastRoomController::previousPage);
    connect(m_next, &QToolButton::clicked, &m_controller, &FastRoomController::nextPage);
    connect(&m_controller, &FastRoomController::pagesChanged, this, &FastPageIndicator::refresh);
    // Write permission enters mayOperate(), so a change of it has to re-evaluate the buttons even
    // if no page changed.
    connect(&m_controller, &FastRoomController::writableChanged, this, &FastPageIndicator::refresh);
    // A change of the operation lock comes with historyChanged.
    connect(&m_controller, &FastRoomController::historyChanged, this, &FastPageIndicator::refresh);
    // The signals report later changes only; this call sets the state the room already has.
    refresh();
}

void FastPageIndicator::refresh()
{
    const int page = m_controller.pageIndex();
    const int pages = m_controller.pageCount();
    // The index counts from 0 and the label from 1: index 0 of 3 pages shows "1 / 3".
    m_label->setText(QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
    const bool may = mayOperate(m_controller);
    m_add->setEnabled(may && pages < board_limits::kMaxPages);
    m_previous->setEnabled(may && page > 0);
    // On the last page, index 2 of 3, the test 2 + 1 < 3 fails and the button is disabled. With no
    // pages at all it fails too.
    m_next->setEnabled(may && page + 1 < pages);
}

FastUndoRedoView::FastUndoRedoView(FastRoomController &controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    QHBoxLayout *row = makePanel(this);
    m_undo = createBarButton(QStringLiteral("undo"), QStringLiteral("撤销"), this);
    m_redo = createBarButton(QStringLiteral("redo"), QStringLiteral("重做"), this);
    row->addWidget(m_undo);
    row->addWidget(m_redo);

    connect(m_undo, &QToolButton::clicked, &m_controller, &FastRoomController::undo);
    connect(m_redo, &QToolButton::clicked, &m_controller, &FastRoomController::redo);
    connect(&m_controller, &FastRoomController::historyChanged, this, &FastUndoRedoView::refresh);
    refresh();
}

// The whole decision is left to canUndo() and canRedo(), so historyChanged is the one signal this
// panel needs.
void FastUndoRedoView::refresh()
{
    m_undo->setEnabled(m_controller.canUndo());
    m_redo->setEnabled(m_controller.canRedo());
}

FastZoomView::FastZoomView(FastRoomController &controller, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
{
    QHBoxLayout *row = makePanel(this);
    m_zoomOut = createBarButton(QStringLiteral("zoom_out"), QStringLiteral("缩小"), this);
    m_percent = new QToolButton(this);
    m_percent->setAutoRaise(true);
    m_percent->setCursor(Qt::PointingHandCursor);
    m_percent->setToolTip(QStringLiteral("恢复到 100%"));
    // Named for what it does, like the icon buttons beside it; the scale it shows is its description.
    m_percent->setAccessibleName(m_percent->toolTip());
    // Wide enough that the buttons beside it stay put while the number of digits changes.
    m_percent->setMinimumWidth(56);
    m_zoomIn = createBarButton(QStringLiteral("zoom_in"), QStringLiteral("放大"), this);
    m_fit = createBarButton(QStringLiteral("fit_screen"), QStringLiteral("适应内容"), this);
    row->addWidget(m_zoomOut);
    row->addWidget(m_percent);
    row->addWidget(m_zoomIn);
    row->addWidget(m_fit);

    FastRoomCamera &camera = m_controller.camera();
    connect(m_zoomOut, &QToolButton::clicked, &camera, &FastRoomCamera::zoomOut);
    connect(m_percent, &QToolButton::clicked, &camera, &FastRoomCamera::resetView);
    connect(m_zoomIn, &QToolButton::clicked, &camera, &FastRoomCamera::zoomIn);
    // Fitting goes to the controller, whereas the other three buttons act on the camera directly.
    connect(m_fit, &QToolButton::clicked, &m_controller, &FastRoomController::fitContent);
    connect(&camera, &FastRoomCamera::changed, this, &FastZoomView::refresh);
    refresh();
}

void FastZoomView::refresh()
{
    const double scale = m_controller.camera().scale();
    // Rounded to the nearest whole percent for display only: a scale of 0.333 shows "33%", while
    // the comparisons below use the exact value.
    const QString percent = QStringLiteral("%1%").arg(std::lround(scale * 100));
    m_percent->setText(percent);
    m_percent->setAccessibleDescription(QStringLiteral("当前缩放 %1").arg(percent));
    // A fitted view may lie below the minimum scale. Zooming out is then disabled as well, and
    // zooming in stays available to get back into range.
    m_zoomOut->setEnabled(scale > FastRoomCamera::kMinScale);
    m_zoomIn->setEnabled(scale < FastRoomCamera::kMaxScale);
}

// The label is passed twice, as the button's name and as its visible text, so setLabel() has to
// renew both.
FastFollowButton::FastFollowButton(FastRoomController &controller, const QString &label, QWidget *parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_button(createBarButton(QStringLiteral("my_location"), label, this, label))
{
    makePanel(this)->addWidget(m_button);
    FastRoomFollow &follow = m_controller.follow();
    connect(m_button, &QToolButton::clicked, &follow, &FastRoomFollow::follow);
    connect(&follow, &FastRoomFollow::followingChanged, this, &FastFollowButton::refresh);
    refresh();
}

void FastFollowButton::setLabel(const QString &label)
{
    m_button->setText(label);
    nameIconControl(m_button, label);
    // The new text changes the size hint. The panel may stand outside a layout, so it resizes
    // itself.
    adjustSize();
}

void FastFollowButton::refresh()
{
    const FastRoomFollow &follow = m_controller.follow();
    // The presenter has nobody to follow and a follower needs no button, so either condition hides
    // the panel.
    setVisible(!follow.isPresenter() && !follow.isFollowing());
}
