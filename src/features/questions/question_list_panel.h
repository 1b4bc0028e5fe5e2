#pragma once

#include "session/classroom/classroom_questions.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class ApiClient;
class ExpandChevron;
class MemberSelection;
class MembersSlice;
class QuestionsSlice;
class QComboBox;
class QLineEdit;
class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;
class QuestionImageLoader;
class QuestionItemTile;
class QuestionSearchModel;
class ThemedButton;
struct PaperItemSummary;

// How the teacher page embeds the question-bank panel.
struct QuestionListPanelOptions
{
    // The side-rail form (header with a collapse button, filling the side
    // panel's height) instead of the collapsible strip under the board.
    bool sideRail = false;
    // Run by the side-rail header's collapse button.
    std::function<void()> onCollapse;
    // A tap on a hit assigns it to the focused student instead of showing it to the room.
    bool assignToFocusedStudent = false;
};

// The teacher's question bank: pick a subject, type a keyword, search; each
// hit is a tile whose full detail loads in the background. A tap on a tile
// sends the item where the questions' audience rule says: to the students
// selected in the member list (multi-select with batch support; the member
// list leaves multi-select once they have it), to the focused student
// (assignToFocusedStudent) or to the whole room; failures and missing targets
// show as notices. While a question is shown to the room, a banner above the
// search offers "关闭". The search state lives in a QuestionSearchModel owned
// by the panel, so it stays while the panel does; the room's question and the
// selection are read again whenever they move. The slices, the selection and
// the client must outlive the panel.
class QuestionListPanel : public QWidget
{
    Q_OBJECT

public:
    // The members give the focused student.
    QuestionListPanel(QuestionsSlice &questions, const MembersSlice &members, MemberSelection &selection,
                      ApiClient &apiClient, QuestionListPanelOptions options, QWidget *parent = nullptr);

    // The teacher page's input as the focus moves.
    void setAssignToFocusedStudent(bool assign);
    bool assignsToFocusedStudent() const { return m_options.assignToFocusedStudent; }
    // The bottom form's open state; the side-rail form is always open.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QuestionSearchModel &model() const { return *m_model; }
    QList<QuestionItemTile *> tiles() const;

private:
    QWidget *buildSideRailHeader();
    QWidget *buildExpandRow();
    QWidget *buildSearchBody();
    QWidget *buildSearchControls();
    QWidget *buildErrorRow();
    QWidget *buildResultsList();
    QWidget *buildCurrentQuestionBanner();
    QuestionItemTile *buildItemTile(const PaperItemSummary &item);

    void search();
    void showSearchState();
    void rebuildTiles();
    void showItem(const QString &itemId);
    void showRoomState();
    QuestionTargets targets() const;
    QString tileHint() const;
    QCoro::Task<> displayItem(QString itemId);
    QCoro::Task<> closeQuestion();

    QuestionsSlice &m_questions;
    const MembersSlice &m_members;
    MemberSelection &m_selection;
    QuestionListPanelOptions m_options;
    QuestionSearchModel *m_model;
    QuestionImageLoader *m_imageLoader;
    bool m_expanded = false;
    QVBoxLayout *m_layout;
    QWidget *m_banner = nullptr;
    QString m_bannerKey;
    QComboBox *m_subject = nullptr;
    QLineEdit *m_keyword = nullptr;
    ThemedButton *m_searchButton = nullptr;
    QWidget *m_errorRow = nullptr;
    QStackedWidget *m_results = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    QWidget *m_reveal = nullptr;
    QPropertyAnimation *m_revealAnimation = nullptr;
    QWidget *m_subtitle = nullptr;
    ExpandChevron *m_chevron = nullptr;
};
