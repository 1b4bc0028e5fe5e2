#include "app/app_routes.h"

#include "app/return_home_page.h"
#include "features/classroom/classroom_placeholder_page.h"
#include "features/home/home_page.h"
#include "features/legal/privacy_page.h"
#include "features/whiteboard/whiteboard_demo_page.h"
#include "session/classroom/classroom_route_args.h"

namespace {

// The classroom routes take everything, the room id included, from the
// attached record; the ":roomId" segment is never read back. Opened without
// it (typed or restored), the page cannot be built and sends the user home.
PageBuilder classroomPage(const QString &missingArgsTitle)
{
    return [missingArgsTitle](const RouteContext &context, Navigator &navigator) -> QWidget * {
        if (const auto *args = std::any_cast<ClassroomRouteArgs>(&context.attachment))
            return new ClassroomPlaceholderPage(*args, navigator);
        return createReturnHomePage(QStringLiteral("缺少课堂参数，请从首页重新进入"), navigator, missingArgsTitle);
    };
}

} // namespace

QList<Route> appRoutes(const ApiClientFactory &apiClientFactory)
{
    return {
        {QStringLiteral("/"),
         [apiClientFactory](const RouteContext &, Navigator &navigator) {
             return new HomePage(navigator, apiClientFactory);
         }},
        {QStringLiteral("/classroom/teacher/:roomId"), classroomPage(QStringLiteral("教师课堂"))},
        {QStringLiteral("/classroom/student/:roomId"), classroomPage(QStringLiteral("学生课堂"))},
        {QStringLiteral("/legal/privacy"),
         [](const RouteContext &, Navigator &navigator) { return new PrivacyPage(navigator); }},
        {QStringLiteral("/demo/whiteboard"),
         [](const RouteContext &, Navigator &navigator) { return new WhiteboardDemoPage(navigator); }},
    };
}
