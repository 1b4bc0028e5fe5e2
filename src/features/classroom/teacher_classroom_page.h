#pragma once

#include "features/classroom/classroom_page_settings.h"
#include "session/classroom/classroom_route_args.h"

#include <QWidget>

class ClassroomConnectView;
class ClassroomSessionController;
class Navigator;
class TeacherLessonView;

// The teacher's classroom ("/classroom/teacher/:roomId"): enters the room
// when first shown and then holds the lesson in a TeacherLessonView. Leaving
// the page disposes of the room's controller.
class TeacherClassroomPage : public QWidget
{
    Q_OBJECT

public:
    TeacherClassroomPage(const ClassroomRouteArgs &routeArgs, Navigator &navigator, ClassroomPageSettings settings = {},
                         QWidget *parent = nullptr);

    // Both null until the room has been entered.
    TeacherLessonView *lessonView() const;
    ClassroomSessionController *controller() const;

private:
    ClassroomConnectView *m_connect;
};
