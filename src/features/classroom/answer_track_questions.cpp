/*
 * Puts the room's question and the student's own in one box layout and limits how much height the
 * two may take. showState reads both from the questions slice, shows or hides each and then the
 * whole view. Nothing here listens to the slice, so a change shows only after the next showState
 * call. The height limit is worked out again by limitHeight after setTrackHeight and after every
 * layout request, while resizeEvent only picks the direction.
 */
#include "features/classroom/answer_track_questions.h"

#include "features/questions/question_display_panel.h"
#include "features/questions/student_assigned_question_panel.h"
#include "session/classroom/classroom_questions.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kCaptionPadding = 12;
constexpr int kCaptionGap = 8;

// The caption "课堂题目" on the strip colour of the student's own question,
// above the display panel.
QWidget *roomQuestionSection(QuestionDisplayPanel *panel, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("roomQuestion"));
    QColor strip = createAppTheme().colors.surfaceContainerHighest;
    strip.setAlphaF(0.5f);
    QPalette background = section->palette();
    background.setColor(QPalette::Window, strip);
    section->setPalette(background);
    // A child widget doesn't paint its palette's Window colour by itself; without this the strip
    // would not appear.
    section->setAutoFillBackground(true);
    section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, kCaptionPadding, 0, 0);
    column->setSpacing(kCaptionGap);
    auto *caption = questionPanelCaption(QStringLiteral("课堂题目"), section);
    caption->setContentsMargins(kCaptionPadding, 0, kCaptionPadding, 0);
    column->addWidget(caption);
    panel->setParent(section);
    column->addWidget(panel);
    return section;
}

} // namespace

// The display panel is created without a parent and handed to roomQuestionSection, which takes it
// over, so m_roomPanel must stay declared before m_roomQuestion.
AnswerTrackQuestions::AnswerTrackQuestions(const QuestionsSlice &questions, QWidget *parent)
    : QWidget(parent)
    , m_questions(questions)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_roomPanel(new QuestionDisplayPanel(questions))
    , m_roomQuestion(roomQuestionSection(m_roomPanel, this))
{
    setObjectName(QStringLiteral("answerTrackQuestions"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_layout->addWidget(m_roomQuestion, 1, Qt::AlignTop);
    showState();
}

bool AnswerTrackQuestions::isSideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void AnswerTrackQuestions::showState()
{
    m_roomQuestion->setVisible(m_questions.currentQuestion().has_value());
    showAssignedQuestion(m_questions.myStudentQuestion());
    // Comes after showAssignedQuestion, which sets or clears the pointer tested here.
    setVisible(m_questions.currentQuestion() || m_assignedQuestion);
}

void AnswerTrackQuestions::setTrackHeight(int height)
{
    m_trackHeight = height;
    limitHeight();
}

bool AnswerTrackQuestions::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The layout has just been redone: a panel shown, hidden or rearranged
    // changes the least height.
    if (event->type() == QEvent::LayoutRequest)
        limitHeight();
    return handled;
}

void AnswerTrackQuestions::limitHeight()
{
    const int share = int(m_trackHeight * maximumShare);
    // With a track of 400 and a least height of 260, share is 200 and needed is 240 (400 less the
    // board's 160), so the limit is 240; a least height of 150 leaves it at 200. While the track
    // height is still 0, needed is negative and the limit is 0.
    const int needed = std::min(minimumSizeHint().height(), m_trackHeight - boardMinimumHeight);
    setMaximumHeight(std::max(share, needed));
}

void AnswerTrackQuestions::showAssignedQuestion(const std::optional<QuestionSnapshot> &question)
{
    // Two empty values also compare equal, so nothing happens while the student stays without a
    // question.
    if (question == m_shownQuestion)
        return;
    m_shownQuestion = question;
    // Deleting the panel also takes it out of the layout; the pointer is cleared at once because
    // assignedQuestion and showState rely on null meaning no question.
    delete m_assignedQuestion;
    m_assignedQuestion = nullptr;
    if (question) {
        m_assignedQuestion = new StudentAssignedQuestionPanel(*question, this);
        m_layout->addWidget(m_assignedQuestion, 1, Qt::AlignTop);
    }
}

void AnswerTrackQuestions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout->setDirection(event->size().width() >= sideBySideMinimumWidth ? QBoxLayout::LeftToRight
                                                                           : QBoxLayout::TopToBottom);
}
