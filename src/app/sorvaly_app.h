#pragma once

#include "app/theme.h"
#include "core/network/api_client_factory.h"

#include <QMainWindow>

class AppRouter;

// The root window: titled "Sorvaly", holding the application's one router,
// which starts at "/". It makes the theme's classroom tokens available to
// every page below it. Pages that call the server create their ApiClient with
// apiClientFactory (the build's server unless a test points it elsewhere).
class SorvalyApp : public QMainWindow
{
    Q_OBJECT

public:
    explicit SorvalyApp(const AppTheme &theme, const ApiClientFactory &apiClientFactory = defaultApiClientFactory(),
                        QWidget *parent = nullptr);

    AppRouter *router() const { return m_router; }

private:
    AppRouter *m_router;
};
