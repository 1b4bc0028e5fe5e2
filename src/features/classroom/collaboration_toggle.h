#pragma once

#include "ui/pill.h"

#include <functional>

class QLabel;
class ToggleSwitch;

// The teacher's switch for letting students write on the shared board: a pen
// icon, the caption "学生书写" and a switch showing value. Using the switch calls
// onChanged with the new value; the shown value changes only by setValue.
class CollaborationToggle : public Pill
{
    Q_OBJECT

public:
    CollaborationToggle(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    void setValue(bool value);
    bool value() const;
    ToggleSwitch *toggleSwitch() const { return m_switch; }

private:
    QLabel *m_icon;
    QLabel *m_caption;
    ToggleSwitch *m_switch;
};
