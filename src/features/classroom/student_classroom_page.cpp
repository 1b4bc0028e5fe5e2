/*
 * Fills the page with a ClassroomConnectView and gives it a factory that makes the student's
 * lesson view. The page keeps no state of its own: controller() and lessonView() ask the connect
 * view each time, and the question before leaving depends on the lesson view being there.
 */
#include "features/classroom/student_classroom_page.h"

#include "features/classroom/classroom_connect_view.h"
#include "features/classroom/student_lesson_view.h"
#include "ui/message_dialog.h"

#include <QVBoxLayout>

StudentClassroomPage::StudentClassroomPage(const ClassroomRouteArgs &routeArgs, Navigator &navigator,
                                           ClassroomPageSettings settings, QWidget *parent)
    : QWidget(parent)
{
    m_connect = new ClassroomConnectView(
        routeArgs, std::move(settings), QStringLiteral("学生课堂"), navigator,
        [&navigator](ClassroomSessionController &controller, const ClassroomPageSettings &lessonSettings) {
            // The factory runs after this constructor and holds the navigator by reference, so the
            // navigator must outlive the page.
            return new StudentLessonView(controller, navigator, lessonSettings);
        },
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_connect);
}

ClassroomSessionController *StudentClassroomPage::controller() const
{
    return m_connect->controller();
}

StudentLessonView *StudentClassroomPage::lessonView() const
{
    // The cast gives null for a missing live view as well as for one of another class.
    return qobject_cast<StudentLessonView *>(m_connect->liveView());
}

bool StudentClassroomPage::asksBeforeLeaving() const
{
    return lessonView() != nullptr;
}

QCoro::Task<bool> StudentClassroomPage::confirmLeave()
{
    co_return co_await showConfirmDialog(this, QStringLiteral("离开课堂"), QStringLiteral("确定离开当前课堂吗？"),
                                         QStringLiteral("取消"), QStringLiteral("离开"));
}
