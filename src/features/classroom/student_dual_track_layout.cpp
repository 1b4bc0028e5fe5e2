/*
 * Stacks the bars above a body in which it places two whiteboard tracks by hand. Controller state
 * comes in through showState, while drags and button clicks change only the layout's own share and
 * its two view flags. Both paths, like a resize of the body, end in arrangeTracks, which works out
 * the place and visibility of the tracks, the handle and the expand button afresh. When that
 * resizes the answer track, eventFilter passes the new height on to the questions.
 */
#include "features/classroom/student_dual_track_layout.h"

#include "features/classroom/answer_track_questions.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/score_notice_banner.h"
#include "features/classroom/track_resize_handle.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/labels.h"
#include "ui/themed_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kHeaderMargin = 8;
} // namespace

// m_body is declared before the expand button and the handle, so it exists when they take it as
// their parent. Dismissing the score notice changes only the controller; the banner hides when a
// later showState finds no notice.
StudentDualTrackLayout::StudentDualTrackLayout(ClassroomSessionController &controller, QWidget *topBar, QWidget *banner,
                                               FastboardHostSettings boardSettings, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_scoreBanner(new ScoreNoticeBanner([this] { m_controller.scores().dismissScoreNotification(); }, this))
    , m_body(new QWidget(this))
    , m_expandButton(
          new ThemedButton(ButtonVariant::text, QStringLiteral("展开教师讲解"), QStringLiteral("expand_more"), m_body))
    , m_handle(new TrackResizeHandle(Qt::Horizontal, m_body))
{
    // Both tracks must exist before showState at the end, which writes to their boards, questions
    // and buttons.
    m_lectureTrack = buildLectureTrack(boardSettings);
    m_answerTrack = buildAnswerTrack(boardSettings);
    setObjectName(QStringLiteral("studentDualTrackLayout"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout makes the top bar and the banner children of this widget, so deleting it deletes
    // them too.
    column->addWidget(topBar);
    column->addWidget(banner);
    column->addWidget(m_scoreBanner);
    column->addWidget(m_body, 1);

    m_body->setObjectName(QStringLiteral("dualTrackBody"));
    m_body->installEventFilter(this);
    // Outside a dialog Qt leaves this off, and Enter would then not press the focused button.
    m_expandButton->setAutoDefault(true);
    connect(m_expandButton, &QPushButton::clicked, this, &StudentDualTrackLayout::toggleLectureFolded);
    connect(m_handle, &TrackResizeHandle::dragged, this, &StudentDualTrackLayout::dragLecture);
    showState();
}

QWidget *StudentDualTrackLayout::buildLectureTrack(const FastboardHostSettings &boardSettings)
{
    auto *track = new QWidget(m_body);
    track->setObjectName(QStringLiteral("lectureTrack"));
    auto *column = new QVBoxLayout(track);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    // The page's margin of 16 on the left, as the board titles have it.
    header->setContentsMargins(16, kHeaderMargin / 2, kHeaderMargin, kHeaderMargin / 2);
    header->addWidget(plainLabel(QStringLiteral("教师讲解"), 14, QFont::DemiBold, track));
    header->addStretch(1);
    m_fullscreenButton = new ThemedButton(ButtonVariant::text, QStringLiteral("全屏讲解"), QString(), track);
    m_fullscreenButton->setAutoDefault(true);
    connect(m_fullscreenButton, &QPushButton::clicked, this, &StudentDualTrackLayout::toggleLectureFullscreen);
    header->addWidget(m_fullscreenButton);
    m_foldButton = new ThemedButton(ButtonVariant::text, QStringLiteral("折叠"), QStringLiteral("expand_less"), track);
    m_foldButton->setAutoDefault(true);
    connect(m_foldButton, &QPushButton::clicked, this, &StudentDualTrackLayout::toggleLectureFolded);
    header->addWidget(m_foldButton);
    column->addLayout(header);
    m_lectureBoard = new ClassroomWhiteboardSurface(m_controller.boards().whiteboardViewModel(),
                                                    AgoraWhiteboardScope::shared, QString(), QStringLiteral("教师讲解"),
                                                    boardSettings, track);
    column->addWidget(m_lectureBoard, 1);
    return track;
}

QWidget *StudentDualTrackLayout::buildAnswerTrack(const FastboardHostSettings &boardSettings)
{
    auto *track = new QWidget(m_body);
    track->setObjectName(QStringLiteral("answerTrack"));
    // The filter is in place before the constructor has stored the track in m_answerTrack; a
    // resize until then matches nothing in eventFilter.
    track->installEventFilter(this);
    auto *column = new QVBoxLayout(track);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_questions = new AnswerTrackQuestions(m_controller.questions(), track);
    column->addWidget(m_questions);
    m_answerBoard = new ClassroomWhiteboardSurface(
        m_controller.boards().whiteboardViewModel(), AgoraWhiteboardScope::studentAnswer,
        m_controller.routeArgs().clientId(), QStringLiteral("我的答题"), boardSettings, track);
    column->addWidget(m_answerBoard, 1);
    return track;
}

void StudentDualTrackLayout::showState()
{
    const std::optional<QString> &notice = m_controller.scores().scoreNotification();
    m_scoreBanner->setVisible(notice.has_value());
    if (notice)
        m_scoreBanner->setMessage(*notice);
    m_questions->showState();
    // Both boards get the same view model, taken once, so they cannot show two different states.
    const ClassroomWhiteboardControllerViewModel viewModel = m_controller.boards().whiteboardViewModel();
    m_lectureBoard->setViewModel(viewModel);
    m_answerBoard->setViewModel(viewModel);
    arrangeTracks();
}

StudentAssignedQuestionPanel *StudentDualTrackLayout::assignedQuestion() const
{
    return m_questions->assignedQuestion();
}

int StudentDualTrackLayout::lecturePercent() const
{
    // Rounds to whole percent, so a share of 0.456 gives 46; the clamp repeats the limits of the
    // fraction as percentages.
    return std::clamp(int(std::lround(m_lectureFraction * 100)), 30, 70);
}

bool StudentDualTrackLayout::isRow() const
{
    return m_body->width() >= ClassroomLandscapeLayout::wideMinimumWidth;
}

void StudentDualTrackLayout::dragLecture(double delta)
{
    // The drag counts along the axis on which the tracks are lined up. A body without extent is
    // skipped, as the delta is divided by it.
    const int extent = isRow() ? m_body->width() : m_body->height();
    if (extent <= 0)
        return;
    // On a body 1000 pixels wide, a drag of 50 moves the share from 0.45 to 0.50; a drag of 400
    // stops at 0.7.
    m_lectureFraction = std::clamp(m_lectureFraction + delta / extent, minimumLectureFraction, maximumLectureFraction);
    arrangeTracks();
}

void StudentDualTrackLayout::toggleLectureFullscreen()
{
    m_lectureFullscreen = !m_lectureFullscreen;
    arrangeTracks();
}

void StudentDualTrackLayout::toggleLectureFolded()
{
    // Folding and fullscreen must not both be set: one hides the lecture track, the other the
    // answer track, and the body would be empty. Folding from fullscreen therefore leads straight
    // to the answer track alone.
    m_lectureFullscreen = false;
    m_lectureFolded = !m_lectureFolded;
    arrangeTracks();
}

bool StudentDualTrackLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        arrangeTracks();
    if (watched == m_answerTrack && event->type() == QEvent::Resize)
        m_questions->setTrackHeight(m_answerTrack->height());
    // The filter only watches; the base class returns false, so the event still reaches the
    // widget.
    return QWidget::eventFilter(watched, event);
}

// m_body has no layout, so this must run after each change of its size, the share or a flag.
// Visibility is set in all cases first; the geometry then follows the one arrangement that
// applies, and hidden widgets keep their old place until they are shown again.
void StudentDualTrackLayout::arrangeTracks()
{
    const QRect area = m_body->rect();
    const bool folded = m_lectureFolded;
    m_fullscreenButton->setText(m_lectureFullscreen ? QStringLiteral("返回双轨") : QStringLiteral("全屏讲解"));
    m_expandButton->setVisible(folded);
    m_lectureTrack->setVisible(!folded);
    m_handle->setVisible(!folded && !m_lectureFullscreen);
    m_answerTrack->setVisible(!m_lectureFullscreen);

    if (folded) {
        const QSize button = m_expandButton->sizeHint();
        // QRect::right() is one less than the width here, hence the + 1. With a body of 400 and a
        // button of 120 the left edge is 399 - 8 - 120 + 1 = 272, which leaves a margin of 8 on
        // the right.
        m_expandButton->setGeometry(area.right() - kHeaderMargin - button.width() + 1, kHeaderMargin / 2,
                                    button.width(), button.height());
        // Half the margin above the button and half below it; a body lower than this gives the
        // answer track height 0, not a negative one.
        const int top = button.height() + kHeaderMargin;
        m_answerTrack->setGeometry(0, top, area.width(), std::max(0, area.height() - top));
        return;
    }
    if (m_lectureFullscreen) {
        m_lectureTrack->setGeometry(area);
        return;
    }
    const bool row = isRow();
    m_handle->setArrangement(row ? Qt::Horizontal : Qt::Vertical);
    const int extent = row ? area.width() : area.height();
    const int space = std::max(0, extent - TrackResizeHandle::thickness);
    // With a body 1000 wide and a handle of 12, the space is 988 and 45 % of it is 444.6, rounded
    // to 445. The handle starts at 445, the answer track at 457 with the remaining 543, so the
    // parts fill the body exactly whichever way the rounding goes.
    const int lecture = int(std::lround(space * lecturePercent() / 100.0));
    const int answerStart = lecture + TrackResizeHandle::thickness;
    if (row) {
        m_lectureTrack->setGeometry(0, 0, lecture, area.height());
        m_handle->setGeometry(lecture, 0, TrackResizeHandle::thickness, area.height());
        m_answerTrack->setGeometry(answerStart, 0, space - lecture, area.height());
    } else {
        m_lectureTrack->setGeometry(0, 0, area.width(), lecture);
        m_handle->setGeometry(0, lecture, area.width(), TrackResizeHandle::thickness);
        m_answerTrack->setGeometry(0, answerStart, area.width(), space - lecture);
    }
}
