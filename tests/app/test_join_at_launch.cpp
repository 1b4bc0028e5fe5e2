/*
 * Starts the program in-process with a join link or --join argument and follows it to the
 * classroom, a refusal at home, or the consent dialog. Each test first rewrites the preference
 * store, then creates a room if it needs one, and only then starts the program, which reads both.
 * A local test server answers the requests, and a counting client factory shows whether the
 * program tried to join at all.
 */
#include "app/launch_options.h"
#include "app/sorvaly_app.h"
#include "core/network/api_client.h"
#include "core/persistence/app_preferences.h"
#include "features/classroom/student_classroom_page.h"
#include "features/home/home_page.h"
#include "features/legal/privacy_consent_dialog.h"
#include "support/await_task.h"
#include "support/page_harness.h"
#include "support/preference_store.h"
#include "support/test_server.h"
#include "support/test_theme.h"
#include "support/widget_lookup.h"
#include "ui/app_router.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/segmented_selector.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int wait = 15000;

// Replaces the store's content: with the current policy accepted, or empty.
void seedStore(bool consented)
{
    // Works on the file directly, so it must run before startProgram. The sync writes the values
    // out before the program opens the store.
    QSettings settings(AppPreferences::storeFilePath(), QSettings::IniFormat);
    settings.clear();
    if (consented)
        settings.setValue(u"privacy_consent_version"_s, QString(AppPreferences::currentPolicyVersion));
    settings.sync();
}

// The program as started with these arguments after its name.
std::unique_ptr<SorvalyApp> startProgram(const QStringList &arguments, const ApiClientFactory &apiClientFactory)
{
    LaunchCommandLine commandLine;
    // The parser expects the program's name first, as in a real argument list. When it gives no
    // options the result is null, which the tests check before using the window.
    const std::optional<LaunchOptions> options = commandLine.parse(QStringList{u"sorvaly"_s} + arguments);
    if (!options)
        return nullptr;
    auto app = std::make_unique<SorvalyApp>(createAppTheme(), apiClientFactory, options->joinLink);
    app->resize(960, 760);
    app->show();
    return app;
}

QString noticeText(const SorvalyApp &app)
{
    const Notice *notice = Notice::current(app.router()->currentPage());
    return notice ? notice->text() : QString();
}

PrivacyConsentDialog *visibleConsentDialog(const SorvalyApp &app)
{
    // QList::value gives null for an empty list, so no visible dialog means a null pointer.
    return visibleChildren<PrivacyConsentDialog>(&app).value(0);
}

} // namespace

class TestJoinAtLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // In this order: the temporary directory must exist before the preference store is placed
        // under it, and the store must be there before any test seeds it, so the user's own
        // settings stay untouched.
        QVERIFY(m_home.isValid());
        QVERIFY(usePreferenceStoreUnder(m_home.path()));
        QVERIFY(applyTestTheme());
        QVERIFY2(m_server.start(), m_server.output().constData());
    }

    // Runs after the test's local window is destroyed, so what it left pending is finished before
    // the next test reseeds the store.
    void cleanup() { settle(); }

    void linkJoinsTheRoomAsAStudent_data()
    {
        // The rows are built before a room exists, so they hold "%1" where the test later puts the
        // real code.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("link from the desktop entry") << QStringList{u"sorvaly://join/%1"_s};
        QTest::newRow("--join with the code") << QStringList{u"--join"_s, u"%1"_s};
    }
    void linkJoinsTheRoomAsAStudent()
    {
        QFETCH(QStringList, arguments);
        seedStore(true);
        const RoomCreated room = createRoom();
        arguments.replaceInStrings(u"%1"_s, room.code);
        CountingClients clients{m_server.apiBaseUrl()};

        const auto app = startProgram(arguments, clients.factory());
        QVERIFY(app);
        AppRouter *router = app->router();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<StudentClassroomPage *>(router->currentPage()), wait);

        QCOMPARE(router->currentLocation(), u"/classroom/student/"_s + room.roomId);
        QCOMPARE(router->depth(), 1);
        // Opens the preferences anew to see what the join has stored: the room code and the
        // student role.
        const auto preferences = awaitTask(AppPreferences::open());
        QCOMPARE(preferences->lastRoomCode(), std::optional<QString>(room.code));
        QCOMPARE(preferences->savedHomeRole(), std::optional<WhiteboardRole>(WhiteboardRole::student));
    }

    void refusedLinksAreExplainedAtHome_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad code") << QStringList{u"sorvaly://join/12345"_s}
                                  << u"要加入的房间码无效，房间码应为 6 位数字"_s;
        // The code here has six digits, so it is the query alone that gets the link refused.
        QTest::newRow("query") << QStringList{u"sorvaly://join/123456?role=teacher"_s}
                               << u"加入链接格式不正确，应为 sorvaly://join/房间码"_s;
        QTest::newRow("--join without a value") << QStringList{u"--join"_s} << u"缺少要加入的房间码"_s;
    }
    void refusedLinksAreExplainedAtHome()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        seedStore(true);
        CountingClients clients{m_server.apiBaseUrl()};

        const auto app = startProgram(arguments, clients.factory());
        QVERIFY(app);
        QTRY_COMPARE(noticeText(*app), message);

        QCOMPARE(app->router()->currentLocation(), u"/"_s);
        QVERIFY(qobject_cast<HomePage *>(app->router()->currentPage()));
        // No client was made, so the link was refused before any request to the server.
        QCOMPARE(clients.created, 0);
    }

    // The consent dialog stands over the filled-in student side; the join
    // waits for it.
    void consentComesFirstAndTheJoinFollowsIt()
    {
        seedStore(false);
        const RoomCreated room = createRoom();
        CountingClients clients{m_server.apiBaseUrl()};

        const auto app = startProgram({u"sorvaly://join/"_s + room.code}, clients.factory());
        QVERIFY(app);
        QTRY_VERIFY(visibleConsentDialog(*app));
        // Gives a join that did not wait for consent the time to show itself; without it the
        // checks below could pass too early.
        settle();

        QWidget *home = app->router()->currentPage();
        QCOMPARE(app->router()->currentLocation(), u"/"_s);
        QCOMPARE(home->findChild<QLineEdit *>(u"roomCodeField"_s)->text(), room.code);
        QVERIFY(home->findChild<QLineEdit *>(u"roomCodeField"_s)->isVisible());
        QCOMPARE(home->findChild<SegmentedSelector *>()->selectedIndex(), 1);
        QCOMPARE(clients.created, 0);

        // The same start goes on from here: the code is not entered again, so reaching the
        // classroom shows that the join was kept.
        buttonWithText(visibleConsentDialog(*app), u"同意并继续"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<StudentClassroomPage *>(app->router()->currentPage()), wait);
        QCOMPARE(app->router()->currentLocation(), u"/classroom/student/"_s + room.roomId);
        QVERIFY(awaitTask(AppPreferences::open())->hasConsent());
    }

    // Closing the window while the consent dialog is open joins nothing.
    void noConsentNoJoin()
    {
        seedStore(false);
        const RoomCreated room = createRoom();
        CountingClients clients{m_server.apiBaseUrl()};

        auto app = startProgram({u"sorvaly://join/"_s + room.code}, clients.factory());
        QVERIFY(app);
        QTRY_VERIFY(visibleConsentDialog(*app));
        // Destroys the window with the dialog still open; the settling after it lets anything left
        // pending run before the count is checked.
        app.reset();
        settle();

        QCOMPARE(clients.created, 0);
        QVERIFY(!awaitTask(AppPreferences::open())->hasConsent());
    }

private:
    // Uses a client of its own rather than the counting factory, so creating the room leaves
    // clients.created at 0.
    RoomCreated createRoom() { return awaitTask(ApiClient(m_server.apiBaseUrl()).createRoom()); }

    QTemporaryDir m_home;
    TestServer m_server;
};

QTEST_MAIN(TestJoinAtLaunch)
#include "test_join_at_launch.moc"
