#pragma once

#include "core/network/api_client_factory.h"
#include "core/network/connection_retry.h"
#include "core/network/event_stream.h"
#include "core/network/room_ws_client.h"
#include "session/classroom/classroom_connection.h"
#include "session/classroom/classroom_route_args.h"
#include "session/classroom/classroom_slices.h"
#include "session/classroom/room_api.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// Durations of a classroom session fixed by the protocol; tests shorten them.
struct ClassroomSessionTiming
{
    RoomWsClient::Timing ws;
    std::chrono::milliseconds restoredBannerDuration = std::chrono::seconds(3);
    // After the socket gave up, a new attempt sequence this long later.
    ConnectionRetry::Timing failedRetry{std::chrono::seconds(30), std::chrono::seconds(5)};
};

// The one state object of an open classroom, for the teacher and a student
// alike. It owns the room connection (socket, retry, banner) and the slices
// of the lesson's state (lesson, questions, members, scores, boards), hands
// them the room's decoded events, and delivers their changes. Views read a
// slice and call its commands; a slice's changed() and partsChanged() come at
// most once per event-loop turn, nothing after dispose().
class ClassroomSessionController : public QObject
{
    Q_OBJECT

public:
    using Timing = ClassroomSessionTiming;

    ClassroomSessionController(ClassroomRouteArgs routeArgs, const ApiClientFactory &apiClientFactory,
                               Timing timing = {}, QObject *parent = nullptr);
    ~ClassroomSessionController() override;

    // Opens the preference store, makes a controller and starts it. A failure
    // of start() is thrown; what that start had made is released first.
    static QCoro::Task<std::unique_ptr<ClassroomSessionController>> create(
        ClassroomRouteArgs routeArgs, ApiClientFactory apiClientFactory = defaultApiClientFactory(),
        Timing timing = {});
    // Connects the room and reads the server's protocol level. Called once.
    QCoro::Task<> start();
    // Releases everything it made, the room connection last. Idempotent.
    void dispose();
    bool started() const { return m_started; }

    const ClassroomRouteArgs &routeArgs() const { return m_routeArgs; }
    const QString &clientId() const { return m_routeArgs.clientId(); }
    ApiClient &apiClient() const { return *m_apiClient; }
    // Null before start().
    RoomWsClient *wsClient() const { return m_wsClient.get(); }

    LessonSlice &lesson() const { return m_slices->lesson(); }
    QuestionsSlice &questions() const { return m_slices->questions(); }
    MembersSlice &members() const { return m_slices->members(); }
    ScoresSlice &scores() const { return m_slices->scores(); }
    BoardsSlice &boards() const { return m_slices->boards(); }

    WsConnectionState connectionState() const { return m_connection.state; }
    ConnectionBannerState bannerState() const { return m_connection.banner; }
    // After the socket gave up: the time until it tries again by itself.
    std::optional<std::chrono::milliseconds> timeToReconnect() const { return m_connectionRetry.remaining(); }
    // Either role: after the socket gave up, tries again at once.
    void reconnectNow();
    // The teacher's: ends the room for everyone, then leaves it. Failures throw ApiException.
    QCoro::Task<> endRoom();

signals:
    // After every change of state, at once.
    void changed();
    // The parts changed since the last delivery, at most once per turn of the
    // event loop: a listener that shows members only skips an answer board's frame.
    void partsChanged(ClassroomChanges changes);

private:
    // Emits changed() and collects the parts for the next delivery.
    void notify(ClassroomChanges changes);
    void deliverChanges();
    // True when work resumed after an await may still touch the controller.
    static bool isLive(const QPointer<ClassroomSessionController> &self);
    QCoro::Task<> checkProtocolVersion();
    void onConnectionState(WsConnectionState state);
    QCoro::Task<> restoreFromSnapshot();
    void onWsMessage(const WsEnvelope &envelope);

    ClassroomRouteArgs m_routeArgs;
    Timing m_timing;
    std::unique_ptr<ApiClient> m_apiClient;
    // Every room command goes through it, bound to this room and client at construction.
    RoomApi m_roomApi;
    // Made by start(); declared first so that the boards' ports on it go before it.
    std::unique_ptr<RoomWsClient> m_wsClient;
    std::unique_ptr<ClassroomSlices> m_slices;
    EventStream<WsEnvelope>::Subscription m_messageSubscription;
    EventStream<WsConnectionState>::Subscription m_stateSubscription;
    ClassroomConnection m_connection;
    QTimer m_restoredBannerTimer;
    ConnectionRetry m_connectionRetry;
    ClassroomChanges m_pendingChanges;
    bool m_deliveryQueued = false;
    bool m_started = false;
    bool m_disposed = false;
};
