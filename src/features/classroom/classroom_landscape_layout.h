#pragma once

#include "features/classroom/classroom_left_rail_action.h"

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

// The frame of the classroom pages. From 600 pixels of width on (wide form) a
// column of the top bar, the banner area and a row of: the left action rail
// (when there are actions), the board taking the free width and the side slot
// (35 % of the full width: a divider and the side panel) when a side panel is
// given and either open or without rail actions. Below 600 pixels (narrow
// form) the top bar, the banner area, the board and the bottom panel, one
// under the other, without rail or side panel.
//
// The form follows the width at once; the side slot's width moves over 220 ms
// only when it opens or closes, anchored at the right edge. The layout owns the
// views it is given.
class ClassroomLandscapeLayout : public QWidget
{
    Q_OBJECT

public:
    static constexpr int wideMinimumWidth = 600;
    static constexpr double sideSlotWidthFactor = 0.35;
    static constexpr int sideSlotAnimationMs = 220;

    // sidePanel may be null.
    ClassroomLandscapeLayout(QWidget *topBar, QWidget *banner, QWidget *board, QWidget *sidePanel, QWidget *bottomPanel,
                             bool sidePanelOpen, const QList<ClassroomLeftRailAction> &railActions,
                             QWidget *parent = nullptr);

    // Replaces the side panel (null: none). The one replaced is deleted; when
    // the slot closes because of it, only once the slot has closed.
    void setSidePanel(QWidget *sidePanel);
    void setSidePanelOpen(bool open);
    // Updates the rail in place, so a focused button keeps the focus.
    void setRailActions(const QList<ClassroomLeftRailAction> &railActions);

    bool isWide() const { return m_wide; }
    QWidget *topBar() const { return m_topBar; }
    QWidget *banner() const { return m_banner; }
    QWidget *board() const { return m_board; }
    QWidget *sidePanel() const { return m_sidePanel; }
    QWidget *bottomPanel() const { return m_bottomPanel; }
    // The rail, shown in the wide form when there are actions.
    QWidget *rail() const;
    QList<LeftRailActionButton *> railButtons() const;
    // The side slot's box, shown in the wide form while it has a width.
    QWidget *sideSlot() const;
    // Whether the side slot is open or opening (as opposed to closed or closing).
    bool isSideSlotOpen() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Row;

    void applyForm();
    void updateSideSlot();

    QWidget *m_topBar;
    QWidget *m_banner;
    QWidget *m_board;
    QPointer<QWidget> m_sidePanel;
    // The panel replaced while the slot still shows it as it closes.
    QPointer<QWidget> m_leavingPanel;
    QWidget *m_bottomPanel;
    bool m_sidePanelOpen;
    bool m_wide = false;
    Row *m_row;
    QVBoxLayout *m_column;
    QVariantAnimation m_sideSlotProgress;
};
