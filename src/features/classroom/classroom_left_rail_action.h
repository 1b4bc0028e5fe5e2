#pragma once

#include "ui/tap_frame.h"

#include <QString>

#include <functional>

class QGraphicsDropShadowEffect;
class QLabel;

// One entry of the classroom's left action rail.
struct ClassroomLeftRailAction
{
    QString label;
    // A Material icon name ("library_books").
    QString iconName;
    std::function<void()> onTap;
    // Shown highlighted (the panel it opens is open).
    bool selected = false;
};

// The rail's button for one action: a rounded card, at least 88 × 48, with the
// icon before the label. Selected, it is raised and drawn in the primary
// colours. A click, Enter, Return or Space runs the action's onTap.
class LeftRailActionButton : public TapFrame
{
    Q_OBJECT

public:
    explicit LeftRailActionButton(const ClassroomLeftRailAction &action, QWidget *parent = nullptr);

    // Shows another action in place, keeping the keyboard focus.
    void setAction(const ClassroomLeftRailAction &action);
    QString label() const;
    bool isSelected() const { return m_action.selected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClassroomLeftRailAction m_action;
    QLabel *m_icon;
    QLabel *m_label;
    QGraphicsDropShadowEffect *m_shadow;
};
