#pragma once

#include "wire/records/question_snapshot.h"

#include "ui/in_window_dialog.h"
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QSlider;

// What the teacher chose in the score dialog.
struct ScoreDialogResult
{
    std::optional<QString> comment; // trimmed; absent when empty
    int score = 0;
};

// Collects a score from 0 to 100 and an optional comment for one student's
// answer to a question; the caller submits them. The stem is shown with its
// formulas typeset, cut to two lines. Enter in the comment field starts a new line;
// Esc, the window's close button and a click outside the dialog cancel.
class ScoreDialog : public CentredDialog
{
    Q_OBJECT

public:
    static constexpr int defaultScore = 80;

    ScoreDialog(const QuestionSnapshot &question, const QString &studentName, int initialScore,
                QWidget *parent = nullptr);

    int score() const;
    // The values as they would be saved now.
    ScoreDialogResult scoreResult() const;

private:
    void showScore(int score);

    QSlider *m_slider;
    QLabel *m_scoreLine;
    QLabel *m_sliderValue;
    QPlainTextEdit *m_comment;
};

// Opens the dialog over parent's window with the score at 80 and an empty
// comment; completes when it closes: with the values when the teacher saves,
// with none when the dialog is cancelled, dismissed, or goes away with parent.
QCoro::Task<std::optional<ScoreDialogResult>> showScoreDialog(QWidget *parent, QuestionSnapshot question,
                                                              QString studentName);
