#pragma once

#include "wire/records/question_snapshot.h"

#include <QWidget>

#include <functional>
#include <optional>

class MembersSlice;
class QLabel;
class QVBoxLayout;
class ThemedButton;

// The panel beside the teacher's main board about the focused student, top
// to bottom: "关注 · " and the student's name; the question assigned to the
// student ("分人题 · " with its type label, then its stem and stem images,
// compact, at most four lines of text) or "尚未推送题目"; and the actions
// "从题库发给该生", "打分" (only while a question is assigned) and "清空答题板",
// which call the given callbacks. Nothing is shown at protocol level 1 or
// below, nor while no student is focused.
//
// It follows the room's members (the focus, the names and the focused
// student's question) in place: the stem is made again only when the
// assigned question changes, and the buttons stay, keeping keyboard focus.
class TeacherPatrolSidePanel : public QWidget
{
    Q_OBJECT

public:
    TeacherPatrolSidePanel(const MembersSlice &members, std::function<void()> onPushQuestion,
                           std::function<void()> onScore, std::function<void()> onClear, QWidget *parent = nullptr);

private:
    void showState();
    void showQuestion(const std::optional<QuestionSnapshot> &question);

    const MembersSlice &m_members;
    QWidget *m_content;
    QLabel *m_title;
    QLabel *m_questionCaption;
    QVBoxLayout *m_questionBox;
    QWidget *m_stem = nullptr; // the assigned question's stem, if any
    ThemedButton *m_scoreButton;
    std::optional<QuestionSnapshot> m_shown;
};
