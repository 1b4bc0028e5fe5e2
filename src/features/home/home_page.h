#pragma once

#include "core/network/api_client_factory.h"
#include "wire/records/whiteboard_role.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class AppPreferences;
class CrossFadeStack;
class Navigator;
class SegmentedSelector;
class StudentActions;
class TeacherActions;
class ThemedButton;

// The start screen at "/": the user picks teacher or student; a teacher
// creates a room, a student joins one with its six-digit code, and the page
// replaces the navigation stack with the classroom route and its
// ClassroomRouteArgs. Opens the preferences and asks for privacy consent once
// it is shown; it does not contact the server until the user acts.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    HomePage(Navigator &navigator, ApiClientFactory apiClientFactory, QWidget *parent = nullptr);
    ~HomePage() override;

private:
    QWidget *createBody();
    QWidget *createCard();

    QCoro::Task<> startUp();
    void selectRole(WhiteboardRole role);
    QCoro::Task<> createRoom();
    QCoro::Task<> joinRoom();

    void showRole();
    void setBusy(bool busy);
    void showMessage(const QString &text);
    ApiClient &apiClient();

    Navigator &m_navigator;
    ApiClientFactory m_apiClientFactory;

    std::shared_ptr<AppPreferences> m_preferences;
    WhiteboardRole m_role = WhiteboardRole::teacher;
    std::unique_ptr<ApiClient> m_apiClient;

    ThemedButton *m_whiteboardDemo = nullptr;
    SegmentedSelector *m_roleSelector = nullptr;
    CrossFadeStack *m_actions = nullptr;
    TeacherActions *m_teacherActions = nullptr;
    StudentActions *m_studentActions = nullptr;
};
