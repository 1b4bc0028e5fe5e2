#pragma once

#include "core/config/app_config.h"
#include "core/network/event_stream.h"
#include "fastboard/fast_room_controller.h"
#include "session/whiteboard/agora_whiteboard_session.h"
#include "wire/records/agora_whiteboard_scope.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class FastRoomView;
class QStackedWidget;

// Where and how fast a host joins its board rooms; tests shorten the times.
struct FastboardHostSettings
{
    QString origin = AppConfig::serverOrigin();
    FastRoomController::Timing room;
    // A room still connecting this long after its controller was handed over
    // is given up with an error the user can act on.
    std::chrono::milliseconds joinTimeout{45000};
};

// One interactive board on a classroom screen: loads the board's token from
// the session, shows the room view for it, watches the connection and
// recovers from token and connection failures. Every new join (a new token, a
// retry, a refreshed token) builds a new room view, identified by the board
// and a join generation.
class AgoraFastboardHost : public QWidget
{
    Q_OBJECT

public:
    // The session must outlive the host.
    AgoraFastboardHost(AgoraWhiteboardSession &session, AgoraWhiteboardScope scope, QString studentClientId,
                       QString title, FastboardHostSettings settings = {}, QWidget *parent = nullptr);
    ~AgoraFastboardHost() override;

    // Another board (for example the patrol view switching students): a fresh
    // token is loaded and the room joined again. The same board changes nothing.
    void setBoard(AgoraWhiteboardScope scope, const QString &studentClientId);

    AgoraWhiteboardScope scope() const { return m_scope; }
    QString studentClientId() const { return m_studentClientId; }
    // The credentials of the room shown, nullptr while none.
    const AgoraWhiteboardTokenPtr &token() const { return m_token; }
    int joinGeneration() const { return m_joinGeneration; }
    std::optional<QString> connectionError() const { return m_connectionError; }
    // The room view shown, or nullptr.
    FastRoomView *roomView() const { return m_roomView; }
    // The controller handed over by the current room view, or nullptr.
    FastRoomController *roomController() const { return m_roomController; }
    // Whether the writable set-up ran for the current join.
    bool writableReady() const { return m_writableReady; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadToken(bool forceRefresh);
    void onSessionChanged();
    bool showsBoard(AgoraWhiteboardScope scope, const QString &studentClientId) const;
    void bindRoomController(FastRoomController &controller);
    void onRoomValueChanged();
    void startJoinTimeout();
    void onJoinTimeout();
    void onRoomError(const FastRoomError &error);
    QCoro::Task<> handleRefreshToken(FastRoomError error);
    // "重新连接": a room that is only cut off rejoins with what it still has to
    // send; one the service closed starts over with a fresh token.
    void reconnectRoom();
    // Starts a new join with `token`, unless it is the token held: clears the
    // connection error and the writable set-up, raises the join generation.
    void joinWith(AgoraWhiteboardTokenPtr token);
    // Shows what the state calls for; a room view whose identity has not
    // changed is kept.
    void rebuild();
    // Shows, instead of a room, `text` with a button `action` that loads a
    // fresh token, or a progress ring when `action` is empty.
    void showStatus(const QString &text, const QString &action);
    QWidget *buildMessage(const QString &text, const QString &action);
    void buildRoom();
    void releaseRoom();
    void updateRoomLayers();
    QString viewId() const;

    AgoraWhiteboardSession &m_session;
    AgoraWhiteboardScope m_scope;
    QString m_studentClientId;
    const FastboardHostSettings m_settings;

    AgoraWhiteboardTokenPtr m_token;
    int m_joinGeneration = 0;
    std::optional<QString> m_connectionError;
    QPointer<FastRoomController> m_roomController;
    QTimer m_joinTimer;
    bool m_writableReady = false;
    bool m_started = false;

    // The board area: the status, or the room with its layers.
    QStackedWidget *m_pages;
    QWidget *m_status = nullptr;
    QStringList m_statusKey; // text and action of m_status
    class RoomStack;
    RoomStack *m_roomStack = nullptr;
    FastRoomView *m_roomView = nullptr;
    QMetaObject::Connection m_phaseConnection;
    EventStream<FastRoomError>::Subscription m_errorSubscription;
};
