#include "app/sorvaly_app.h"

#include "app/app_router.h"
#include "app/app_routes.h"

SorvalyApp::SorvalyApp(const AppTheme &theme, const ApiClientFactory &apiClientFactory, QWidget *parent)
    : QMainWindow(parent)
    , m_router(new AppRouter(appRoutes(apiClientFactory), this))
{
    setWindowTitle(QStringLiteral("Sorvaly"));
    installClassroomTokens(this, theme.classroom);
    setCentralWidget(m_router);
    resize(1280, 800);
    m_router->go(QStringLiteral("/"));
}
