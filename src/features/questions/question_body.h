#pragma once

#include "wire/records/question_snapshot.h"

#include <QString>
#include <QWidget>

// The label of a question type in the classroom's question panels: 单选, 多选,
// 判断 and 填空 for the four choice and blank types; any other code, including
// "short_answer", shows as it is.
QString questionPanelTypeLabel(const QString &type);

// A question's options, one row per option, each followed by 4 pixels: a
// bullet and the option's questionTextView, its optionsLatex entry as the
// formula source. optionsLatex entries beyond the options are ignored. Empty for a question without options.
class QuestionOptionList : public QWidget
{
    Q_OBJECT

public:
    explicit QuestionOptionList(const QuestionSnapshot &question, QWidget *parent = nullptr);
};

// The question the teacher shows to the room, top to bottom: a compact chip
// with the type label and "当前题目"; 12 pixels below, the stem and its images
// (QuestionContentView, full size, no line limit); then, when there are
// options, 12 pixels and its QuestionOptionList.
class QuestionBody : public QWidget
{
    Q_OBJECT

public:
    explicit QuestionBody(const QuestionSnapshot &question, QWidget *parent = nullptr);
};
