#pragma once

#include "wire/records/question_snapshot.h"

#include <QWidget>

// The practice question assigned to this student, shown above his answer
// board: a strip in the highest surface-container colour at 50 % holding
// "我的练习 · " + the type label (semi-bold, primary colour) above the stem and
// its images, the plain stem cut to 6 lines. Options are not shown here.
class StudentAssignedQuestionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit StudentAssignedQuestionPanel(const QuestionSnapshot &question, QWidget *parent = nullptr);
};
