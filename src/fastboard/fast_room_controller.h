#pragma once

#include "core/config/app_config.h"
#include "core/network/connection_retry.h"
#include "core/network/event_stream.h"
#include "core/network/reconnecting_web_socket.h"
#include "fastboard/board_image_store.h"
#include "fastboard/board_session.h"
#include "fastboard/fast_room_camera.h"
#include "fastboard/fast_room_follow.h"
#include "fastboard/remote_live_layer.h"
#include "wire/board/board_frame_reader.h"
#include "wire/records/agora_room_options.h"
#include "wire/records/board_limits.h"

#include <QCoro/QCoroTask>

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;

// An error the room reported, or a failure of an engine command. Messages are
// for people; a token problem's message contains the word token.
struct FastRoomError
{
    QString code;
    QString message;
};

// The interactive-whiteboard room engine, without widgets: it joins the board
// room named by the options over a ReconnectingWebSocket, keeps the scene and
// this member's history, turns pointer input into operations and live frames,
// and tells a view what changed.
//
// Phase: "connecting" until the first join is synced, "connected" while
// synced, "reconnecting" while a lost connection is being joined again,
// "disconnected" while the connection has given up its back-off (it starts a
// new one by itself at the rejoin interval) or after the service closed the
// room for good (a bad token, a closed room).
//
// Own operations apply at once and stay pending until acknowledged; after each
// rejoin the pending ones go out again, in order and with their ids. Nothing is
// sent while the room is read-only or its operations are locked; pointer input
// is also ignored while device input is locked.
class FastRoomController : public QObject
{
    Q_OBJECT

public:
    // Fixed durations; tests shorten them.
    struct Timing
    {
        ReconnectingWebSocket::Timing socket{std::chrono::seconds(15), std::chrono::seconds(1)};
        // How often the stroke in progress is streamed (30 to 50 ms).
        std::chrono::milliseconds liveChunkInterval{40};
        // Shortest gap between two laser positions: at most 30 a second.
        std::chrono::milliseconds laserInterval{34};
        // Shortest gap between two views the presenter sends: at most 5 a second.
        std::chrono::milliseconds viewInterval{200};
        // Another member's stroke in progress without a chunk this long is dropped.
        std::chrono::milliseconds liveStrokeTimeout{5000};
        // After the socket's back-off gave up, a new one starts this long later.
        ConnectionRetry::Timing rejoin{std::chrono::seconds(10), std::chrono::seconds(2)};
    };

    // The error code with which the engine itself reports a connection that gave up.
    static constexpr QLatin1String kConnectionLost{"CONNECTION_LOST"};

    enum class Appliance { pencil, eraser, laserPointer };

    // `origin` is the classroom server's (scheme://host[:port]); the room is
    // joined at once.
    explicit FastRoomController(FastRoomOptions options, QString origin = AppConfig::serverOrigin(),
                                QObject *parent = nullptr);
    FastRoomController(FastRoomOptions options, QString origin, Timing timing, QObject *parent = nullptr);
    ~FastRoomController() override;

    // --- connection ---
    QString phase() const { return m_phase; }
    // The room is down for this member: the service closed it (a bad token, a
    // closed room, an unsupported version), and it stays disconnected until
    // reconnect(); or the connection gave up its back-off (kConnectionLost),
    // and the engine goes on rejoining by itself.
    EventStream<FastRoomError> &errors() { return m_errors; }
    // The service refused one frame of this member and dropped it (no write
    // right, too fast, a full page …); the room stays joined.
    EventStream<FastRoomError> &refusals() { return m_refusals; }
    // Drops the connection, if any, and joins again; what is still pending
    // goes out after the rejoin.
    void reconnect();
    // The service closed the room for this member; only reconnect() rejoins.
    bool isClosedForGood() const { return m_closedForGood; }
    bool isWritable() const { return m_session.writable(m_options.writable) && !m_readOnlyRefused; }
    // Whether the first join attempt has ended (see firstJoinAttemptEnded()).
    bool hasFirstJoinAttemptEnded() const { return m_firstJoinAttemptEnded; }

    // --- tools ---
    // "pencil", "eraser" or "laserPointer"; anything else is ignored.
    void setAppliance(const QString &name);
    QString appliance() const;
    // Clamped to the protocol's 0.5 to 100.
    void setStrokeWidth(double width);
    double strokeWidth() const { return m_strokeWidth; }
    // The alpha channel is ignored: strokes are opaque.
    void setStrokeColor(QRgb color);
    QRgb strokeColor() const { return m_strokeColor; }
    // The eraser's radius in scene pixels.
    static constexpr double kEraserRadius = 10.0;

    // --- pointer input of a view, in scene coordinates ---
    void pointerBegin(QPointF scenePoint);
    void pointerMove(QPointF scenePoint);
    void pointerEnd();
    // Drops what the pointer was doing: a stroke in progress is abandoned, an
    // erase is not sent, the laser is hidden.
    void cancelPointer();
    // This member's stroke in progress, for the view to draw; nullptr when none.
    const BoardElement *ownLiveStroke() const { return m_drawing ? &*m_drawing : nullptr; }
    // Whether pointer input draws now: writable, and neither operations nor
    // device input locked.
    bool canDraw() const { return canWrite() && !m_deviceInputsLocked; }

    // --- history ---
    void undo();
    void redo();
    bool canUndo() const { return canWrite() && m_session.history().canUndo(); }
    bool canRedo() const { return canWrite() && m_session.history().canRedo(); }

    // --- pages ---
    void addPage();
    void previousPage();
    void nextPage();
    int pageCount() const { return m_session.scene().pageCount(); }
    int pageIndex() const { return m_session.scene().currentPage(); }

    // --- locks ---
    void setDeviceInputsLocked(bool locked);
    bool deviceInputsLocked() const { return m_deviceInputsLocked; }
    void setOperationsLocked(bool locked);
    bool operationsLocked() const { return m_operationsLocked; }

    // Inserts an image centred on the scene origin, `width` × `height` scene
    // pixels (the image's own size when either is not positive). Only a local
    // file (a file: URL) can be inserted: it is uploaded first, and only the
    // id the service gives it is sent. Ends with the failure (not a local
    // file, unreadable, too large, refused by the service, not writable), or
    // none once the image operation was submitted; the file is no longer
    // needed then. Failures go to the caller only, never to errors().
    QCoro::Task<std::optional<FastRoomError>> insertImage(QUrl url, double width, double height);

    // --- state for a view ---
    const BoardScene &scene() const { return m_session.scene(); }
    const RemoteLiveLayer &remoteLive() const { return m_live; }
    // The picture of an image element's upload id; null until it has arrived
    // (imageReady), or when its download failed.
    QImage image(const QString &imageId) const { return m_images.image(imageId); }
    // This member's own pan and zoom; views show the board through it.
    FastRoomCamera &camera() { return m_camera; }
    const FastRoomCamera &camera() const { return m_camera; }
    // The board's shared view: sent as the presenter, followed otherwise.
    FastRoomFollow &follow() { return m_follow; }
    const FastRoomFollow &follow() const { return m_follow; }
    // Shows everything on the current page (100 % about the origin on an empty page).
    void fitContent();

signals:
    void phaseChanged(const QString &phase);
    // Once, when the first join attempt has ended: the room joined (phase
    // "connected"), or the attempt failed (the connection was refused or
    // closed before the scene was synced, or the service refused the join).
    void firstJoinAttemptEnded();
    void writableChanged(bool writable);
    // Elements appeared or disappeared, or the whole scene was replaced.
    void sceneChanged(const SceneChange &change);
    // A stroke in progress changed, this member's own or another's (by its id).
    void liveStrokeChanged(const QString &el);
    // A member's laser pointer moved or left.
    void laserChanged(const QString &uid);
    // The picture of an image id has arrived.
    void imageReady(const QString &imageId);
    void pagesChanged();
    // canUndo() or canRedo() may have changed.
    void historyChanged();

private:
    void onOpened();
    void onFrame(const QString &text);
    void onConnectionState(WsConnectionState state);
    void handleError(const board_frame::Error &error);
    // Strokes in progress, laser pointers and views, which are not part of the scene.
    void handleRelayed(const ServiceFrame &frame);

    bool canWrite() const { return isWritable() && !m_operationsLocked; }
    // Sends when synced; pending operations wait for the next rejoin otherwise.
    void send(const QByteArray &frame);
    void submit(const BoardOp &op, QString id = {});
    void publish(SessionOutcome outcome);
    void setPhase(QString phase);
    void updatePhase();
    void closeForGood();

    void sendLiveChunk();
    void finishStroke();
    void eraseAlong(QPointF to);
    void finishErase();
    void moveLaser(QPointF position);
    void sendPendingLaser();
    void expireLiveStrokes();

    const FastRoomOptions m_options;
    const Timing m_timing;
    BoardFrameReader m_frames{board_limits::kFrameCapBytes};
    BoardSession m_session;
    RemoteLiveLayer m_live;
    EventStream<FastRoomError> m_errors;
    EventStream<FastRoomError> m_refusals;
    std::unique_ptr<ApiClient> m_api;
    BoardImageStore m_images;
    FastRoomCamera m_camera;
    FastRoomFollow m_follow;
    ReconnectingWebSocket m_socket;
    ConnectionRetry m_rejoin;
    EventStream<WsConnectionState>::Subscription m_stateSubscription;

    QString m_phase = QStringLiteral("connecting");
    bool m_firstJoinAttemptEnded = false;
    bool m_closedForGood = false;
    bool m_readOnlyRefused = false; // a write was refused as read-only since the last join
    bool m_deviceInputsLocked = false;
    bool m_operationsLocked = false;
    Appliance m_appliance = Appliance::pencil;
    double m_strokeWidth = 4.0;
    QRgb m_strokeColor = 0xFF1E88E5U;

    // Pointer state.
    bool m_pointerDown = false;
    std::optional<BoardElement> m_drawing; // the stroke in progress, by the id it will have
    qsizetype m_liveSent = 0; // points of m_drawing already streamed
    QTimer m_liveTimer;
    QPointF m_eraserAt;
    QStringList m_erased; // elements the eraser touched in this drag
    QElapsedTimer m_laserClock; // since the last laser position sent
    std::optional<QPointF> m_laserPending; // a position waiting for its turn
    QTimer m_laserTimer;
    bool m_laserShown = false;

    QElapsedTimer m_clock;
    QTimer m_liveExpiry;
};
