/*
 * Builds the start page, where a teacher creates a room or a student joins one, and then navigates
 * to the classroom. The constructor lays out the page and schedules startUp, which opens the
 * preferences, restores the role and code, asks for consent and then follows a join link.
 * createRoom and joinRoom need the opened preferences. All three are coroutines that check a
 * QPointer after a wait before touching the page, which may be gone by then.
 */
#include "features/home/home_page.h"

#include "core/config/app_config.h"
#include "core/detached_task.h"
#include "core/persistence/app_preferences.h"
#include "core/uncaught_error.h"
#include "features/home/role_actions.h"
#include "features/home/room_code.h"
#include "features/legal/privacy_consent.h"
#include "session/classroom/classroom_route_args.h"
#include "ui/cross_fade_stack.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/segmented_selector.h"
#include "ui/themed_button.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int bodyMaximumWidth = 480;
// These number both the selector's segments and the pages of m_actions, so the two must be filled
// in the same order, teacher first.
constexpr int teacherIndex = 0;
constexpr int studentIndex = 1;

QLabel *centredLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// Saving the role is started without waiting (it holds the store until it is
// written); a store that cannot be written is reported like any other
// unexpected error.
QCoro::Task<> saveRole(std::shared_ptr<AppPreferences> preferences, WhiteboardRole role)
{
    // The coroutine holds its own shared_ptr copy, so the store stays alive until the write ends
    // even if the page is gone.
    co_await preferences->saveHomeRole(role);
}

} // namespace

HomePage::HomePage(Navigator &navigator, ApiClientFactory apiClientFactory, std::optional<JoinLink> joinLink,
                   QWidget *parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_apiClientFactory(std::move(apiClientFactory))
    , m_joinLink(std::move(joinLink))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *topBar = new TopBar(QStringLiteral("Sorvaly"), this);
    auto *privacy = new ThemedButton(ButtonVariant::text, QStringLiteral("隐私政策"));
    connect(privacy, &QPushButton::clicked, this, [this] { m_navigator.push(QStringLiteral("/legal/privacy")); });
    topBar->addTrailingWidget(privacy);
    m_whiteboardDemo = new ThemedButton(ButtonVariant::text, QStringLiteral("白板 Demo"));
    connect(m_whiteboardDemo, &QPushButton::clicked, this,
            [this] { m_navigator.push(QStringLiteral("/demo/whiteboard")); });
    topBar->addTrailingWidget(m_whiteboardDemo);
    layout->addWidget(topBar);

    auto *scroll = new QScrollArea(this);
    // A frame around the page, not a stop of its own: Tab goes to the page's controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Building the body also sets m_roleSelector, m_actions and the two action widgets, which
    // startUp uses without a check.
    scroll->setWidget(createBody());
    layout->addWidget(scroll, 1);

    // The preferences are opened once the page is in place, so the consent
    // dialog has a page to stand over.
    QTimer::singleShot(0, this, [this] { startUp(); });
}

HomePage::~HomePage() = default;

QWidget *HomePage::createBody()
{
    auto *body = new QWidget;
    auto *centring = new QHBoxLayout(body);
    centring->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget(body);
    column->setMaximumWidth(bodyMaximumWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(0);

    auto *icon = new QLabel(column);
    icon->setPixmap(materialIcon(QStringLiteral("school"), palette().color(QPalette::Highlight), 48).pixmap(48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(icon);
    layout->addSpacing(12);

    auto *heading = centredLabel(QStringLiteral("开始一堂课"), 24, column);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto *subtitle = centredLabel(QStringLiteral("教师创建房间，学生输入房间码加入"), 14, column);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(subtitle);
    layout->addSpacing(24);

    layout->addWidget(createCard());
    layout->addSpacing(20);

    auto *api = centredLabel(QStringLiteral("API：") + AppConfig::serverOrigin(), 12, column);
    api->setTextFormat(Qt::PlainText);
    api->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(api);
    layout->addStretch(1);

    centring->addWidget(column, 1);
    return body;
}

QWidget *HomePage::createCard()
{
    auto *card = new QFrame;
    card->setProperty("role", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto *iAm = new QLabel(QStringLiteral("我是"), card);
    QFont iAmFont = iAm->font();
    iAmFont.setPixelSize(14);
    iAmFont.setWeight(QFont::DemiBold);
    iAm->setFont(iAmFont);
    layout->addWidget(iAm);
    layout->addSpacing(8);

    m_roleSelector = new SegmentedSelector(
        {{QStringLiteral("教师"), QStringLiteral("school")}, {QStringLiteral("学生"), QStringLiteral("person")}}, card);
    connect(m_roleSelector, &SegmentedSelector::selectionChanged, this, [this](int index) {
        selectRole(index == studentIndex ? WhiteboardRole::student : WhiteboardRole::teacher);
    });
    layout->addWidget(m_roleSelector);
    layout->addSpacing(20);

    m_teacherActions = new TeacherActions;
    // The returned task is dropped: a QCoro task starts at once and runs on without an awaiter, so
    // createRoom and joinRoom must deal with their own errors.
    connect(m_teacherActions, &TeacherActions::createRequested, this, [this] { createRoom(); });
    m_studentActions = new StudentActions;
    connect(m_studentActions, &StudentActions::joinRequested, this, [this] { joinRoom(); });
    m_actions = new CrossFadeStack(card);
    m_actions->addPage(m_teacherActions);
    m_actions->addPage(m_studentActions);
    layout->addWidget(m_actions);
    return card;
}

// The saved role and code are applied first and the join link after them, so the link wins: a
// saved 123456 gives way to the link's code. The link is followed only after consent; without it
// the form stays filled in but no join request is sent from here.
QCoro::Task<> HomePage::startUp()
{
    const QPointer<HomePage> self(this);
    try {
        std::shared_ptr<AppPreferences> preferences = co_await AppPreferences::open();
        if (!self)
            co_return;
        const std::optional<QString> lastRoomCode = preferences->lastRoomCode();
        // From here on preferencesReady lets requests through and selectRole saves, including the
        // student role that a join link sets below.
        m_preferences = preferences;
        m_role = preferences->savedHomeRole().value_or(WhiteboardRole::teacher);
        // A code typed while the preferences were opening is the user's and stays.
        if (lastRoomCode && !lastRoomCode->isEmpty() && m_studentActions->roomCodeText().isEmpty())
            m_studentActions->setRoomCodeText(*lastRoomCode);
        showRole();
        fillInJoinLink();
        const bool consented = co_await maybeShowConsentDialog(this, m_navigator, preferences);
        if (self && consented)
            co_await followJoinLink();
    } catch (const PreferencesError &error) {
        if (self) {
            // Kept as well as shown, so later presses on create or join repeat this reason instead
            // of the still-opening text.
            m_preferencesFailure = error.message() + QStringLiteral("。请检查这个位置的权限，然后重新打开程序");
            showMessage(*m_preferencesFailure);
        }
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

// Shown under the consent dialog, so the user sees what is about to be joined.
void HomePage::fillInJoinLink()
{
    // A refused link leaves the restored role and code alone; followJoinLink shows its reason
    // later.
    if (!m_joinLink || m_joinLink->isRefused())
        return;
    selectRole(WhiteboardRole::student);
    m_studentActions->setRoomCodeText(m_joinLink->roomCode());
}

// joinRoom reads the code from the student field, so fillInJoinLink must have run before this.
QCoro::Task<> HomePage::followJoinLink()
{
    if (!m_joinLink)
        co_return;
    if (m_joinLink->isRefused())
        showMessage(m_joinLink->refusal());
    else
        co_await joinRoom();
}

void HomePage::selectRole(WhiteboardRole role)
{
    m_role = role;
    showRole();
    // Before the preferences are open the choice is shown but not stored.
    if (m_preferences)
        startDetached(saveRole(m_preferences, role));
}

// Both requests pass through here, since each uses the store. The message is the kept failure if
// opening failed, and otherwise says that it is still going on.
bool HomePage::preferencesReady()
{
    if (m_preferences)
        return true;
    showMessage(m_preferencesFailure.value_or(QStringLiteral("正在初始化，请稍后再试")));
    return false;
}

// Takes the teacher's client id from the local store, creates the room, shows its code and opens
// the classroom. The id comes first, so a store that fails here leaves no unused room on the
// server.
QCoro::Task<> HomePage::createRoom()
{
    if (!preferencesReady())
        co_return;
    const QPointer<HomePage> self(this);
    // A local copy keeps the store alive across the waits, when the page and its member may be
    // destroyed.
    const std::shared_ptr<AppPreferences> preferences = m_preferences;
    setBusy(true);
    try {
        const QString clientId = co_await preferences->getOrCreateClientId();
        if (!self)
            co_return;
        const RoomCreated room = co_await apiClient().createRoom();
        if (!self)
            co_return;
        m_teacherActions->showCreatedRoomCode(room.code);
        // The socket address is built from the origin of the same client that made the room. The
        // member count is left empty here, while joinRoom passes the server's number.
        m_navigator.go(QStringLiteral("/classroom/teacher/") + room.roomId,
                       ClassroomRouteArgs(room.roomId, room.code,
                                          AppConfig::wsUrlFromPath(apiClient().origin(), room.wsUrl),
                                          WhiteboardRole::teacher, clientId, std::nullopt));
    } catch (const ApiException &error) {
        if (self)
            showMessage(error.message());
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    // Reached after success and after a reported error alike, so the controls are usable again;
    // the early returns above happen only once the page is gone.
    if (self)
        setBusy(false);
}

// The code is checked before the preferences, so a bad entry gets its own message even while they
// are opening. Surrounding spaces are trimmed first: 123456 typed with a space after it is sent as
// 123456.
QCoro::Task<> HomePage::joinRoom()
{
    const QString code = m_studentActions->roomCodeText().trimmed();
    if (!isValidRoomCode(code)) {
        showMessage(QStringLiteral("请输入 6 位数字房间码"));
        co_return;
    }
    if (!preferencesReady())
        co_return;
    const QPointer<HomePage> self(this);
    const std::shared_ptr<AppPreferences> preferences = m_preferences;
    setBusy(true);
    try {
        const JoinResult joined = co_await apiClient().joinRoom(code);
        if (!self)
            co_return;
        // Saved only after the server accepted the code, so a mistyped one does not replace the
        // last good code.
        co_await preferences->saveLastRoomCode(code);
        if (!self)
            co_return;
        m_navigator.go(QStringLiteral("/classroom/student/") + joined.roomId,
                       ClassroomRouteArgs(joined.roomId, joined.code,
                                          AppConfig::wsUrlFromPath(apiClient().origin(), joined.wsUrl),
                                          WhiteboardRole::student, joined.clientId, int(joined.memberCount)));
    } catch (const ApiException &error) {
        if (self) {
            if (error.isRoomNotFound())
                showMessage(QStringLiteral("房间不存在或已结束"));
            else if (error.isRoomFull())
                showMessage(QStringLiteral("房间已满，请稍后再试"));
            else
                showMessage(error.message());
        }
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Moves the selector and the action page together from m_role, so callers must set m_role first.
void HomePage::showRole()
{
    const int index = m_role == WhiteboardRole::student ? studentIndex : teacherIndex;
    m_roleSelector->setSelectedIndex(index);
    m_actions->setCurrentIndex(index);
}

// While a request runs nothing that starts another one or leaves the page is
// usable; the privacy policy stays reachable.
void HomePage::setBusy(bool busy)
{
    m_roleSelector->setEnabled(!busy);
    m_whiteboardDemo->setEnabled(!busy);
    m_teacherActions->setBusy(busy);
    m_studentActions->setBusy(busy);
}

void HomePage::showMessage(const QString &text)
{
    Notice::showIn(this, text);
}

ApiClient &HomePage::apiClient()
{
    // Made on first use and then kept, so both calls within one request reach the same client and
    // origin.
    if (!m_apiClient)
        m_apiClient = m_apiClientFactory();
    return *m_apiClient;
}
