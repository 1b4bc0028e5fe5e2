/*
 * Drives the home page in a real router against a local server: joining and creating rooms,
 * refusing bad input, explaining failures and remembering choices. Most tests build a HomeHarness,
 * call settle() so that the page can finish its start-up, act on its controls, and then read the
 * notice, the route or the preference store. The classroom routes lead to empty widgets, and the
 * arguments passed to them are the result under test. A closed port or a server that stays silent
 * replaces the real one where a request has to fail or hang.
 */
#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/persistence/app_preferences.h"
#include "features/home/home_page.h"
#include "session/classroom/classroom_route_args.h"
#include "support/await_task.h"
#include "support/page_harness.h"
#include "support/preference_store.h"
#include "support/test_server.h"
#include "support/widget_lookup.h"
#include "ui/app_router.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/segmented_selector.h"
#include "ui/theme.h"
#include "ui/themed_button.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Writes values the way an earlier run of the program would have left them.
void seedStore(const QList<std::pair<QString, QVariant>> &values)
{
    QSettings settings(AppPreferences::storeFilePath(), QSettings::IniFormat);
    // The file outlives a single test, so keys left by the one before must go first.
    settings.clear();
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
    // Puts the values into the file now, before a page opens the store.
    settings.sync();
}

// Lets a test check what was saved, apart from what the page shows.
std::shared_ptr<AppPreferences> openPreferences()
{
    return awaitTask(AppPreferences::open());
}

// A base URL on which nothing listens.
QString closedPortBaseUrl()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/v0").arg(port);
}

// Accepts connections and never answers, until it is closed.
class SilentServer : public QTcpServer
{
public:
    SilentServer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left. They are kept for hangUp().
            while (QTcpSocket *socket = nextPendingConnection())
                m_sockets.append(socket);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/v0").arg(serverPort()); }
    bool hasConnection() const { return !m_sockets.isEmpty(); }
    // Aborting drops the connections at once, which makes the waiting request fail. Closing the
    // server as well means that a new attempt would find nobody listening.
    void hangUp()
    {
        for (QTcpSocket *socket : std::as_const(m_sockets))
            socket->abort();
        close();
    }

private:
    QList<QTcpSocket *> m_sockets;
};

// Makes a new client per call. The address is captured by value, so the factory may outlive the
// string it was given.
ApiClientFactory apiClientsFor(const QString &baseUrl)
{
    return [baseUrl] { return std::make_unique<ApiClient>(baseUrl); };
}

// The home page in a real router, shown at 480 pixels wide; a classroom route
// keeps the arguments it was entered with.
class HomeHarness
{
public:
    // The router belongs to m_window, which deletes it together with its pages. The classroom
    // builder keeps a pointer to this harness, so the harness must stay where it is while the
    // router lives.
    explicit HomeHarness(ApiClientFactory factory)
    {
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        const PageBuilder classroom = [this](const RouteContext &context, Navigator &) {
            // The pointer form of any_cast gives null for another type, so m_entered stays empty
            // unless real classroom arguments came along.
            if (const auto *args = std::any_cast<ClassroomRouteArgs>(&context.attachment))
                m_entered = *args;
            return new QWidget;
        };
        m_router = new AppRouter(
            {{QStringLiteral("/"),
              [factory](const RouteContext &, Navigator &navigator) { return new HomePage(navigator, factory); }},
             {QStringLiteral("/classroom/teacher/:roomId"), classroom},
             {QStringLiteral("/classroom/student/:roomId"), classroom},
             {QStringLiteral("/legal/privacy"), [](const RouteContext &, Navigator &) { return new QWidget; }},
             {QStringLiteral("/demo/whiteboard"), [](const RouteContext &, Navigator &) { return new QWidget; }}},
            &m_window);
        layout->addWidget(m_router);
        m_window.resize(480, 860);
        // The window is really shown, because tests ask isVisible() and send keys to the code
        // field.
        m_window.show();
        m_router->go(QStringLiteral("/"));
    }

    AppRouter *router() const { return m_router; }
    // Looked up on each call, since returning to "/" builds a new page and a kept pointer would be
    // stale.
    QWidget *page() const { return m_router->currentPage(); }
    const std::optional<ClassroomRouteArgs> &entered() const { return m_entered; }

    // Returns the first widget whose text matches exactly, hidden ones included, or null. Callers
    // use the result unchecked, so the text must exist on the current page.
    template<typename Widget>
    Widget *byText(const QString &text) const
    {
        const auto candidates = page()->findChildren<Widget *>();
        for (Widget *candidate : candidates) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QLineEdit *codeField() const { return page()->findChild<QLineEdit *>(QStringLiteral("roomCodeField")); }
    SegmentedSelector *roleSelector() const { return page()->findChild<SegmentedSelector *>(); }
    QString noticeText() const
    {
        const Notice *notice = Notice::current(page());
        return notice ? notice->text() : QString();
    }

    // Segment 0 is the teacher, segment 1 the student.
    void chooseStudent() const { roleSelector()->segmentButton(1)->click(); }
    // setText() is not held back by a validator as typing is, so an invalid code can still reach
    // the check behind the button.
    void join(const QString &code) const
    {
        codeField()->setText(code);
        byText<QPushButton>(QStringLiteral("加入房间"))->click();
    }

private:
    QWidget m_window;
    AppRouter *m_router;
    std::optional<ClassroomRouteArgs> m_entered;
};

// Rooms fill up after one student, so a second join meets a full room.
TestServer::Options oneSeatPerRoom()
{
    TestServer::Options options;
    // Creating a room takes no seat: a test can create one and still join it once.
    options.capacity = 1;
    return options;
}

const QString invalidCodeMessage = QStringLiteral("请输入 6 位数字房间码");

} // namespace

// The server and its rooms last for the whole run, while init() resets the preferences before each
// test and each data row. A test must therefore not count on the server being empty.
class TestHomePage : public QObject
{
    Q_OBJECT

private slots:
    // The store is moved under the temporary folder before a test writes to it. If the server does
    // not start, its output becomes the failure message.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(usePreferenceStoreUnder(m_home.path()));
        registerMaterialIconFont();
        applyAppTheme(*qApp, createAppTheme());
        QVERIFY2(m_server.start(), m_server.output().constData());
    }

    // Consent is already given, so no dialog stands in the way.
    void init()
    {
        // Work still queued runs before the store is reset, so that it cannot write into the new
        // one.
        settle();
        // Nothing else is stored, so a page starts as for a first visit: no saved role and no last
        // room code.
        seedStore({{QStringLiteral("privacy_consent_version"), QString(AppPreferences::currentPolicyVersion)}});
    }

    // Runs when the test's harness is already gone, also after a failed check, and lets what it
    // left in the event loop finish.
    void cleanup() { settle(); }

    // From "letters" to "full-width digits" each code is six characters long, so a check of the
    // length would let them pass. A number conversion would accept the signs, and QChar::isDigit()
    // the full-width digits.
    void invalidCodesAreRefusedWithoutARequest_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("five digits") << "12345";
        QTest::newRow("seven digits") << "1234567";
        QTest::newRow("letters") << "12ab56";
        QTest::newRow("plus sign") << "+12345";
        QTest::newRow("minus sign") << "-12345";
        QTest::newRow("hex prefix") << "0x1234";
        QTest::newRow("blank inside") << "123 45";
        QTest::newRow("full-width digits") << "１２３４５６";
        QTest::newRow("only blanks") << "   ";
    }
    void invalidCodesAreRefusedWithoutARequest()
    {
        QFETCH(QString, code);
        CountingClients clients{m_server.apiBaseUrl()};
        HomeHarness home(clients.factory());
        settle();
        home.chooseStudent();

        home.join(code);

        // Compared without waiting: the refusal has to come within the click itself.
        QCOMPARE(home.noticeText(), invalidCodeMessage);
        // Without a client there can have been no request.
        QCOMPARE(clients.created, 0);
        QCOMPARE(home.router()->currentLocation(), QStringLiteral("/"));
    }

    void studentJoinsWithTheTrimmedCodeAndIsRememberedAsStudent()
    {
        const RoomCreated room = createRoom();
        HomeHarness home(apiClientsFor(m_server.apiBaseUrl()));
        settle();
        home.chooseStudent();

        // The blanks are part of the input alone; the route arguments and the saved code below
        // must hold the bare six digits.
        home.join(QStringLiteral("  ") + room.code + QStringLiteral(" \t"));
        QTRY_VERIFY(home.entered().has_value());

        const ClassroomRouteArgs &args = *home.entered();
        QCOMPARE(home.router()->currentLocation(), QStringLiteral("/classroom/student/") + room.roomId);
        // A depth of 1 means that the classroom took the home page's place and was not stacked on
        // top of it.
        QCOMPARE(home.router()->depth(), 1);
        QCOMPARE(args.role(), WhiteboardRole::student);
        QCOMPARE(args.roomId(), room.roomId);
        QCOMPARE(args.roomCode(), room.code);
        QVERIFY(!args.clientId().isEmpty());
        // Joining reports how many members there are; a teacher who creates a room gets no such
        // number.
        QVERIFY(args.memberCount().has_value());
        QCOMPARE(QUrl(args.wsUrl()).scheme(), QStringLiteral("ws"));
        // The room's socket is on the server the page talks to.
        QCOMPARE(QUrl(args.wsUrl()).host(), QUrl(m_server.origin()).host());
        QCOMPARE(QUrl(args.wsUrl()).port(), QUrl(m_server.origin()).port());

        const auto preferences = openPreferences();
        QCOMPARE(preferences->lastRoomCode(), std::optional<QString>(room.code));
        QCOMPARE(preferences->savedHomeRole(), std::optional<WhiteboardRole>(WhiteboardRole::student));

        // Coming back home builds a fresh page from the preferences.
        home.router()->go(QStringLiteral("/"));
        // The new page reads the preferences during start-up, so its field and role are checked
        // after that.
        settle();
        QCOMPARE(home.codeField()->text(), room.code);
        QCOMPARE(home.roleSelector()->selectedIndex(), 1);
        QVERIFY(home.codeField()->isVisible());
    }

    void enterInTheCodeFieldJoins()
    {
        const RoomCreated room = createRoom();
        HomeHarness home(apiClientsFor(m_server.apiBaseUrl()));
        settle();
        home.chooseStudent();
        home.codeField()->setFocus();
        // Sends the keys one by one through the field, then Return, so the button is not involved
        // at all.
        QTest::keyClicks(home.codeField(), room.code);
        QTest::keyClick(home.codeField(), Qt::Key_Return);
        QTRY_VERIFY(home.entered().has_value());
        QCOMPARE(home.entered()->roomCode(), room.code);
    }

    void teacherCreatesARoomWithThePersistedClientId()
    {
        HomeHarness home(apiClientsFor(m_server.apiBaseUrl()));
        settle();
        // With no role saved, the page starts as teacher.
        QCOMPARE(home.roleSelector()->selectedIndex(), 0);

        home.byText<QPushButton>(QStringLiteral("创建房间"))->click();
        QTRY_VERIFY(home.entered().has_value());

        const ClassroomRouteArgs &args = *home.entered();
        QCOMPARE(home.router()->currentLocation(), QStringLiteral("/classroom/teacher/") + args.roomId());
        QCOMPARE(args.role(), WhiteboardRole::teacher);
        // The code is text, so a code with leading zeros keeps its six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(args.roomCode()).hasMatch());
        QVERIFY(!args.memberCount().has_value());
        const auto preferences = openPreferences();
        // The id in the store must be the one the room was created with, or the teacher would
        // return as somebody else.
        QCOMPARE(args.clientId(), awaitTask(preferences->getOrCreateClientId()));
        // The last room code is kept for students who join; creating a room must not fill it.
        QVERIFY(!preferences->lastRoomCode().has_value());
    }

    // The first column picks the set-up in the test below; the second is the exact notice
    // expected.
    void failedJoinsExplainWhy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such room") << "not found"
                                      << "房间不存在或已结束";
        QTest::newRow("room full") << "full"
                                   << "房间已满，请稍后再试";
        QTest::newRow("server unreachable") << "unreachable"
                                            << "无法连接服务器，请稍后重试";
    }
    void failedJoinsExplainWhy()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QString baseUrl = m_server.apiBaseUrl();
        QString code;
        if (failure == QLatin1String("not found")) {
            code = unusedCode();
        } else if (failure == QLatin1String("full")) {
            code = createRoom().code;
            awaitTask(ApiClient(m_server.apiBaseUrl()).joinRoom(code)); // takes the only seat
        } else {
            // A well-formed code, so the join gets past the format check and fails at the
            // connection.
            code = QStringLiteral("123456");
            baseUrl = closedPortBaseUrl();
        }
        HomeHarness home(apiClientsFor(baseUrl));
        settle();
        home.chooseStudent();

        home.join(code);
        QTRY_COMPARE(home.noticeText(), message);

        QCOMPARE(home.router()->currentLocation(), QStringLiteral("/"));
        // The controls must be free again, so that the user can retry without leaving the page.
        QVERIFY(home.byText<QPushButton>(QStringLiteral("加入房间"))->isEnabled());
        // A join that failed must not be offered as the last room.
        QVERIFY(!openPreferences()->lastRoomCode().has_value());
    }

    void runningRequestLocksTheControlsButNotThePolicy()
    {
        SilentServer silent;
        QVERIFY(silent.isListening());
        HomeHarness home(apiClientsFor(silent.baseUrl()));
        settle();
        home.chooseStudent();

        home.join(QStringLiteral("123456"));
        // From here on the request is under way and stays unanswered, so the locked state holds
        // for as long as the checks need.
        QTRY_VERIFY(silent.hasConnection());

        // Fetched as ThemedButton because isBusy() is not part of QPushButton.
        auto *join = home.byText<ThemedButton>(QStringLiteral("加入房间"));
        QVERIFY(join->isBusy());
        QVERIFY(!join->isEnabled());
        QVERIFY(!home.codeField()->isEnabled());
        QVERIFY(!home.roleSelector()->segmentButton(0)->isEnabled());
        QVERIFY(!home.roleSelector()->segmentButton(1)->isEnabled());
        QVERIFY(!home.byText<QPushButton>(QStringLiteral("白板 Demo"))->isEnabled());
        QVERIFY(home.byText<QPushButton>(QStringLiteral("隐私政策"))->isEnabled());

        // Ends the request with a failure, the one way out here, as the server never answers.
        silent.hangUp();
        QTRY_VERIFY(!join->isBusy());
        QVERIFY(join->isEnabled());
        QVERIFY(home.codeField()->isEnabled());
        QVERIFY(home.roleSelector()->segmentButton(0)->isEnabled());
        QVERIFY(home.byText<QPushButton>(QStringLiteral("白板 Demo"))->isEnabled());
        // Asks that there is a notice, without fixing its wording for a dropped connection.
        QVERIFY(!home.noticeText().isEmpty());
    }

    void actionsBeforeThePreferencesAreOpenAreRefused()
    {
        // seedStore() clears first, so this store holds the room code alone and not the consent
        // written by init().
        seedStore({{QStringLiteral("last_room_code"), QStringLiteral("111111")}});
        CountingClients clients{m_server.apiBaseUrl()};
        HomeHarness home(clients.factory()); // start-up has not run yet

        home.byText<QPushButton>(QStringLiteral("创建房间"))->click();
        QCOMPARE(home.noticeText(), QStringLiteral("正在初始化，请稍后再试"));
        // No role is chosen here: the join button is found even if hidden, and click() needs it
        // enabled, not visible.
        home.join(QStringLiteral("123456"));
        QCOMPARE(home.noticeText(), QStringLiteral("正在初始化，请稍后再试"));
        // The format is checked before the readiness, so a bad code gets its own message even now.
        home.join(QStringLiteral("12345"));
        QCOMPARE(home.noticeText(), invalidCodeMessage);

        settle();
        // Refused clicks are dropped, not queued: once the preferences are open, nothing is sent
        // after all.
        QCOMPARE(clients.created, 0);
        QCOMPARE(home.router()->currentLocation(), QStringLiteral("/"));
        // What was typed meanwhile is not replaced by the last room's code.
        QCOMPARE(home.codeField()->text(), QStringLiteral("12345"));
    }

    void blanksAroundAPastedOrTypedCodeAreDropped_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("blank after") << "123456 ";
        QTest::newRow("blanks around") << "  123456\t";
        QTest::newRow("line break after") << "123456\n";
    }
    void blanksAroundAPastedOrTypedCodeAreDropped()
    {
        QFETCH(QString, pasted);
        HomeHarness home(apiClientsFor(m_server.apiBaseUrl()));
        settle();
        home.chooseStudent();
        QLineEdit *field = home.codeField();

        field->clear();
        QApplication::clipboard()->setText(pasted);
        // Goes through the field's own paste handling, unlike setText(). The blanks have to go
        // before a limit of six characters applies: "  123456" cut to six would leave "  1234".
        field->paste();
        QCOMPARE(field->text(), QStringLiteral("123456"));

        // Typed: a blank after the sixth digit is dropped, not refused.
        field->clear();
        // Seven keys, the last one a blank, must leave the six digits untouched.
        QTest::keyClicks(field, QStringLiteral("123456 "));
        QCOMPARE(field->text(), QStringLiteral("123456"));
    }

    // A store that cannot be created says so, and where, instead of asking
    // to wait for an initialisation that never ends.
    void aStoreThatCannotBeOpenedIsExplained()
    {
        QTemporaryDir scratch;
        // A plain file stands where a parent folder is needed, so creating "profile" below it
        // fails whatever rights the user has.
        QFile blocker(scratch.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString directory = blocker.fileName() + QStringLiteral("/profile");
        AppPreferences::setStoreDirectory(directory);
        // Also runs when a failed check returns early, so later tests do not inherit this
        // directory.
        const auto restore = qScopeGuard([] { AppPreferences::setStoreDirectory({}); });
        CountingClients clients{m_server.apiBaseUrl()};
        HomeHarness home(clients.factory());

        const QString failure = QStringLiteral("无法创建偏好设置文件夹 %1。请检查这个位置的权限，然后重新打开程序")
                                    .arg(QDir::toNativeSeparators(directory));
        // Appears without a click, as soon as opening the store has failed.
        QTRY_COMPARE(home.noticeText(), failure);
        home.byText<QPushButton>(QStringLiteral("创建房间"))->click();
        // Once opening has failed, the actions must repeat the reason and not ask the user to
        // wait; the same goes for joining below.
        QCOMPARE(home.noticeText(), failure);
        home.chooseStudent();
        home.join(QStringLiteral("123456"));
        QCOMPARE(home.noticeText(), failure);
        settle();
        QCOMPARE(clients.created, 0);
    }

    void roleChoiceIsSavedAtOnce()
    {
        HomeHarness home(apiClientsFor(m_server.apiBaseUrl()));
        settle();
        home.chooseStudent();
        // Read straight after the click, with no settle() in between, since the choice must not
        // wait for a join or for the page to close.
        QCOMPARE(openPreferences()->savedHomeRole(), std::optional<WhiteboardRole>(WhiteboardRole::student));
        QVERIFY(home.codeField()->isVisible());
        // Each role's controls have a name a screen reader announces.
        QCOMPARE(unnamedControls(home.page()).join(u", "), QString());
        // Switching back must overwrite the saved role, not merely change what is shown.
        home.roleSelector()->segmentButton(0)->click();
        QCOMPARE(openPreferences()->savedHomeRole(), std::optional<WhiteboardRole>(WhiteboardRole::teacher));
        QVERIFY(home.byText<QPushButton>(QStringLiteral("创建房间"))->isVisible());
        QCOMPARE(unnamedControls(home.page()).join(u", "), QString());
    }

private:
    // Creates a room through a client of its own, without the page, and notes its code for
    // unusedCode().
    RoomCreated createRoom()
    {
        const RoomCreated room = awaitTask(ApiClient(m_server.apiBaseUrl()).createRoom());
        m_createdCodes.insert(room.code);
        return room;
    }

    // A code no room of this server has: the server is fresh, and every room
    // of this test was created through createRoom().
    QString unusedCode() const
    {
        // Counts up from "000000", padded with zeros to six digits, and takes the first code not
        // noted. With "000000" noted, the result is "000001".
        for (int n = 0;; ++n) {
            const QString code = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            if (!m_createdCodes.contains(code))
                return code;
        }
    }

    // Declared first and so removed last, after the server has gone.
    QTemporaryDir m_home;
    TestServer m_server{oneSeatPerRoom()};
    QSet<QString> m_createdCodes;
};

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
