#include "features/classroom/classroom_connect_view.h"

#include "core/detached_task.h"
#include "core/network/api_exception.h"
#include "core/persistence/app_preferences.h"
#include "features/whiteboard/board_shell.h"
#include "ui/return_home_page.h"

#include <QVBoxLayout>

#include <utility>

namespace {

// The text form of a failure to enter the room. The server's errors come as
// text for the user; the preference store's says in brackets what failed where.
// Any other failure has no text a user could read.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &apiError) {
        return apiError.message();
    } catch (const PreferencesError &storeError) {
        return QStringLiteral("无法进入课堂（%1）").arg(storeError.message());
    } catch (...) {
        return QStringLiteral("无法进入课堂");
    }
}

} // namespace

ClassroomConnectView::ClassroomConnectView(ClassroomRouteArgs routeArgs, ClassroomPageSettings settings,
                                           QString failedTitle, Navigator &navigator, LiveViewBuilder buildLiveView,
                                           QWidget *parent)
    : QWidget(parent)
    , m_routeArgs(std::move(routeArgs))
    , m_settings(std::move(settings))
    , m_failedTitle(std::move(failedTitle))
    , m_navigator(navigator)
    , m_buildLiveView(std::move(buildLiveView))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showContent(boardProgress(QStringLiteral("正在连接课堂…")));
}

ClassroomConnectView::~ClassroomConnectView()
{
    // The live view reads the controller until it is gone.
    delete m_liveView;
}

void ClassroomConnectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_entering)
        return;
    m_entering = true;
    startDetached(enter());
}

QCoro::Task<> ClassroomConnectView::enter()
{
    const QPointer<ClassroomConnectView> self(this);
    std::unique_ptr<ClassroomSessionController> controller;
    std::exception_ptr failure;
    try {
        controller = co_await ClassroomSessionController::create(m_routeArgs, m_settings.apiClientFactory,
                                                                 m_settings.timing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone meanwhile: the controller is disposed of as it leaves this frame.
    if (!self)
        co_return;
    if (failure) {
        showContent(createReturnHomePage(QStringLiteral("连接失败：") + failureText(failure), m_navigator,
                                         m_failedTitle, QStringLiteral("cloud_off")));
        co_return;
    }
    m_controller = std::move(controller);
    m_liveView = m_buildLiveView(*m_controller, m_settings);
    showContent(m_liveView);
}

void ClassroomConnectView::showContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    layout()->addWidget(content);
}
