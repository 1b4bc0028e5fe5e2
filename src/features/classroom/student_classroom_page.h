#pragma once

#include "features/classroom/classroom_page_settings.h"
#include "session/classroom/classroom_route_args.h"
#include "ui/leave_guard.h"

#include <QWidget>

class ClassroomConnectView;
class ClassroomSessionController;
class Navigator;
class StudentLessonView;

// The student's classroom ("/classroom/student/:roomId"): enters the room
// when first shown and then holds the lesson in a StudentLessonView. Once in
// the room, leaving it by a back navigation or by closing the window asks
// first ("离开课堂"). Leaving sends nothing to the server; the room's
// connection closes as the page goes away.
class StudentClassroomPage : public QWidget, public LeaveGuard
{
    Q_OBJECT

public:
    StudentClassroomPage(const ClassroomRouteArgs &routeArgs, Navigator &navigator, ClassroomPageSettings settings = {},
                         QWidget *parent = nullptr);

    // Both null until the room has been entered.
    StudentLessonView *lessonView() const;
    ClassroomSessionController *controller() const;

    bool asksBeforeLeaving() const override;
    QCoro::Task<bool> confirmLeave() override;

private:
    ClassroomConnectView *m_connect;
};
