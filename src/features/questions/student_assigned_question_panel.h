#pragma once

#include "wire/records/question_snapshot.h"

#include <QWidget>

class FittedScrollArea;
class QLabel;

// The caption of a question panel above the answer board: plain text, 14 px,
// semi-bold, in the primary colour.
QLabel *questionPanelCaption(const QString &text, QWidget *parent);

// The practice question assigned to this student, shown above his answer
// board: a strip in the highest surface-container colour at 50 % holding
// "我的练习 · " + the type label (semi-bold, primary colour) above the stem
// with its images and, for a choice question, its options as the display
// panel shows them. The caption stays in place; stem and options scroll
// within the strip when it is given less height than they take.
class StudentAssignedQuestionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit StudentAssignedQuestionPanel(const QuestionSnapshot &question, QWidget *parent = nullptr);

    // The area in which stem and options scroll.
    FittedScrollArea *scrollArea() const { return m_scrollArea; }

private:
    FittedScrollArea *m_scrollArea;
};
