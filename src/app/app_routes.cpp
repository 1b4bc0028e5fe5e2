#include "app/app_routes.h"

#include "features/classroom/student_classroom_page.h"
#include "features/classroom/teacher_classroom_page.h"
#include "features/home/home_page.h"
#include "features/home/join_link.h"
#include "features/legal/privacy_page.h"
#include "features/scoring/scoreboard_page.h"
#include "features/scoring/scoreboard_route.h"
#include "features/whiteboard/whiteboard_demo_page.h"
#include "session/classroom/classroom_route_args.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/return_home_page.h"
#include "ui/top_bar.h"

#include <QToolButton>

namespace {

// The classroom routes take everything, the room id included, from the
// attached record; the ":roomId" segment is never read back. Opened without
// it (typed or restored), the page cannot be built and sends the user home.
template<typename Page>
PageBuilder classroomPage(const QString &missingArgsTitle, const ApiClientFactory &apiClientFactory)
{
    return [missingArgsTitle, apiClientFactory](const RouteContext &context, Navigator &navigator) -> QWidget * {
        if (const auto *args = std::any_cast<ClassroomRouteArgs>(&context.attachment)) {
            ClassroomPageSettings settings;
            settings.apiClientFactory = apiClientFactory;
            // The boards live on the server the pages talk to.
            settings.board.origin = apiClientFactory()->origin();
            return new Page(*args, navigator, std::move(settings));
        }
        return createReturnHomePage(QStringLiteral("缺少课堂参数，请从首页重新进入"), navigator, missingArgsTitle);
    };
}

// The scoreboard lies above the teacher's classroom page, which owns the
// controller whose scores and members it reads; without that page there is
// nothing to show.
QWidget *scoreboardPage(const RouteContext &context, Navigator &navigator)
{
    const auto *args = std::any_cast<ScoreboardRouteArgs>(&context.attachment);
    if (!args || !args->controller)
        return createReturnHomePage(QStringLiteral("缺少课堂参数，请从首页重新进入"), navigator);
    auto *page = new ScoreboardPage(args->controller->scores(), args->controller->members());
    QObject::connect(page->topBar()->addBackButton(), &QToolButton::clicked, page, [&navigator] { navigator.pop(); });
    return page;
}

} // namespace

QList<Route> appRoutes(const ApiClientFactory &apiClientFactory)
{
    return {
        {QStringLiteral("/"),
         [apiClientFactory](const RouteContext &context, Navigator &navigator) {
             const auto *joinLink = std::any_cast<JoinLink>(&context.attachment);
             return new HomePage(navigator, apiClientFactory, joinLink ? std::optional(*joinLink) : std::nullopt);
         }},
        {QStringLiteral("/classroom/teacher/:roomId"),
         classroomPage<TeacherClassroomPage>(QStringLiteral("教师课堂"), apiClientFactory)},
        {QStringLiteral("/classroom/teacher/:roomId/scoreboard"), scoreboardPage},
        {QStringLiteral("/classroom/student/:roomId"),
         classroomPage<StudentClassroomPage>(QStringLiteral("学生课堂"), apiClientFactory)},
        {QStringLiteral("/legal/privacy"),
         [](const RouteContext &, Navigator &navigator) { return new PrivacyPage(navigator); }},
        {QStringLiteral("/demo/whiteboard"),
         [](const RouteContext &, Navigator &navigator) { return new WhiteboardDemoPage(navigator); }},
    };
}
