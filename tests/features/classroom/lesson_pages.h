#pragma once

#include "features/classroom/classroom_page_settings.h"
#include "features/classroom/student_classroom_page.h"
#include "features/classroom/student_lesson_view.h"
#include "features/classroom/teacher_classroom_page.h"
#include "features/classroom/teacher_lesson_view.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/recording_navigator.h"
#include "support/test_theme.h"
#include "support/widget_lookup.h"
#include "ui/message_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

// A real sorvaly-server at one protocol level with a room, and classroom
// pages for its teacher and students, each page a window of its own.
class LessonPages
{
public:
    static constexpr int wait = 15000;

    explicit LessonPages(int protocolVersion, const QString &provider = QStringLiteral("none"))
        : m_rig(ClassroomRig::level(protocolVersion, provider))
    {
    }

    [[nodiscard]] bool start()
    {
        if (!m_rig.start())
            return false;
        m_teacherArgs = m_rig.createRoom();
        return true;
    }

    ClassroomRig &rig() { return m_rig; }
    const ClassroomRouteArgs &teacherArgs() const { return *m_teacherArgs; }

    ClassroomPageSettings settings()
    {
        ClassroomPageSettings settings;
        settings.apiClientFactory = m_rig.apiClientFactory();
        settings.timing = ClassroomRig::fastTiming();
        settings.board.origin = m_rig.server().origin();
        return settings;
    }

    // The id of a question of the built-in bank, empty when there is none.
    QString anyQuestionId() { return m_rig.questionOfType(QStringLiteral("single_choice")); }

    // The teacher's page, shown; its lesson view once the room is entered, or null.
    TeacherLessonView *openTeacher(QSize size = {1000, 700})
    {
        teacherPage = std::make_unique<TeacherClassroomPage>(*m_teacherArgs, teacherNavigator, settings());
        teacherPage->resize(size);
        teacherPage->show();
        (void)QTest::qWaitFor([this] { return teacherPage->lessonView() != nullptr; }, wait);
        return teacherPage->lessonView();
    }

    // A new student's page, shown; its lesson view once the room is entered,
    // or null when entering failed.
    StudentLessonView *openStudent(QSize size = {1000, 700})
    {
        auto &student = students.emplace_back(std::make_unique<Student>());
        student->args = m_rig.joinStudent(*m_teacherArgs);
        student->page = std::make_unique<StudentClassroomPage>(*student->args, student->navigator, settings());
        student->page->resize(size);
        student->page->show();
        StudentClassroomPage *page = student->page.get();
        // Until the room is entered or the failure leads home.
        (void)QTest::qWaitFor(
            [page] { return page->lessonView() != nullptr || buttonWithText(page, QStringLiteral("返回首页")); }, wait);
        return page->lessonView();
    }

    struct Student
    {
        std::optional<ClassroomRouteArgs> args;
        RecordingNavigator navigator;
        std::unique_ptr<StudentClassroomPage> page;
    };

    RecordingNavigator teacherNavigator;
    std::unique_ptr<TeacherClassroomPage> teacherPage;
    std::vector<std::unique_ptr<Student>> students;

private:
    ClassroomRig m_rig;
    std::optional<ClassroomRouteArgs> m_teacherArgs;
};

// The message dialogs open over a page (inside its window), newest last.
inline QList<MessageDialog *> openDialogs(const QWidget *page)
{
    return visibleChildren<MessageDialog>(page->window());
}
