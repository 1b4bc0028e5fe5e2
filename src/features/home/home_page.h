#pragma once

#include "core/network/api_client_factory.h"
#include "features/home/join_link.h"
#include "wire/records/whiteboard_role.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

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
//
// Given the join link the program was started with, the page shows the
// student's side with the link's code filled in and, once consent is given,
// joins as pressing "加入房间" does; a refused link is explained instead.
// Without consent nothing is joined.
class HomePage : public QWidget
{
    Q_OBJECT

public:
    HomePage(Navigator &navigator, ApiClientFactory apiClientFactory, std::optional<JoinLink> joinLink = std::nullopt,
             QWidget *parent = nullptr);
    ~HomePage() override;

private:
    QWidget *createBody();
    QWidget *createCard();

    QCoro::Task<> startUp();
    void fillInJoinLink();
    QCoro::Task<> followJoinLink();
    void selectRole(WhiteboardRole role);
    QCoro::Task<> createRoom();
    QCoro::Task<> joinRoom();

    void showRole();
    void setBusy(bool busy);
    void showMessage(const QString &text);
    // Whether the preferences are open; if not, says why, and false.
    bool preferencesReady();
    ApiClient &apiClient();

    Navigator &m_navigator;
    ApiClientFactory m_apiClientFactory;
    std::optional<JoinLink> m_joinLink;

    std::shared_ptr<AppPreferences> m_preferences;
    // Why the preferences could not be opened, shown on every action that needs them.
    std::optional<QString> m_preferencesFailure;
    WhiteboardRole m_role = WhiteboardRole::teacher;
    std::unique_ptr<ApiClient> m_apiClient;

    ThemedButton *m_whiteboardDemo = nullptr;
    SegmentedSelector *m_roleSelector = nullptr;
    CrossFadeStack *m_actions = nullptr;
    TeacherActions *m_teacherActions = nullptr;
    StudentActions *m_studentActions = nullptr;
};
