#pragma once

#include "features/questions/member_selection.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/await_task.h"
#include "support/test_theme.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

// A real sorvaly-server at one protocol level, a room with its teacher and
// one student connected, and a window with a page for the teacher's widgets,
// with the member list's selection the teacher's lesson view would keep.
class TeacherRoom
{
public:
    static constexpr int wait = 10000;

    explicit TeacherRoom(int protocolVersion)
        : m_rig(ClassroomRig::level(protocolVersion))
        , m_page(new QWidget(&m_window))
    {
        m_window.resize(800, 600);
        m_page->resize(m_window.size());
    }

    // Starts the server, connects both members and waits until the teacher
    // knows the student; shows the window.
    [[nodiscard]] bool open()
    {
        if (!m_rig.start())
            return false;
        m_pair = m_rig.openTeacherAndStudent();
        m_window.show();
        return QTest::qWaitFor([this] { return teacher().members().studentMembers().size() == 1; }, wait);
    }

    ClassroomRig &rig() { return m_rig; }
    ClassroomSessionController &teacher() { return *m_pair->teacher; }
    ClassroomSessionController &student() { return *m_pair->student; }
    // Disposes of the teacher's controller, as when the classroom page closes.
    void closeTeacher() { m_pair->teacher.reset(); }
    const ClassroomRouteArgs &teacherArgs() const { return m_pair->teacherArgs; }
    QString studentId() const { return m_pair->studentArgs.clientId(); }
    QWidget &window() { return m_window; }
    MemberSelection &selection() { return m_selection; }
    QWidget *page() const { return m_page; }

    // Connects one more student and waits until the teacher knows it; its
    // id, or none when the teacher never learns of it.
    [[nodiscard]] QString addStudent()
    {
        const ClassroomRouteArgs args = m_rig.joinStudent(teacherArgs());
        m_extraStudents.push_back(m_rig.open(args));
        return QTest::qWaitFor([&] { return knows(args.clientId()); }, wait) ? args.clientId() : QString();
    }

    bool knows(const QString &studentId)
    {
        for (const RoomMemberInfo &member : teacher().members().studentMembers()) {
            if (member.clientId == studentId)
                return true;
        }
        return false;
    }

    void rename(const QString &clientId, const QString &name)
    {
        awaitTask(teacher().members().updateMemberNickname(name, clientId));
    }

    // The id of a question of the built-in bank with this type, empty when none.
    QString itemOfType(const QString &type) { return m_rig.questionOfType(type); }

private:
    ClassroomRig m_rig;
    std::optional<ConnectedPair> m_pair;
    std::vector<std::unique_ptr<ClassroomSessionController>> m_extraStudents;
    MemberSelection m_selection;
    QWidget m_window;
    QWidget *m_page;
};
