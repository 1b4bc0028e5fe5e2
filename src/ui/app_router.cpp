#include "ui/app_router.h"

#include "ui/leave_guard.h"
#include "ui/return_home_page.h"

#include <QPointer>

AppRouter::AppRouter(const QList<Route> &routes, QWidget *parent)
    : QStackedWidget(parent)
{
    for (const Route &route : routes)
        m_routes.append({RoutePattern(route.pattern), route.build});
}

void AppRouter::go(const QString &location, std::any attachment)
{
    QWidget *page = buildPage(location, std::move(attachment));
    while (count() > 0)
        discardPage(widget(count() - 1));
    m_locations = {location};
    addWidget(page);
    showTop();
}

void AppRouter::push(const QString &location, std::any attachment)
{
    QWidget *page = buildPage(location, std::move(attachment));
    m_locations.append(location);
    addWidget(page);
    showTop();
}

void AppRouter::pop()
{
    if (count() <= 1)
        return;
    discardPage(widget(count() - 1));
    m_locations.removeLast();
    showTop();
}

bool AppRouter::topAsksBeforeLeaving() const
{
    const auto *guard = dynamic_cast<LeaveGuard *>(currentPage());
    return guard && guard->asksBeforeLeaving();
}

QCoro::Task<> AppRouter::back()
{
    const bool guarded = topAsksBeforeLeaving();
    const QPointer<AppRouter> self(this);
    if (!co_await confirmLeavingTop() || !self)
        co_return;
    if (count() > 1)
        pop();
    else if (guarded)
        go(QStringLiteral("/"));
}

QCoro::Task<bool> AppRouter::confirmLeavingTop()
{
    if (!topAsksBeforeLeaving())
        co_return true;
    auto *guard = dynamic_cast<LeaveGuard *>(currentPage());
    const QPointer<QWidget> page(currentPage());
    const bool leave = co_await guard->confirmLeave();
    // A page that went away meanwhile (the room ended) has been left already.
    const bool stillShown = page && page == currentPage();
    co_return (leave && stillShown);
}

QString AppRouter::currentLocation() const
{
    return m_locations.isEmpty() ? QString() : m_locations.last();
}

QWidget *AppRouter::buildPage(const QString &location, std::any attachment)
{
    for (const auto &[pattern, build] : m_routes) {
        if (auto parameters = pattern.match(location))
            return build(RouteContext{location, std::move(*parameters), std::move(attachment)}, *this);
    }
    return createReturnHomePage(QStringLiteral("页面不存在"), *this);
}

void AppRouter::discardPage(QWidget *page)
{
    removeWidget(page);
    page->deleteLater();
}

void AppRouter::showTop()
{
    setCurrentIndex(count() - 1);
    emit locationChanged(currentLocation());
}
