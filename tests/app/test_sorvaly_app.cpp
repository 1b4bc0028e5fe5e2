/*
 * Drives a whole SorvalyApp window through its router and checks which page each location yields,
 * what its top bar says and how the page stack grows and shrinks. The navigation tests each build
 * their own app, move by the router's go or push or by clicking a button found through its text,
 * then read the current page, location and depth. They rest on the difference between the two
 * moves: push keeps the page below, while go to a classroom leaves a stack of one. The theme is
 * applied to the application once, before the tests.
 */
#include "app/app_locale.h"
#include "app/sorvaly_app.h"
#include "features/classroom/student_classroom_page.h"
#include "features/classroom/teacher_classroom_page.h"
#include "features/home/home_page.h"
#include "features/scoring/scoreboard_page.h"
#include "features/scoring/scoreboard_route.h"
#include "session/classroom/classroom_route_args.h"
#include "support/widget_lookup.h"
#include "ui/app_router.h"
#include "ui/theme.h"
#include "ui/top_bar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// An object given to deleteLater lives until its DeferredDelete event is delivered. A null
// receiver with this event type delivers those events for all objects, without running an event
// loop.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString topBarTitle(const QWidget *page)
{
    // A null page or a page without a bar gives a null string, so the title comparison fails
    // instead of the test crashing.
    const auto *bar = page ? page->findChild<TopBar *>() : nullptr;
    return bar ? bar->title() : QString();
}

// Only the role varies. The room id r-17 is also spelled out in the scoreboard test's locations,
// so the two have to change together.
ClassroomRouteArgs roomArgs(WhiteboardRole role)
{
    return ClassroomRouteArgs(QStringLiteral("r-17"), QStringLiteral("482913"),
                              QStringLiteral("ws://127.0.0.1:8787/ws/r-17"), role,
                              QStringLiteral("c0ffee00-0000-4000-8000-000000000001"), 3);
}

} // namespace

class TestSorvalyApp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so every window below is built with the
    // application already themed.
    void initTestCase() { applyAppTheme(*qApp, createAppTheme()); }

    void startsAtHomeUnderItsTitle()
    {
        SorvalyApp app(createAppTheme());
        QCOMPARE(app.windowTitle(), QStringLiteral("Sorvaly"));
        QCOMPARE(app.router()->currentLocation(), QStringLiteral("/"));
        // The start page itself counts: depth 1 is home with nothing below it.
        QCOMPARE(app.router()->depth(), 1);
        QVERIFY(qobject_cast<HomePage *>(app.router()->currentPage()));
        QCOMPARE(topBarTitle(app.router()->currentPage()), QStringLiteral("Sorvaly"));
    }

    void classroomWithoutArgumentsAsksToStartFromHome_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<std::any>("attachment");
        QTest::addColumn<QString>("title");
        QTest::newRow("teacher") << "/classroom/teacher/r-1" << std::any() << "教师课堂";
        QTest::newRow("student") << "/classroom/student/r-1" << std::any() << "学生课堂";
        // The location is a proper one here and only the attachment's type is wrong: a string
        // instead of ClassroomRouteArgs. It has to end on the same page as an empty attachment.
        QTest::newRow("attachment of another type")
            << "/classroom/teacher/r-1" << std::any(QStringLiteral("r-1")) << "教师课堂";
    }
    void classroomWithoutArgumentsAsksToStartFromHome()
    {
        QFETCH(QString, location);
        QFETCH(std::any, attachment);
        QFETCH(QString, title);
        SorvalyApp app(createAppTheme());
        AppRouter *router = app.router();
        // Puts a second page on the stack, so that go starts from depth 2 and not from the bare
        // home page.
        router->push(QStringLiteral("/legal/privacy"));
        router->go(location, attachment);

        QWidget *page = router->currentPage();
        QCOMPARE(topBarTitle(page), title);
        QVERIFY(findByText<QLabel>(page, QStringLiteral("缺少课堂参数，请从首页重新进入")));
        auto *home = findByText<QPushButton>(page, QStringLiteral("返回首页"));
        QVERIFY(home);

        // The click leaves the page that page and home point into, so neither pointer is read
        // after it; the new page is asked from the router.
        home->click();
        QCOMPARE(router->depth(), 1);
        QCOMPARE(router->currentLocation(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomePage *>(router->currentPage()));
    }

    // The pages are built without entering the room: that waits until shown.
    void classroomRoutesBuildTheirPages_data()
    {
        QTest::addColumn<WhiteboardRole>("role");
        QTest::newRow("teacher") << WhiteboardRole::teacher;
        QTest::newRow("student") << WhiteboardRole::student;
    }
    void classroomRoutesBuildTheirPages()
    {
        QFETCH(WhiteboardRole, role);
        SorvalyApp app(createAppTheme());
        AppRouter *router = app.router();
        // A QPointer turns null when its object is destroyed, which tells a deleted home page from
        // one that is merely hidden.
        QPointer<QWidget> firstHome = router->currentPage();
        const ClassroomRouteArgs args = roomArgs(role);
        const bool teacher = role == WhiteboardRole::teacher;
        router->go((teacher ? u"/classroom/teacher/"_s : u"/classroom/student/"_s) + args.roomId(), args);
        // Without this the old home page could still be waiting for its deferred deletion, and the
        // null check below would fail.
        processDeferredDeletes();
        QVERIFY(firstHome.isNull());
        QCOMPARE(router->depth(), 1);
        if (teacher)
            QVERIFY(qobject_cast<TeacherClassroomPage *>(router->currentPage()));
        else
            QVERIFY(qobject_cast<StudentClassroomPage *>(router->currentPage()));
        // The app is never shown in this test, so the page is still at its connecting text.
        QVERIFY(findByText<QLabel>(router->currentPage(), u"正在连接课堂…"_s));
    }

    // The scoreboard opens above the teacher's page and its back button
    // returns there; without a classroom it can only lead home.
    void scoreboardLiesAboveTheTeachersPage()
    {
        SorvalyApp app(createAppTheme());
        AppRouter *router = app.router();
        const ClassroomRouteArgs args = roomArgs(WhiteboardRole::teacher);
        router->go(u"/classroom/teacher/r-17"_s, args);
        // The route arguments carry only the address of this controller, so it has to outlive the
        // scoreboard page's use of it.
        ClassroomSessionController controller(args, defaultApiClientFactory());
        router->push(scoreboardLocation(args.roomId()), ScoreboardRouteArgs{&controller});
        auto *scoreboard = qobject_cast<ScoreboardPage *>(router->currentPage());
        QVERIFY(scoreboard);
        QCOMPARE(router->depth(), 2);
        QCOMPARE(router->currentLocation(), u"/classroom/teacher/r-17/scoreboard"_s);

        toolButtonWithTip(scoreboard->topBar(), u"返回"_s)->click();
        QCOMPARE(router->depth(), 1);
        // The teacher's page was kept under the scoreboard; no arguments are handed over again on
        // the way back.
        QVERIFY(qobject_cast<TeacherClassroomPage *>(router->currentPage()));

        // The same location as before but with no attachment: naming the room in the path is not
        // enough to open the scoreboard.
        router->push(scoreboardLocation(args.roomId()));
        QVERIFY(findByText<QLabel>(router->currentPage(), u"缺少课堂参数，请从首页重新进入"_s));
    }

    void homeLinksPushPagesThatReturnToIt_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("title");
        QTest::newRow("privacy") << "隐私政策"
                                 << "/legal/privacy"
                                 << "隐私政策";
        QTest::newRow("whiteboard demo") << "白板 Demo"
                                         << "/demo/whiteboard"
                                         << "Sorvaly · 白板 Demo";
    }
    void homeLinksPushPagesThatReturnToIt()
    {
        QFETCH(QString, link);
        QFETCH(QString, location);
        QFETCH(QString, title);
        SorvalyApp app(createAppTheme());
        AppRouter *router = app.router();
        // Kept to compare after the return: it must be the very same widget, which shows that push
        // left it alive and back did not build a new one.
        QWidget *home = router->currentPage();

        auto *button = findByText<QPushButton>(home, link);
        QVERIFY(button);
        button->click();
        QCOMPARE(router->currentLocation(), location);
        QCOMPARE(router->depth(), 2);
        QCOMPARE(topBarTitle(router->currentPage()), title);

        // Found by object name, not by text, because the back button is looked up on whatever page
        // the link opened.
        auto *back = router->currentPage()->findChild<QToolButton *>(QStringLiteral("topBarBack"));
        QVERIFY(back);
        back->click();
        QCOMPARE(router->currentPage(), home);
        QCOMPARE(router->depth(), 1);
    }

    void pagesFindTheWindowsClassroomTokens()
    {
        AppTheme theme = createAppTheme();
        // These tokens go into this window's theme only; initTestCase gave the application the
        // plain one. Reading them back from the page shows that the lookup reaches the window.
        theme.classroom = ClassroomTokens(Qt::black, Qt::white, Qt::green, Qt::yellow, Qt::gray, 3.0);
        SorvalyApp app(theme);
        QCOMPARE(classroomTokens(app.router()->currentPage()), theme.classroom);
    }

    void builtInControlsSpeakChinese()
    {
        // Changes the whole process, not one window. Qt Test runs the slots in the order of
        // declaration, so as the last one it leaves the tests above untouched.
        QVERIFY(installAppLocale(*qApp));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        // Built after the locale is installed, so that its standard buttons get their texts from
        // the Chinese translation.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }
};

// Supplies main with the application object that widgets need. The moc include below is there
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSorvalyApp)
#include "test_sorvaly_app.moc"
