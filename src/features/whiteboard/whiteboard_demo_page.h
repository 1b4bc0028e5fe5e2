#pragma once

#include "wire/records/whiteboard_role.h"

#include <QWidget>

#include <memory>

class DrawingCanvasView;
class Navigator;
class QVBoxLayout;
class SegmentedSelector;
class WhiteboardSession;

// Shows whiteboard synchronisation without a server: one session at a time
// over the process-wide sync bus, as teacher (drawing) or student (read-only).
// Switching the role replaces the session by a new one for the other role,
// which starts from the bus's last event.
class WhiteboardDemoPage : public QWidget
{
    Q_OBJECT

public:
    explicit WhiteboardDemoPage(Navigator &navigator, QWidget *parent = nullptr);
    ~WhiteboardDemoPage() override;

    WhiteboardRole role() const { return m_role; }
    WhiteboardSession *session() const { return m_session.get(); }
    DrawingCanvasView *canvasView() const { return m_canvasView; }
    SegmentedSelector *roleSelector() const { return m_roleSelector; }

private:
    void createSession();
    void switchRole(WhiteboardRole role);
    // The board card and what lies below it, bound to the current session.
    void rebuildBoard();
    QWidget *createBoardCard(QWidget *parent);
    QWidget *createBelowBoard(QWidget *parent);

    WhiteboardRole m_role = WhiteboardRole::teacher;
    std::unique_ptr<WhiteboardSession> m_session;
    SegmentedSelector *m_roleSelector;
    QVBoxLayout *m_layout;
    QWidget *m_board = nullptr;
    DrawingCanvasView *m_canvasView = nullptr;
};
