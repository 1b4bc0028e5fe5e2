#pragma once

#include "features/whiteboard/agora_fastboard_host.h"

#include <QWidget>

class AnswerTrackQuestions;
class ClassroomSessionController;
class ClassroomWhiteboardSurface;
class ScoreNoticeBanner;
class StudentAssignedQuestionPanel;
class ThemedButton;
class TrackResizeHandle;

// The student's lesson at protocol level 2 and above: the top bar, the
// connection banner, the score notice while there is one, then two tracks,
// the teacher's lecture board ("教师讲解") and the student's own answer board
// ("我的答题", under the questions: the one the teacher shows the room and the
// one assigned to him).
//
// From 600 pixels of width the tracks stand side by side, below that one
// above the other; the lecture track takes 45 % of the space beside the
// 12-pixel handle, and dragging the handle moves that share within 30 % to
// 70 %. The lecture can be shown alone ("全屏讲解" / "返回双轨") or folded away
// ("折叠" / "展开教师讲解", kept by the layout). Boards are hidden, never
// rebuilt, as the arrangement changes, so they stay in their rooms. It shows
// three slices of the classroom (scores, questions, boards), so it reads the
// controller.
class StudentDualTrackLayout : public QWidget
{
    Q_OBJECT

public:
    static constexpr double initialLectureFraction = 0.45;
    static constexpr double minimumLectureFraction = 0.3;
    static constexpr double maximumLectureFraction = 0.7;

    StudentDualTrackLayout(ClassroomSessionController &controller, QWidget *topBar, QWidget *banner,
                           FastboardHostSettings boardSettings, QWidget *parent = nullptr);

    // Shows the controller's current state.
    void showState();

    double lectureFraction() const { return m_lectureFraction; }
    // The lecture's share in percent, as the tracks are weighted.
    int lecturePercent() const;
    bool isLectureFullscreen() const { return m_lectureFullscreen; }
    // The lecture track folded away, the answer track alone.
    bool isLectureFolded() const { return m_lectureFolded; }
    // Whether the tracks stand side by side (as opposed to stacked).
    bool isRow() const;

    // The handle's drag: moves the lecture's share by delta over the body's extent.
    void dragLecture(double delta);
    void toggleLectureFullscreen();
    // "折叠" and "展开教师讲解".
    void toggleLectureFolded();

    QWidget *body() const { return m_body; }
    QWidget *lectureTrack() const { return m_lectureTrack; }
    QWidget *answerTrack() const { return m_answerTrack; }
    TrackResizeHandle *resizeHandle() const { return m_handle; }
    ThemedButton *fullscreenButton() const { return m_fullscreenButton; }
    ThemedButton *foldButton() const { return m_foldButton; }
    ThemedButton *expandButton() const { return m_expandButton; }
    ScoreNoticeBanner *scoreBanner() const { return m_scoreBanner; }
    ClassroomWhiteboardSurface *lectureBoard() const { return m_lectureBoard; }
    ClassroomWhiteboardSurface *answerBoard() const { return m_answerBoard; }
    // The questions above the answer board.
    AnswerTrackQuestions *questions() const { return m_questions; }
    // The assigned question above the answer board, null while there is none.
    StudentAssignedQuestionPanel *assignedQuestion() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLectureTrack(const FastboardHostSettings &boardSettings);
    QWidget *buildAnswerTrack(const FastboardHostSettings &boardSettings);
    // Places the tracks, the handle and the expand button in the body.
    void arrangeTracks();

    ClassroomSessionController &m_controller;
    double m_lectureFraction = initialLectureFraction;
    bool m_lectureFullscreen = false;
    bool m_lectureFolded = false;

    ScoreNoticeBanner *m_scoreBanner;
    QWidget *m_body;
    ThemedButton *m_expandButton;
    QWidget *m_lectureTrack = nullptr;
    ThemedButton *m_fullscreenButton = nullptr;
    ThemedButton *m_foldButton = nullptr;
    ClassroomWhiteboardSurface *m_lectureBoard = nullptr;
    TrackResizeHandle *m_handle;
    QWidget *m_answerTrack = nullptr;
    AnswerTrackQuestions *m_questions = nullptr;
    ClassroomWhiteboardSurface *m_answerBoard = nullptr;
};
