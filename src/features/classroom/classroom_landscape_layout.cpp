#include "features/classroom/classroom_landscape_layout.h"

#include "ui/classroom_tokens.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kRailPadding = 8;
constexpr int kRailSpacing = 8;

// The left rail: one button per action in list order, from the top.
class LeftActionRail : public QWidget
{
public:
    explicit LeftActionRail(QWidget *parent)
        : QWidget(parent)
        , m_column(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("leftActionRail"));
        m_column->setContentsMargins(kRailPadding, kRailPadding, kRailPadding, kRailPadding);
        m_column->setSpacing(kRailSpacing);
        m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }

    void setActions(const QList<ClassroomLeftRailAction> &actions)
    {
        while (m_buttons.size() > actions.size())
            delete m_buttons.takeLast();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (i < m_buttons.size()) {
                m_buttons[i]->setAction(actions[i]);
            } else {
                m_buttons.append(new LeftRailActionButton(actions[i], this));
                m_column->addWidget(m_buttons.last());
            }
        }
    }

    const QList<LeftRailActionButton *> &buttons() const { return m_buttons; }

private:
    QVBoxLayout *m_column;
    QList<LeftRailActionButton *> m_buttons;
};

// Holds the side panel behind a 1-pixel divider on its left.
class SideSlotContent : public QWidget
{
public:
    explicit SideSlotContent(QWidget *parent)
        : QWidget(parent)
        , m_row(new QHBoxLayout(this))
    {
        m_row->setContentsMargins(1, 0, 0, 0);
    }

    void setPanel(QWidget *panel)
    {
        if (panel)
            m_row->addWidget(panel);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 1, height()), createAppTheme().colors.outlineVariant);
    }

private:
    QHBoxLayout *m_row;
};

} // namespace

// The row under the banner area: rail, board and side slot, placed by hand so
// that the slot's width can follow its animation while the board takes the rest.
class ClassroomLandscapeLayout::Row : public QWidget
{
public:
    Row(QWidget *board, QWidget *parent)
        : QWidget(parent)
        , m_rail(new LeftActionRail(this))
        , m_board(board)
        , m_slot(new QWidget(this))
        , m_slotContent(new SideSlotContent(m_slot))
    {
        board->setParent(this);
        m_slot->setObjectName(QStringLiteral("sideSlot"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    LeftActionRail *rail() const { return m_rail; }
    QWidget *slot() const { return m_slot; }
    SideSlotContent *slotContent() const { return m_slotContent; }

    void setWide(bool wide)
    {
        m_wide = wide;
        place();
    }

    // The fraction of its full width that the side slot takes, 0 to 1.
    void setSlotProgress(double progress)
    {
        m_slotProgress = progress;
        place();
    }

    void place()
    {
        const bool showRail = m_wide && !m_rail->buttons().isEmpty();
        const int slotWidth = m_wide ? int(std::lround(width() * sideSlotWidthFactor * m_slotProgress)) : 0;
        m_rail->setVisible(showRail);
        m_slot->setVisible(slotWidth > 0);

        int boardLeft = 0;
        if (showRail) {
            boardLeft = m_rail->sizeHint().width();
            m_rail->setGeometry(0, 0, boardLeft, height());
        }
        m_board->setGeometry(boardLeft, 0, qMax(0, width() - boardLeft - slotWidth), height());
        if (slotWidth > 0) {
            // The content keeps the slot's full width and stays at its right
            // edge; the slot shows as much of it as its width allows.
            const int fullWidth = int(std::lround(width() * sideSlotWidthFactor));
            m_slot->setGeometry(width() - slotWidth, 0, slotWidth, height());
            m_slotContent->setGeometry(slotWidth - fullWidth, 0, fullWidth, height());
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    // The board area in the classroom's own background.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), classroomTokens(this).classroomBackground());
    }

private:
    LeftActionRail *m_rail;
    QWidget *m_board;
    QWidget *m_slot;
    SideSlotContent *m_slotContent;
    bool m_wide = false;
    double m_slotProgress = 0;
};

ClassroomLandscapeLayout::ClassroomLandscapeLayout(QWidget *topBar, QWidget *banner, QWidget *board, QWidget *sidePanel,
                                                   QWidget *bottomPanel, bool sidePanelOpen,
                                                   const QList<ClassroomLeftRailAction> &railActions, QWidget *parent)
    : QWidget(parent)
    , m_topBar(topBar)
    , m_banner(banner)
    , m_board(board)
    , m_sidePanel(sidePanel)
    , m_bottomPanel(bottomPanel)
    , m_sidePanelOpen(sidePanelOpen)
    , m_row(new Row(board, this))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("classroomLandscapeLayout"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(topBar);
    m_column->addWidget(banner);
    m_column->addWidget(m_row, 1);
    m_column->addWidget(bottomPanel);
    m_row->slotContent()->setPanel(sidePanel);
    m_row->rail()->setActions(railActions);

    m_sideSlotProgress.setDuration(sideSlotAnimationMs);
    m_sideSlotProgress.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_sideSlotProgress, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_row->setSlotProgress(value.toDouble()); });
    connect(&m_sideSlotProgress, &QVariantAnimation::finished, this, [this] {
        if (!isSideSlotOpen() && m_leavingPanel)
            m_leavingPanel->deleteLater();
    });
    // The first state shows at once.
    m_sideSlotProgress.setStartValue(0.0);
    m_sideSlotProgress.setEndValue(isSideSlotOpen() ? 1.0 : 0.0);
    m_row->setSlotProgress(m_sideSlotProgress.endValue().toDouble());
    applyForm();
}

void ClassroomLandscapeLayout::setSidePanel(QWidget *sidePanel)
{
    if (sidePanel == m_sidePanel)
        return;
    QWidget *replaced = m_sidePanel;
    m_sidePanel = sidePanel;
    // Deleted later: the replaced panel may be the one whose button asked for this.
    if (m_leavingPanel)
        m_leavingPanel->deleteLater();
    if (replaced) {
        if (!sidePanel && !m_row->slot()->isHidden())
            m_leavingPanel = replaced;
        else
            replaced->deleteLater();
    }
    m_row->slotContent()->setPanel(sidePanel);
    updateSideSlot();
}

void ClassroomLandscapeLayout::setSidePanelOpen(bool open)
{
    m_sidePanelOpen = open;
    updateSideSlot();
}

void ClassroomLandscapeLayout::setRailActions(const QList<ClassroomLeftRailAction> &railActions)
{
    m_row->rail()->setActions(railActions);
    m_row->place();
    updateSideSlot();
}

QWidget *ClassroomLandscapeLayout::rail() const
{
    return m_row->rail();
}

QList<LeftRailActionButton *> ClassroomLandscapeLayout::railButtons() const
{
    return m_row->rail()->buttons();
}

QWidget *ClassroomLandscapeLayout::sideSlot() const
{
    return m_row->slot();
}

bool ClassroomLandscapeLayout::isSideSlotOpen() const
{
    return m_sidePanel && (m_sidePanelOpen || m_row->rail()->buttons().isEmpty());
}

void ClassroomLandscapeLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if ((width() >= wideMinimumWidth) != m_wide)
        applyForm();
}

// Switches between the wide and the narrow form for the current width, and
// lays the column out again at once, so no frame shows the old form at the new
// width.
void ClassroomLandscapeLayout::applyForm()
{
    m_wide = width() >= wideMinimumWidth;
    m_bottomPanel->setVisible(!m_wide);
    m_row->setWide(m_wide);
    m_column->activate();
}

// Starts the slot's move towards open or closed when that has changed.
void ClassroomLandscapeLayout::updateSideSlot()
{
    const double target = isSideSlotOpen() ? 1.0 : 0.0;
    if (m_sideSlotProgress.endValue().toDouble() == target)
        return;
    const double current = m_sideSlotProgress.state() == QAbstractAnimation::Running
        ? m_sideSlotProgress.currentValue().toDouble()
        : m_sideSlotProgress.endValue().toDouble();
    m_sideSlotProgress.stop();
    m_sideSlotProgress.setStartValue(current);
    m_sideSlotProgress.setEndValue(target);
    m_sideSlotProgress.start();
}
