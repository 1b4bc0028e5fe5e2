/*
 * Builds the panel's widgets once and refills them whenever the room's members report a change.
 * showState decides from the members slice whether anything is visible, sets the title and hands
 * the focused student's question to showQuestion. That method updates the caption and the score
 * button on each call, but replaces the stem only when the question differs from m_shown. The
 * buttons do no work here beyond calling the functions passed in.
 */
#include "features/classroom/teacher_patrol_side_panel.h"

#include "features/questions/question_body.h"
#include "features/questions/question_content_view.h"
#include "session/classroom/classroom_members.h"
#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int stemMaxLines = 4;

ThemedButton *actionButton(ButtonVariant variant, const QString &text, const QString &icon,
                           const std::function<void()> &action, QWidget *parent)
{
    auto *button = new ThemedButton(variant, text, icon, parent);
    // The parent is the connection's context, so the action is not called once the content widget
    // is gone.
    QObject::connect(button, &QPushButton::clicked, parent, action);
    return button;
}

} // namespace

TeacherPatrolSidePanel::TeacherPatrolSidePanel(const MembersSlice &members, std::function<void()> onPushQuestion,
                                               std::function<void()> onScore, std::function<void()> onClear,
                                               QWidget *parent)
    : QWidget(parent)
    , m_members(members)
    , m_content(new QWidget(this))
    , m_title(plainLabel(QString(), 16, QFont::DemiBold, m_content))
    , m_questionCaption(plainLabel(QString(), 14, QFont::Medium, m_content))
    , m_questionBox(new QVBoxLayout)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_title->setObjectName(QStringLiteral("patrolTitle"));
    layout->addWidget(m_title);
    m_questionCaption->setObjectName(QStringLiteral("patrolQuestionCaption"));
    m_questionBox->setContentsMargins(0, 0, 0, 0);
    m_questionBox->setSpacing(8);
    m_questionBox->addWidget(m_questionCaption);
    layout->addLayout(m_questionBox);

    layout->addWidget(actionButton(ButtonVariant::tonal, QStringLiteral("从题库发给该生"), QStringLiteral("send"),
                                   onPushQuestion, m_content));
    m_scoreButton = actionButton(ButtonVariant::outlined, QStringLiteral("打分"), QStringLiteral("grade"), onScore,
                                 m_content);
    layout->addWidget(m_scoreButton);
    layout->addWidget(actionButton(ButtonVariant::outlined, QStringLiteral("清空答题板"),
                                   QStringLiteral("delete_sweep"), onClear, m_content));
    layout->addStretch(1);

    connect(&m_members, &MembersSlice::changed, this, &TeacherPatrolSidePanel::showState);
    // The signal reports later changes only, so the first state is read here, after the widgets
    // that showState touches exist.
    showState();
}

void TeacherPatrolSidePanel::showState()
{
    const std::optional<QString> &focused = m_members.focusedStudentClientId();
    const bool shown = m_members.patrolling();
    m_content->setVisible(shown);
    if (!shown)
        return;
    // Reading *focused needs a focused student, so this stays below the early return and relies on
    // patrolling() being false without one.
    const QString name = m_members.memberDisplayNames().value(*focused);
    m_title->setText(QStringLiteral("关注 · ") + (name.isEmpty() ? QStringLiteral("学生") : name));
    showQuestion(m_members.focusedStudentQuestion());
}

void TeacherPatrolSidePanel::showQuestion(const std::optional<QuestionSnapshot> &question)
{
    m_scoreButton->setVisible(question.has_value());
    m_questionCaption->setText(question ? QStringLiteral("分人题 · ") + questionPanelTypeLabel(question->type)
                                        : QStringLiteral("尚未推送题目"));
    // An equal question keeps its stem when the members change for another reason, such as a name.
    // Both sides start empty, so a first call without a question also ends here.
    if (question == m_shown)
        return;
    m_shown = question;
    // Deleting the widget also takes it out of the layout. The pointer is cleared because the
    // return below may leave no stem, and the next change deletes through it again.
    delete m_stem;
    m_stem = nullptr;
    if (!question)
        return;
    m_stem = new QuestionContentView(question->stem, std::nullopt, question->stemImages, stemMaxLines, true, m_content);
    m_stem->setObjectName(QStringLiteral("patrolQuestionStem"));
    m_questionBox->addWidget(m_stem);
}
