#include "app/app_routes.h"

#include "features/classroom/classroom_placeholder_page.h"
#include "features/classroom/classroom_route_args.h"
#include "features/home/home_page.h"
#include "features/legal/privacy_page.h"
#include "features/whiteboard/whiteboard_demo_page.h"
#include "ui/top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shown when a classroom location is opened without its arguments, for example
// when typed or restored: the page cannot be built without them.
QWidget *createMissingRouteArgsPage(const QString &title, Navigator &navigator)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TopBar(title, page));

    layout->addStretch(1);
    auto *message = new QLabel(QStringLiteral("缺少课堂参数，请从首页重新进入"), page);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    layout->addSpacing(16);
    auto *home = new QPushButton(QStringLiteral("返回首页"), page);
    home->setProperty("variant", QStringLiteral("filled"));
    QObject::connect(home, &QPushButton::clicked, page, [&navigator] { navigator.go(QStringLiteral("/")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// The classroom routes take everything, the room id included, from the
// attached record; the ":roomId" segment is never read back.
PageBuilder classroomPage(const QString &missingArgsTitle)
{
    return [missingArgsTitle](const RouteContext &context, Navigator &navigator) -> QWidget * {
        if (const auto *args = std::any_cast<ClassroomRouteArgs>(&context.attachment))
            return new ClassroomPlaceholderPage(*args, navigator);
        return createMissingRouteArgsPage(missingArgsTitle, navigator);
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
