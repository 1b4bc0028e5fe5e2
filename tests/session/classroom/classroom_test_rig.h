#pragma once

#include "session/classroom/classroom_session_controller.h"
#include "support/test_server.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// A room with its teacher and one student, both connected.
struct ConnectedPair
{
    ClassroomRouteArgs teacherArgs;
    ClassroomRouteArgs studentArgs;
    std::unique_ptr<ClassroomSessionController> teacher;
    std::unique_ptr<ClassroomSessionController> student;
};

// A real sorvaly-server and the route arguments of a room's members, for
// tests of the classroom controller.
class ClassroomRig
{
public:
    explicit ClassroomRig(TestServer::Options options = {});

    // Starts the server; false (with its output printed) when it does not come up.
    [[nodiscard]] bool start();
    TestServer &server() { return m_server; }
    ApiClientFactory apiClientFactory() const;

    // Creates a room; the teacher gets a fresh client id.
    ClassroomRouteArgs createRoom();
    // Seats a student in the teacher's room.
    ClassroomRouteArgs joinStudent(const ClassroomRouteArgs &teacher);
    // The same member's arguments with the socket on another address.
    static ClassroomRouteArgs withWsUrl(const ClassroomRouteArgs &args, const QString &wsUrl);

    // The id of a question of the server's built-in bank with this type, empty when none.
    QString questionOfType(const QString &type);

    // A started controller; throws what create throws.
    std::unique_ptr<ClassroomSessionController> open(const ClassroomRouteArgs &args);
    ConnectedPair openTeacherAndStudent();

    // Reconnection after 50 ms steps and a 300 ms "restored" banner.
    static ClassroomSessionController::Timing fastTiming();
    // A server announcing this protocol level and whiteboard provider.
    static TestServer::Options level(int version, const QString &provider = QStringLiteral("none"));

private:
    QString wsUrl(const QString &path) const;

    TestServer m_server;
};

// The banner states a member's controller showed, each change once, from construction on.
class BannerLog
{
public:
    explicit BannerLog(const ClassroomSessionController &member)
    {
        QObject::connect(&member, &ClassroomSessionController::changed, &m_context, [this, &member] {
            if (m_states.isEmpty() || m_states.last() != member.bannerState())
                m_states.append(member.bannerState());
        });
    }
    const QList<ConnectionBannerState> &states() const { return m_states; }

private:
    QList<ConnectionBannerState> m_states;
    QObject m_context; // goes first, and the connection with it
};

// A client factory for a server that cannot be reached: health checks yield nothing.
ApiClientFactory unreachableApiClientFactory();
