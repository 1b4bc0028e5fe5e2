#pragma once

#include "core/network/api_client_factory.h"
#include "features/home/join_link.h"
#include "ui/theme.h"

#include <QMainWindow>

#include <QCoro/QCoroTask>

#include <optional>

class AppRouter;

// The root window: titled "Sorvaly", holding the application's one router,
// which starts at "/". It makes the theme's classroom tokens available to
// every page below it. Pages that call the server create their ApiClient with
// apiClientFactory (the build's server unless a test points it elsewhere).
// A join link the program was started with goes to that first home page.
//
// Esc, Alt+Left and the mouse's back button are the window's back navigation;
// closing the window asks the shown page first when it guards leaving.
class SorvalyApp : public QMainWindow
{
    Q_OBJECT

public:
    explicit SorvalyApp(const AppTheme &theme, const ApiClientFactory &apiClientFactory = defaultApiClientFactory(),
                        const std::optional<JoinLink> &joinLink = std::nullopt, QWidget *parent = nullptr);

    AppRouter *router() const { return m_router; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> closeWhenConfirmed();

    AppRouter *m_router;
    // Set once the shown page has agreed to the window closing.
    bool m_closeConfirmed = false;
};
