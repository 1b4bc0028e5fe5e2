#pragma once

#include "ui/navigator.h"
#include "ui/route_pattern.h"

#include <QHash>
#include <QList>
#include <QStackedWidget>

#include <QCoro/QCoroTask>

#include <functional>

// What a route's builder receives about the navigation that opened it.
struct RouteContext
{
    QString location;
    QHash<QString, QString> pathParameters;
    std::any attachment;
};

using PageBuilder = std::function<QWidget *(const RouteContext &context, Navigator &navigator)>;

struct Route
{
    QString pattern;
    PageBuilder build;
};

// The navigation stack of the window: one page per entry, the top one shown.
// Locations are matched against the routes in declaration order; a location
// that matches none shows a not-found page. Pages leaving the stack are
// destroyed once control returns to the event loop, so a page may navigate
// from its own handlers.
class AppRouter : public QStackedWidget, public Navigator
{
    Q_OBJECT

public:
    explicit AppRouter(const QList<Route> &routes, QWidget *parent = nullptr);

    void go(const QString &location, std::any attachment = {}) override;
    void push(const QString &location, std::any attachment = {}) override;
    void pop() override;

    // The user's back navigation (Esc, Alt+Left, the mouse's back button): a
    // page that guards leaving is asked first; then the top page closes, and
    // a guarded page at the bottom of the stack leads home. Elsewhere on the
    // bottom page it does nothing.
    QCoro::Task<> back();
    // Whether the shown page guards leaving right now.
    bool topAsksBeforeLeaving() const;
    // Asks the shown page when it guards leaving; true when it may be left
    // and is still shown afterwards.
    QCoro::Task<bool> confirmLeavingTop();

    QString currentLocation() const;
    QWidget *currentPage() const { return currentWidget(); }
    qsizetype depth() const { return m_locations.size(); }

signals:
    void locationChanged(const QString &location);

private:
    QWidget *buildPage(const QString &location, std::any attachment);
    void discardPage(QWidget *page);
    void showTop();

    QList<std::pair<RoutePattern, PageBuilder>> m_routes;
    QStringList m_locations;
};
