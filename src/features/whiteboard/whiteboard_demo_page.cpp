/*
 * Runs a local whiteboard page whose board is built around one session at a time. The role
 * selector drives it: a changed role goes through switchRole, which makes a new session and then a
 * new board from it. The canvas and the bars below it are given the same controller, so tools act
 * on what the canvas shows. Whether drawing is allowed is read from the session, not from the
 * role. The top bar and role row are built once and stay across role changes.
 */
#include "features/whiteboard/whiteboard_demo_page.h"

#include "board_view/drawing_action_bar.h"
#include "board_view/drawing_canvas_view.h"
#include "board_view/drawing_tool_bar.h"
#include "session/whiteboard/whiteboard_session.h"
#include "ui/icons.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/pill.h"
#include "ui/segmented_selector.h"
#include "ui/theme.h"
#include "ui/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kBoardCornerRadius = 12;
constexpr int kBadgeInset = 12;

// Segment 0 is the teacher and every other index the student. This and segmentOf must match the
// order of the entries given to the selector in the constructor.
WhiteboardRole roleAt(int segment)
{
    return segment == 0 ? WhiteboardRole::teacher : WhiteboardRole::student;
}

int segmentOf(WhiteboardRole role)
{
    return role == WhiteboardRole::teacher ? 0 : 1;
}

// The role row: "角色", the teacher/student selector and the sync hint at the end.
QWidget *createRoleRow(SegmentedSelector *selector, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(QStringLiteral("角色"), row));
    // The selector was created as a child of the page; adding it here moves it into the row.
    layout->addWidget(selector);
    layout->addStretch(1);

    const QColor hintColor = row->palette().color(QPalette::PlaceholderText);
    layout->addWidget(iconLabel(QStringLiteral("sync"), hintColor, 18, row));
    QLabel *hint = plainLabel(QStringLiteral("本地模拟同步"), row);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(hintColor.name()));
    layout->addWidget(hint);
    return row;
}

// "只读" in white on a dark translucent pill.
QWidget *createReadOnlyBadge(QWidget *parent)
{
    auto *badge = new Pill(QColor(0, 0, 0, 160), 12, parent);
    badge->setObjectName(QStringLiteral("readOnlyBadge"));
    badge->row()->setContentsMargins(10, 4, 10, 4);
    QLabel *text = plainLabel(QStringLiteral("只读"), badge);
    text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    badge->row()->addWidget(text);
    // The badge is placed by move() and not by a layout, so it has to take its size from its
    // contents itself.
    badge->adjustSize();
    // Lets mouse input over the badge reach the canvas beneath it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

} // namespace

WhiteboardDemoPage::WhiteboardDemoPage(Navigator &navigator, QWidget *parent)
    : QWidget(parent)
    , m_roleSelector(new SegmentedSelector(
          {{QStringLiteral("教师"), QStringLiteral("school")}, {QStringLiteral("学生"), QStringLiteral("person")}},
          this))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *topBar = new TopBar(QStringLiteral("Sorvaly · 白板 Demo"), this);
    // The navigator is captured by reference and must outlive this page.
    connect(topBar->addBackButton(), &QToolButton::clicked, this, [&navigator] { navigator.pop(); });
    auto *resetView = new QToolButton(topBar);
    resetView->setObjectName(QStringLiteral("resetViewButton"));
    resetView->setIcon(materialIcon(QStringLiteral("center_focus_strong"), palette().color(QPalette::WindowText)));
    resetView->setIconSize(QSize(24, 24));
    nameIconControl(resetView, QStringLiteral("重置视图"));
    resetView->setAutoRaise(true);
    // Looks up m_session at the time of the click, so the button keeps working after a role change
    // has replaced the session.
    connect(resetView, &QToolButton::clicked, this, [this] {
        if (m_session)
            m_session->resetView();
    });
    topBar->addTrailingWidget(resetView);
    m_layout->addWidget(topBar);

    // Set before the signal is connected, so this first selection can't call switchRole while
    // there is no session yet.
    m_roleSelector->setSelectedIndex(segmentOf(m_role));
    connect(m_roleSelector, &SegmentedSelector::selectionChanged, this,
            [this](int index) { switchRole(roleAt(index)); });
    m_layout->addWidget(createRoleRow(m_roleSelector, this));

    // The session comes first because the board's widgets are built from its controller, view
    // transform and read-only state.
    createSession();
    rebuildBoard();
}

// The board is deleted by hand because the order would otherwise be reversed: members are
// destroyed before the QWidget base deletes its children, so m_session would go while the views
// still used it.
WhiteboardDemoPage::~WhiteboardDemoPage()
{
    // The views go first, then the session they show.
    delete m_board;
    if (m_session)
        m_session->dispose();
}

void WhiteboardDemoPage::createSession()
{
    if (m_session)
        m_session->dispose();
    // Destroys the old session before the new one is constructed, so the two never exist together.
    // Assigning directly would construct the new one first.
    m_session.reset();
    m_session = std::make_unique<WhiteboardSession>(m_role);
}

void WhiteboardDemoPage::switchRole(WhiteboardRole role)
{
    // Choosing the current role again keeps the session and its drawing. The test also ends a
    // nested call, should setSelectedIndex below emit selectionChanged, since m_role already holds
    // the new value by then.
    if (role == m_role)
        return;
    m_role = role;
    m_roleSelector->setSelectedIndex(segmentOf(role));
    createSession();
    rebuildBoard();
}

void WhiteboardDemoPage::rebuildBoard()
{
    // Does nothing on the first call, when m_board is null. Later it deletes the card, canvas and
    // bars together, and Qt takes the widget out of m_layout, so the new board lands in the same
    // place under the role row.
    delete m_board;
    m_board = new QWidget(this);
    auto *layout = new QVBoxLayout(m_board);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(createBoardCard(m_board), 1);
    layout->addWidget(createBelowBoard(m_board));
    m_layout->addWidget(m_board, 1);
}

QWidget *WhiteboardDemoPage::createBoardCard(QWidget *parent)
{
    const AppTheme theme = createAppTheme();
    QColor outline = theme.colors.outlineVariant;
    outline.setAlphaF(float(theme.cardBorderOpacity));

    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("whiteboardBoardCard"));
    // The id selector keeps the border and background off the card's children. HexArgb is needed
    // to carry the outline's opacity, which the plain colour name drops.
    card->setStyleSheet(QStringLiteral("#whiteboardBoardCard { background: white; border: 1px solid %1;"
                                       " border-radius: %2px; }")
                            .arg(outline.name(QColor::HexArgb))
                            .arg(kBoardCornerRadius));
    // With the margin of 4 set below and a radius of 12, the canvas corner lies 8 px across and 8
    // px down from the arc's centre, about 11.3 px away and so within the outer curve.
    auto *layout = new QVBoxLayout(card);
    // Inset by the corner radius's curve so the canvas stays inside the rounded border.
    layout->setContentsMargins(4, 4, 4, 4);

    const bool readOnly = m_session->readOnly();
    m_canvasView = new DrawingCanvasView(m_session->controller(), m_session->viewTransform(), card);
    m_canvasView->setInteractive(!readOnly);
    layout->addWidget(m_canvasView);
    // A child of the canvas outside any layout, so it floats over the drawing, 12 px in from the
    // top left corner.
    if (readOnly)
        createReadOnlyBadge(m_canvasView)->move(kBadgeInset, kBadgeInset);
    return card;
}

QWidget *WhiteboardDemoPage::createBelowBoard(QWidget *parent)
{
    // A read-only session gets an explanation and no bars, so the page offers no drawing controls
    // for it.
    if (m_session->readOnly()) {
        QLabel *hint = plainLabel(QStringLiteral("学生端只读：切换为「教师」绘制，再切回「学生」查看同步效果。"),
                                  parent);
        hint->setObjectName(QStringLiteral("readOnlyHint"));
        hint->setWordWrap(true);
        return hint;
    }
    auto *bars = new QWidget(parent);
    auto *layout = new QVBoxLayout(bars);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Takes the view transform as well as the controller, the same pair the canvas was given; the
    // tool bar needs only the controller.
    layout->addWidget(new DrawingActionBar(m_session->controller(), m_session->viewTransform(), bars));
    layout->addWidget(new DrawingToolBar(m_session->controller(), bars));
    return bars;
}
