#include "features/whiteboard/agora_fastboard_host.h"

#include "board_view/fast_room_view.h"
#include "core/detached_task.h"
#include "features/whiteboard/agora_fastboard_chrome.h"
#include "features/whiteboard/board_shell.h"
#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr int kMessageGap = 12;
// Between controls that would otherwise cover each other.
constexpr int kLayerGap = 8;
constexpr int kTextPixelSize = 14;

// The white panel over a room that is joining: a spinner above "加载中…".
QWidget *loadingCover(QWidget *parent)
{
    QWidget *cover = boardProgress(QStringLiteral("加载中…"), parent);
    cover->setObjectName(QStringLiteral("loadingCover"));
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window, Qt::white);
    cover->setPalette(palette);
    // Makes the cover opaque; without the fill the room would show through it.
    cover->setAutoFillBackground(true);
    return cover;
}

} // namespace

// The room view with, above it, either the loading cover or the controls.
class AgoraFastboardHost::RoomStack : public QWidget
{
public:
    RoomStack(FastRoomView *view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
        , m_cover(loadingCover(this))
    {
        // The stack becomes the view's parent, so deleting the stack deletes the view as well.
        m_view->setParent(this);
        m_cover->hide();
    }

    // Shows the cover (`joining`) or the controls for the bound controller.
    void follow(FastRoomController *controller, bool writable, bool joining)
    {
        // Controls are made once per controller, and writable counts only at that moment. A
        // different token leads to a new view and so to a new stack.
        if (controller && controller != m_layersFor) {
            for (const FastboardChromeLayer &layer : m_layers)
                delete layer.widget;
            m_layers = agoraFastboardChromeLayers(*controller, writable, this);
            m_layersFor = controller;
            placeLayers();
        }
        m_cover->setVisible(controller && joining);
        // With a controller, either the cover or the controls are visible; without one, both are
        // hidden.
        for (const FastboardChromeLayer &layer : m_layers)
            layer.widget->setVisible(controller && !joining);
        m_cover->raise();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_view->setGeometry(rect());
        m_cover->setGeometry(rect());
        placeLayers();
    }

private:
    // Each control at its edge; on a board too narrow for two controls side
    // by side, a later one moves off the earlier ones (up from the bottom,
    // down from the top) instead of covering them.
    void placeLayers()
    {
        QList<QRect> placed;
        for (const FastboardChromeLayer &layer : m_layers) {
            const QRect area = rect().marginsRemoved(layer.insets);
            const bool bottom = layer.alignment & Qt::AlignBottom;
            QRect box(QPoint(), layer.widget->sizeHint().boundedTo(area.size()));
            // QRect::right() is the last column inside, hence the + 1. With an area from 12 to 387
            // and a box 100 wide, left is 387 - 100 + 1 = 288 and the box ends at 387.
            box.moveLeft(layer.alignment & Qt::AlignRight ? area.right() - box.width() + 1 : area.left());
            box.moveTop(bottom ? area.bottom() - box.height() + 1 : area.top());
            // Earlier layers keep their place, so the order of m_layers decides which control
            // moves.
            for (const QRect &other : placed) {
                if (!box.intersects(other))
                    continue;
                // With the other box's top at 340, the bottom moves to 331, which leaves the 8
                // rows from 332 to 339 free.
                if (bottom)
                    box.moveBottom(other.top() - 1 - kLayerGap);
                else
                    box.moveTop(other.bottom() + 1 + kLayerGap);
            }
            placed << box;
            layer.widget->setGeometry(box);
            layer.widget->raise();
        }
    }

    FastRoomView *m_view;
    QWidget *m_cover;
    std::vector<FastboardChromeLayer> m_layers;
    // Becomes null when the controller is destroyed, so a new one at the same address is not
    // mistaken for it.
    QPointer<FastRoomController> m_layersFor;
};

AgoraFastboardHost::AgoraFastboardHost(AgoraWhiteboardSession &session, AgoraWhiteboardScope scope,
                                       QString studentClientId, QString title, FastboardHostSettings settings,
                                       QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_scope(scope)
    , m_studentClientId(std::move(studentClientId))
    , m_settings(std::move(settings))
    , m_pages(new QStackedWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Named after its board, for the room view a screen reader announces.
    setAccessibleName(title.isEmpty() ? QStringLiteral("白板") : title);
    layout->addWidget(new BoardShell(title, m_pages, this));
    m_joinTimer.setSingleShot(true);
    connect(&m_joinTimer, &QTimer::timeout, this, &AgoraFastboardHost::onJoinTimeout);
}

// The child widgets still exist at this point, so releaseRoom() can take the room out of m_pages
// and cut its connections before the members are destroyed.
AgoraFastboardHost::~AgoraFastboardHost()
{
    m_joinTimer.stop();
    releaseRoom();
}

void AgoraFastboardHost::setBoard(AgoraWhiteboardScope scope, const QString &studentClientId)
{
    if (scope == m_scope && studentClientId == m_studentClientId)
        return;
    m_scope = scope;
    m_studentClientId = studentClientId;
    // Nothing of the previous board stays on screen under the new one, not
    // even for the moment until the new token arrives.
    m_token.reset();
    m_connectionError.reset();
    m_writableReady = false;
    releaseRoom();
    if (m_started) {
        rebuild();
        startDetached(loadToken(true));
    }
}

void AgoraFastboardHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the widget reappears; connecting and loading must happen
    // once. The flag is set before loading because rebuild() does nothing without it.
    if (m_started)
        return;
    m_started = true;
    connect(&m_session, &AgoraWhiteboardSession::changed, this, &AgoraFastboardHost::onSessionChanged);
    startDetached(loadToken(false));
}

QCoro::Task<> AgoraFastboardHost::loadToken(bool forceRefresh)
{
    const QPointer<AgoraFastboardHost> self(this);
    const AgoraWhiteboardScope scope = m_scope;
    const QString studentClientId = m_studentClientId;
    AgoraWhiteboardTokenPtr token = co_await m_session.ensureToken(scope, studentClientId, forceRefresh);
    // An answer for a board this host no longer shows is dropped.
    if (!self || !self->showsBoard(scope, studentClientId))
        co_return;
    if (token) {
        joinWith(std::move(token));
    } else {
        m_token.reset();
        m_connectionError.reset();
        m_writableReady = false;
    }
    rebuild();
}

void AgoraFastboardHost::onSessionChanged()
{
    // While a token is being fetched, the one held before is not joined again:
    // the fresh one follows.
    if (!m_session.isLoadingFor(m_scope, m_studentClientId)) {
        if (AgoraWhiteboardTokenPtr current = m_session.tokenFor(m_scope, m_studentClientId))
            joinWith(std::move(current));
    }
    rebuild();
}

bool AgoraFastboardHost::showsBoard(AgoraWhiteboardScope scope, const QString &studentClientId) const
{
    return scope == m_scope && studentClientId == m_studentClientId;
}

void AgoraFastboardHost::joinWith(AgoraWhiteboardTokenPtr token)
{
    // The session announces a token it stores before handing it to the
    // request that fetched it: one join per token.
    if (token == m_token)
        return;
    m_token = std::move(token);
    m_connectionError.reset();
    m_writableReady = false;
    // Builds nothing itself: the number is part of viewId(), so the caller's next rebuild() finds
    // a different id and replaces the room.
    ++m_joinGeneration;
}

void AgoraFastboardHost::bindRoomController(FastRoomController &controller)
{
    disconnect(m_phaseConnection);
    m_joinTimer.stop();
    m_writableReady = false;

    m_roomController = &controller;
    m_phaseConnection = connect(&controller, &FastRoomController::phaseChanged, this,
                                &AgoraFastboardHost::onRoomValueChanged);
    rebuild();
    startJoinTimeout();
    onRoomValueChanged();
}

void AgoraFastboardHost::onRoomError(const FastRoomError &error)
{
    if (error.message.toLower().contains(QLatin1String("token"))) {
        startDetached(handleRefreshToken(error));
        return;
    }
    m_connectionError = QStringLiteral("白板连接失败：") + error.message;
    rebuild();
}

void AgoraFastboardHost::onRoomValueChanged()
{
    if (!m_roomController || m_roomController->phase() != QLatin1String("connected")) {
        updateRoomLayers();
        return;
    }
    m_joinTimer.stop();
    // Clearing an error has to switch the page back from the message to the room, which takes a
    // full rebuild; otherwise updating the layers is enough.
    if (m_connectionError) {
        m_connectionError.reset();
        rebuild();
    } else {
        updateRoomLayers();
    }
    // Done once per controller. Repeating it after each reconnect would put the pencil and stroke
    // width back over what the user has chosen since.
    if (!m_writableReady && m_token && m_token->writable) {
        m_writableReady = true;
        ensureAgoraWritableBoardReady(*m_roomController);
    }
}

void AgoraFastboardHost::startJoinTimeout()
{
    m_joinTimer.start(m_settings.joinTimeout);
}

void AgoraFastboardHost::onJoinTimeout()
{
    // A room given up or closed is not joined either; an error already shown stays.
    if (!m_roomController || m_roomController->phase() == QLatin1String("connected") || m_connectionError)
        return;
    m_connectionError = QStringLiteral("白板入房超时，请检查网络后重试");
    rebuild();
}

QCoro::Task<> AgoraFastboardHost::handleRefreshToken(FastRoomError error)
{
    const QPointer<AgoraFastboardHost> self(this);
    const AgoraWhiteboardScope scope = m_scope;
    const QString studentClientId = m_studentClientId;
    AgoraWhiteboardTokenPtr token = co_await m_session.refreshToken(scope, studentClientId);
    if (!self || !self->showsBoard(scope, studentClientId))
        co_return;
    // The room refused its token and no new one came: it cannot be joined, so
    // the refusal shows instead of a room that no longer answers.
    if (!token) {
        m_connectionError = QStringLiteral("白板连接失败：") + error.message;
        rebuild();
        co_return;
    }
    // The new room view joins with the new token; the controller that
    // reported the error goes with the view it belonged to.
    joinWith(std::move(token));
    rebuild();
}

// Identifies one join of one board: a change of scope, student or token changes the id, and
// rebuild() then replaces the view.
QString AgoraFastboardHost::viewId() const
{
    return QStringLiteral("agora-") + wireText(m_scope) + u'-' + m_studentClientId + u'-'
        + QString::number(m_joinGeneration);
}

// Brings the page shown in line with the present state. It can be called after any change: a room
// whose id still fits is kept, so repeated calls do not join again.
void AgoraFastboardHost::rebuild()
{
    if (!m_started)
        return;
    if (!m_token) {
        releaseRoom();
        // The empty action text makes showStatus() build the progress page instead of a message
        // with a button.
        if (m_session.isLoadingFor(m_scope, m_studentClientId)) {
            showStatus(QString(), QString());
        } else {
            const QString error =
                m_session.errorFor(m_scope, m_studentClientId).value_or(QStringLiteral("无法加载白板 Token"));
            showStatus(error, QStringLiteral("重试"));
        }
        return;
    }
    if (!m_roomView || m_roomView->viewId() != viewId()) {
        releaseRoom();
        buildRoom();
    }
    if (m_connectionError) {
        // The room is off screen while the error shows; its controller goes on
        // rejoining by itself, and reaching "connected" brings the room back.
        showStatus(*m_connectionError, QStringLiteral("重新连接"));
    } else {
        m_pages->setCurrentWidget(m_roomStack);
    }
    updateRoomLayers();
}

void AgoraFastboardHost::showStatus(const QString &text, const QString &action)
{
    // The session notifies on every change of any board: the status shown
    // stays (and keeps its keyboard focus) while it says the same.
    const QStringList key{text, action};
    if (!m_status || key != m_statusKey) {
        if (m_status) {
            m_pages->removeWidget(m_status);
            m_status->hide();
            // Deleted later, not at once, because a click on this page's own button may have led
            // here and still be in progress.
            m_status->deleteLater();
        }
        m_status = action.isEmpty() ? boardProgress(QString()) : buildMessage(text, action);
        m_statusKey = key;
        m_pages->addWidget(m_status);
    }
    m_pages->setCurrentWidget(m_status);
}

QWidget *AgoraFastboardHost::buildMessage(const QString &text, const QString &action)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMessageGap);
    QLabel *message = plainLabel(text, kTextPixelSize, QFont::Normal, content);
    message->setObjectName(QStringLiteral("boardMessage"));
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto *button = new ThemedButton(ButtonVariant::filled, action, QString(), content);
    connect(button, &QPushButton::clicked, this, &AgoraFastboardHost::reconnectRoom);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return centredOnBoard(content);
}

void AgoraFastboardHost::reconnectRoom()
{
    if (!m_token || !m_roomController || m_roomController->isClosedForGood()) {
        startDetached(loadToken(true));
        return;
    }
    m_connectionError.reset();
    m_roomController->reconnect();
    startJoinTimeout();
    rebuild();
}

void AgoraFastboardHost::buildRoom()
{
    const QSizeF area = m_pages->size();
    const double ratio = area.height() / area.width();
    const std::optional<double> roomRatio = std::isfinite(ratio) && ratio > 0 ? std::optional<double>(ratio)
                                                                              : std::nullopt;
    FastRoomOptions options = m_token->toFastRoomOptions(roomRatio);
    // Joined under the classroom room's path, so that a cluster routes the
    // boards to the process serving the room.
    options.classroomRoomId = m_session.roomId();
    m_roomView = new FastRoomView(
        std::move(options), viewId(),
        [this](FastRoomController &controller) {
            // A view being replaced may still finish its first join.
            if (m_roomView && &m_roomView->controller() == &controller)
                bindRoomController(controller);
        },
        m_settings.origin, m_settings.room);
    m_roomView->setAccessibleName(accessibleName());
    // An answer board's presenter is its student: the teacher patrolling it follows the student.
    if (m_scope == AgoraWhiteboardScope::studentAnswer)
        m_roomView->followButton()->setLabel(QStringLiteral("跟随学生"));
    // Listened to from the start: a first join refused at once reports its
    // error before the view hands its controller over.
    m_errorSubscription = m_roomView->controller().errors().subscribe(
        [this](const FastRoomError &error) { onRoomError(error); });
    m_roomStack = new RoomStack(m_roomView, m_pages);
    m_pages->addWidget(m_roomStack);
}

void AgoraFastboardHost::releaseRoom()
{
    if (!m_roomStack)
        return;
    // The stack is deleted later, so the old controller can live on for a while; its signals and
    // errors must be cut off first.
    disconnect(m_phaseConnection);
    m_errorSubscription.reset();
    // A join timer that is still running finds no controller and does nothing.
    m_roomController = nullptr;
    m_pages->removeWidget(m_roomStack);
    m_roomStack->hide();
    m_roomStack->deleteLater();
    m_roomStack = nullptr;
    m_roomView = nullptr;
}

void AgoraFastboardHost::updateRoomLayers()
{
    if (!m_roomStack)
        return;
    // Controls only on a joined room: one that is away is covered, never left up and dead.
    const bool joining = m_roomController && m_roomController->phase() != QLatin1String("connected");
    m_roomStack->follow(m_roomController, m_token && m_token->writable, joining);
}
