#pragma once

#include "wire/records/question_snapshot.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QuestionsSlice;
class QVariantAnimation;

// The question the teacher displays to the room, as the student page shows it:
// a box in the surface colour with a thin top line (outline at 60 %), holding
// the question's QuestionBody in a vertical scroll area, or a book icon and
// "等待教师展示题目" while no question is displayed. It follows the
// room's questions and rebuilds only when the displayed question itself changes.
//
// At least 100 pixels tall, it asks its layout for the height of its content
// and moves there over 220 ms, easing out, whenever the content changes on
// screen (a question shown or closed, an image loaded); a change of width
// (rewrapped text) takes effect at once. The animation only moves the size
// hint: the parent layout still decides, so a window resize never fights it,
// and a panel given less than its content scrolls.
class QuestionDisplayPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 100;
    static constexpr int kAnimationMs = 220;

    // The questions must outlive the panel.
    explicit QuestionDisplayPanel(const QuestionsSlice &questions, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showQuestion(const std::optional<QuestionSnapshot> &question);
    // The height the content asks for at the current width.
    int contentHeight() const;
    // Moves the size hint to the content's height: animated for a change of
    // content on screen, at once for a resize or while hidden; a running move
    // only takes the new end.
    void followContent(bool animate);

    const QuestionsSlice &m_questions;
    QColor m_surface;
    QColor m_topLine;
    std::optional<QuestionSnapshot> m_shown;
    QWidget *m_content = nullptr; // the placeholder or the scroll area
    QWidget *m_body = nullptr; // the question body inside the scroll area, if any
    QVariantAnimation *m_heightAnimation;
    int m_height = kMinimumHeight; // the size hint's height, moved by the animation
};
