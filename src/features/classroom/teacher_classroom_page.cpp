/*
 * Fills the page with a ClassroomConnectView and gives it a factory that makes the teacher's
 * lesson view. Both getters ask the connect view each time, so the page has no pointer of its own
 * to keep up to date.
 */
#include "features/classroom/teacher_classroom_page.h"

#include "features/classroom/classroom_connect_view.h"
#include "features/classroom/teacher_lesson_view.h"

#include <QVBoxLayout>

TeacherClassroomPage::TeacherClassroomPage(const ClassroomRouteArgs &routeArgs, Navigator &navigator,
                                           ClassroomPageSettings settings, QWidget *parent)
    : QWidget(parent)
{
    m_connect = new ClassroomConnectView(
        routeArgs, std::move(settings), QStringLiteral("教师课堂"), navigator,
        [&navigator](ClassroomSessionController &controller, const ClassroomPageSettings &lessonSettings) {
            // Called after the constructor has returned, with the navigator held by reference, so
            // the navigator must outlive the page.
            return new TeacherLessonView(controller, navigator, lessonSettings);
        },
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_connect);
}

ClassroomSessionController *TeacherClassroomPage::controller() const
{
    return m_connect->controller();
}

TeacherLessonView *TeacherClassroomPage::lessonView() const
{
    return qobject_cast<TeacherLessonView *>(m_connect->liveView());
}
