#pragma once

#include <QCoro/QCoroTask>

// A page that asks before the user leaves it by a back navigation or by
// closing the window. The router and the window look for it on the shown page.
class LeaveGuard
{
public:
    // Whether leaving has to be confirmed right now.
    virtual bool asksBeforeLeaving() const = 0;
    // Asks the user; true when the user chose to leave.
    virtual QCoro::Task<bool> confirmLeave() = 0;

protected:
    ~LeaveGuard() = default;
};
