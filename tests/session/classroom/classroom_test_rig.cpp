/*
 * Runs a real server for the classroom tests and turns its REST answers into route arguments and
 * controllers. start() has to succeed before the other members that use the server's address.
 * createRoom() gives the teacher's arguments, joinStudent() takes the room code from them, and
 * open() makes a controller from either.
 */
#include "classroom_test_rig.h"

#include "support/await_task.h"

#include <QTcpServer>
#include <QUuid>

ClassroomRig::ClassroomRig(TestServer::Options options)
    : m_server(std::move(options))
{
}

bool ClassroomRig::start()
{
    if (m_server.start())
        return true;
    qWarning("%s", m_server.output().constData());
    return false;
}

ApiClientFactory ClassroomRig::apiClientFactory() const
{
    // The address is captured by value, so the factory does not refer to the rig; each call makes
    // a new client.
    const QString baseUrl = m_server.apiBaseUrl();
    return [baseUrl] { return std::make_unique<ApiClient>(baseUrl); };
}

QString ClassroomRig::questionOfType(const QString &type)
{
    ApiClient api(m_server.apiBaseUrl());
    // One search per subject, and only the page it returns is looked through; the first item of
    // the wanted type wins.
    for (const char *subject : {"math", "physics", "chemistry", "biology", "chinese", "english"}) {
        const PaperItemsPage found = awaitTask(api.searchPaperItems(QString(), QString::fromLatin1(subject)));
        for (const PaperItemSummary &item : found.items) {
            if (item.type == type)
                return item.id;
        }
    }
    return QString();
}

ClassroomRouteArgs ClassroomRig::createRoom()
{
    ApiClient api(m_server.apiBaseUrl());
    const RoomCreated room = awaitTask(api.createRoom());
    return {room.roomId,
            room.code,
            wsUrl(room.wsUrl),
            WhiteboardRole::teacher,
            QUuid::createUuid().toString(QUuid::WithoutBraces),
            std::nullopt};
}

ClassroomRouteArgs ClassroomRig::joinStudent(const ClassroomRouteArgs &teacher)
{
    ApiClient api(m_server.apiBaseUrl());
    const JoinResult joined = awaitTask(api.joinRoom(teacher.roomCode()));
    return {joined.roomId,           joined.code,     wsUrl(joined.wsUrl),
            WhiteboardRole::student, joined.clientId, int(joined.memberCount)};
}

ClassroomRouteArgs ClassroomRig::withWsUrl(const ClassroomRouteArgs &args, const QString &wsUrl)
{
    return {args.roomId(), args.roomCode(), wsUrl, args.role(), args.clientId(), args.memberCount()};
}

std::unique_ptr<ClassroomSessionController> ClassroomRig::open(const ClassroomRouteArgs &args)
{
    return awaitTask(ClassroomSessionController::create(args, apiClientFactory(), fastTiming()));
}

ConnectedPair ClassroomRig::openTeacherAndStudent()
{
    const ClassroomRouteArgs teacherArgs = createRoom();
    auto teacher = open(teacherArgs);
    const ClassroomRouteArgs studentArgs = joinStudent(teacherArgs);
    // Braced initialisers are evaluated left to right, so the student connects after the teacher's
    // controller is already open.
    return {teacherArgs, studentArgs, std::move(teacher), open(studentArgs)};
}

TestServer::Options ClassroomRig::level(int version, const QString &provider)
{
    TestServer::Options options;
    options.protocolVersion = version;
    options.whiteboardProvider = provider;
    return options;
}

ClassroomSessionController::Timing ClassroomRig::fastTiming()
{
    // Only the waits that would slow the tests down are shortened; the other timings keep their
    // defaults.
    ClassroomSessionController::Timing timing;
    timing.ws.firstReconnectDelay = std::chrono::milliseconds(50);
    timing.restoredBannerDuration = std::chrono::milliseconds(300);
    return timing;
}

QString ClassroomRig::wsUrl(const QString &path) const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server.port()).arg(path);
}

ApiClientFactory unreachableApiClientFactory()
{
    // A port that was free a moment ago: connections are refused.
    QTcpServer probe;
    // The probe holds the port until this function returns. Its destructor then stops listening,
    // and the address captured below has nobody behind it.
    probe.listen(QHostAddress::LocalHost, 0);
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1/api/v0").arg(probe.serverPort());
    return [baseUrl] { return std::make_unique<ApiClient>(baseUrl); };
}
