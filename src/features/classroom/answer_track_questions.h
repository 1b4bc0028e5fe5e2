#pragma once

#include "wire/records/question_snapshot.h"

#include <QWidget>

#include <optional>

class QBoxLayout;
class QuestionDisplayPanel;
class QuestionsSlice;
class StudentAssignedQuestionPanel;

// The questions above the student's answer board: the one the teacher shows
// the whole room, captioned "课堂题目" over its display panel, while there is
// one, and the one assigned to this student ("我的练习 · …") while he has one.
// With both, they stand side by side from 480 pixels of width on and one above
// the other (the room's first) below that. Hidden while there is neither.
//
// Of the answer track they take at most half, or the least height they can be
// shown in when that is more, as long as the board under them keeps 160
// pixels; content taller than that scrolls within its panel.
class AnswerTrackQuestions : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideMinimumWidth = 480;
    static constexpr double maximumShare = 0.5;
    static constexpr int boardMinimumHeight = 160;

    // The questions must outlive the view.
    explicit AnswerTrackQuestions(const QuestionsSlice &questions, QWidget *parent = nullptr);

    // Shows the questions' current state; the student's own panel is rebuilt
    // only when his question itself changes.
    void showState();
    // The height of the answer track, which bounds the view's own.
    void setTrackHeight(int height);

    // The room's question with its caption; shown while the room has one.
    QWidget *roomQuestion() const { return m_roomQuestion; }
    QuestionDisplayPanel *roomQuestionPanel() const { return m_roomPanel; }
    // The student's own question, null while there is none.
    StudentAssignedQuestionPanel *assignedQuestion() const { return m_assignedQuestion; }
    bool isSideBySide() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showAssignedQuestion(const std::optional<QuestionSnapshot> &question);
    void limitHeight();

    const QuestionsSlice &m_questions;
    QBoxLayout *m_layout;
    QuestionDisplayPanel *m_roomPanel;
    QWidget *m_roomQuestion;
    StudentAssignedQuestionPanel *m_assignedQuestion = nullptr;
    std::optional<QuestionSnapshot> m_shownQuestion;
    int m_trackHeight = 0;
};
