#pragma once

#include "features/classroom/classroom_page_settings.h"
#include "session/classroom/classroom_route_args.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Navigator;

// Enters a classroom when first shown and shows the way in: a progress ring
// above "正在连接课堂…" while the controller starts; when it cannot start, a
// page titled failedTitle with "连接失败：" and the error, leading home; then
// the live view built for the started controller.
//
// It owns the controller: the live view is deleted before the controller is
// disposed of, and a controller that arrives after this view has gone is
// disposed of at once.
class ClassroomConnectView : public QWidget
{
    Q_OBJECT

public:
    // Builds the live view for the started controller with the page's settings.
    using LiveViewBuilder =
        std::function<QWidget *(ClassroomSessionController &controller, const ClassroomPageSettings &settings)>;

    ClassroomConnectView(ClassroomRouteArgs routeArgs, ClassroomPageSettings settings, QString failedTitle,
                         Navigator &navigator, LiveViewBuilder buildLiveView, QWidget *parent = nullptr);
    ~ClassroomConnectView() override;

    // Null until the controller has started.
    ClassroomSessionController *controller() const { return m_controller.get(); }
    // Null until the controller has started.
    QWidget *liveView() const { return m_liveView; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> enter();
    void showContent(QWidget *content);

    const ClassroomRouteArgs m_routeArgs;
    const ClassroomPageSettings m_settings;
    const QString m_failedTitle;
    Navigator &m_navigator;
    LiveViewBuilder m_buildLiveView;
    bool m_entering = false;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_liveView;
    std::unique_ptr<ClassroomSessionController> m_controller;
};
