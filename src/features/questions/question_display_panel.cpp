/*
 * Shows the room's current question in a box whose height hint glides to fit the content. A change
 * in the questions slice goes to showQuestion, which swaps the content widget and calls
 * followContent; that measures through contentHeight and moves m_height at once or by animation.
 * sizeHint reports m_height, so every step needs updateGeometry to make the parent layout ask
 * again. Layout requests from the body and width changes lead into the same followContent.
 */
#include "features/questions/question_display_panel.h"

#include "features/questions/question_body.h"
#include "session/classroom/classroom_questions.h"
#include "ui/panel_placeholder.h"
#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kTopLine = 1;
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 12;

} // namespace

QuestionDisplayPanel::QuestionDisplayPanel(const QuestionsSlice &questions, QWidget *parent)
    : QWidget(parent)
    , m_questions(questions)
    , m_heightAnimation(new QVariantAnimation(this))
{
    const AppColorScheme colors = createAppTheme().colors;
    m_surface = colors.surface;
    m_topLine = colors.outline;
    m_topLine.setAlphaF(0.6f);

    setMinimumHeight(kMinimumHeight);
    // Never taller than its content (the scroll area inside would otherwise
    // make it grow like an expanding widget), shorter when the layout must.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    // The top margin is 12 + 1 = 13 pixels, so the content never covers the painted line.
    layout->setContentsMargins(kHorizontalPadding, kVerticalPadding + kTopLine, kHorizontalPadding, kVerticalPadding);

    m_heightAnimation->setDuration(kAnimationMs);
    m_heightAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_height = value.toInt();
        updateGeometry();
    });

    connect(&m_questions, &QuestionsSlice::changed, this, [this] { showQuestion(m_questions.currentQuestion()); });
    showQuestion(m_questions.currentQuestion());
}

QSize QuestionDisplayPanel::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_height);
}

void QuestionDisplayPanel::showQuestion(const std::optional<QuestionSnapshot> &question)
{
    // The m_content test lets the first call through: with no question at the start, question and
    // m_shown are both empty and would compare equal.
    if (m_content && question == m_shown)
        return;
    m_shown = question;
    delete m_content;
    // The body was a child of the deleted scroll area, so the pointer must be cleared before
    // contentHeight or the event filter uses it.
    m_body = nullptr;
    if (!question) {
        m_content = new PanelPlaceholder(QStringLiteral("menu_book"), QStringLiteral("等待教师展示题目"), this);
        layout()->addWidget(m_content);
        layout()->setAlignment(m_content, Qt::AlignCenter);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setAccessibleName(QStringLiteral("当前题目"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The body is kept at the viewport's width, so text wraps instead of running out sideways
        // where no scroll bar exists.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        m_body = new QuestionBody(*question);
        m_body->setAutoFillBackground(false);
        m_body->installEventFilter(this);
        scroll->setWidget(m_body);
        m_content = scroll;
        layout()->addWidget(m_content);
    }
    followContent(true);
}

bool QuestionDisplayPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The body's layout asks again when an image arrives or a line rewraps.
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        followContent(true);
    return QWidget::eventFilter(watched, event);
}

void QuestionDisplayPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_surface);
    // Drawn over the surface fill, so the translucent outline blends with the surface colour.
    painter.fillRect(QRect(0, 0, width(), kTopLine), m_topLine);
}

// A change of height alone is ignored; otherwise each step of the height animation would measure
// the content again.
void QuestionDisplayPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Text rewraps at a new width. Measured after the layout pass that resized
    // the panel: a size hint changed during that pass would be lost.
    if (event->size().width() != event->oldSize().width())
        QMetaObject::invokeMethod(
            this, [this] { followContent(false); }, Qt::QueuedConnection);
}

int QuestionDisplayPanel::contentHeight() const
{
    const QMargins margins = layout()->contentsMargins();
    int height = m_content->sizeHint().height();
    if (m_body) {
        // Before the first layout the panel can be narrower than its margins, hence the floor of
        // 1. A panel 400 wide measures its body at 400 - 16 - 16 = 368.
        const int width = qMax(1, this->width() - margins.left() - margins.right());
        height = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    }
    // A body 200 tall asks for 200 + 13 + 12 = 225; one 50 tall would give 75 and is raised to
    // 100.
    return qMax(kMinimumHeight, height + margins.top() + margins.bottom());
}

void QuestionDisplayPanel::followContent(bool animate)
{
    const int target = contentHeight();
    const bool running = m_heightAnimation->state() == QAbstractAnimation::Running;
    if (running) {
        // Heading elsewhere now: the running move takes the new end.
        m_heightAnimation->setEndValue(target);
        return;
    }
    if (target == m_height)
        return;
    // A panel not yet shown takes its height directly, so the call from the constructor does not
    // animate.
    if (!animate || !isVisible()) {
        m_height = target;
        updateGeometry();
        return;
    }
    m_heightAnimation->setStartValue(m_height);
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}
