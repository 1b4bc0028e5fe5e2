#include "app/sorvaly_app.h"

#include "app/app_routes.h"
#include "core/detached_task.h"
#include "ui/app_router.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

SorvalyApp::SorvalyApp(const AppTheme &theme, const ApiClientFactory &apiClientFactory,
                       const std::optional<JoinLink> &joinLink, QWidget *parent)
    : QMainWindow(parent)
    , m_router(new AppRouter(appRoutes(apiClientFactory), this))
{
    setWindowTitle(QStringLiteral("Sorvaly"));
    installClassroomTokens(this, theme.classroom);
    setCentralWidget(m_router);
    resize(1280, 800);
    // The mouse's back button is taken before any widget of the window, most
    // of which accept every press.
    qApp->installEventFilter(this);
    m_router->go(QStringLiteral("/"), joinLink ? std::any(*joinLink) : std::any());
}

void SorvalyApp::closeEvent(QCloseEvent *event)
{
    if (m_closeConfirmed || !m_router->topAsksBeforeLeaving()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    startDetached(closeWhenConfirmed());
}

QCoro::Task<> SorvalyApp::closeWhenConfirmed()
{
    const QPointer<SorvalyApp> self(this);
    const bool close = co_await m_router->confirmLeavingTop();
    if (!self || !close)
        co_return;
    m_closeConfirmed = true;
    // Closed from the event loop, never from within the close event that asked.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool SorvalyApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this
        && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
        startDetached(m_router->back());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reached by the keys no widget of the window took, so an open sheet or a
// field keeps its own Esc.
void SorvalyApp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || event->matches(QKeySequence::Back)) {
        startDetached(m_router->back());
        return;
    }
    QMainWindow::keyPressEvent(event);
}
