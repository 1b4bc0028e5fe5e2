#pragma once

#include "app/sorvaly_app.h"
#include "core/network/api_client_factory.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AgoraFastboardHost;
class QFileDialog;
class QPushButton;
class ClassroomSessionController;
class ScoreboardPage;
class StudentDualTrackLayout;
class TeacherLessonView;

// One program window taking part in a lesson, driven the way its user would:
// through the home page, the classroom pages, their buttons, dialogs and
// boards. Every step waits for its visible outcome and says whether it came.
// Used by the end-to-end lesson test and the two-window demo.
class LessonWindow
{
public:
    static constexpr int wait = 30000;

    explicit LessonWindow(const ApiClientFactory &apiClientFactory = defaultApiClientFactory());

    SorvalyApp &window() { return m_window; }
    QString location() const;
    // The page shown, or null.
    QWidget *page() const;
    // The page's current transient notice, empty when none.
    QString notice() const;
    // The file dialog shown over the window, or null.
    QFileDialog *fileDialog() const;
    // The controller of the classroom page shown, or null.
    ClassroomSessionController *controller() const;
    TeacherLessonView *teacherView() const;
    StudentDualTrackLayout *studentLayout() const;

    // --- Home ---
    bool acceptConsent();
    // The new room's code, or none.
    std::optional<QString> createRoom();
    bool joinRoom(const QString &code);

    // --- Connection ---
    // The room connection banner's message, empty while it is hidden.
    QString connectionBannerText() const;
    // Presses the banner's "重新连接" once it shows.
    bool pressReconnect();

    // --- Boards ---
    // The interactive board of the lecture track (the teacher's main board) and
    // a student's own answer board, or null when not shown.
    AgoraFastboardHost *lectureBoard() const;
    AgoraFastboardHost *answerBoard() const;
    // A zig-zag on the interactive board once it has joined its room and takes input.
    bool drawOnLectureBoard();
    bool drawOnAnswerBoard();
    // Waits until the board shows at least `count` elements: "lecture" (the
    // lecture track or the teacher's main board), "answer" (the student's own).
    bool awaitElements(const QString &board, int count);
    // The lecture board's toolbar once the board has joined its room and takes input, or null.
    QWidget *awaitLectureBoardToolbar();

    // --- Teacher ---
    // "共享" (shared) or the focus tab of the student with this name.
    bool clickFocusTab(const QString &name);
    bool switchCollaboration(bool enabled);
    // Taps the bank's first hit from the side rail: shown to the room, given
    // to the patrolled student, or to the students selected in the member list.
    bool pushFirstQuestion();
    bool scoreFocusedStudent(int score);
    // Opens the member list, switches on batch selection, ticks these names and closes the list.
    bool selectStudents(const QStringList &names);
    bool renameStudent(const QString &name, const QString &newName);
    bool openScoreboard();
    // Presses the open scoreboard's export button and waits for its save dialog.
    bool startScoresExport();
    // Exports the scoreboard's CSV file to `path`; the file's text, or none.
    std::optional<QByteArray> exportScores(const QString &path);
    bool closeScoreboard();
    bool endRoom();

    // --- Student ---
    bool awaitAssignedQuestion();
    std::optional<QString> awaitScoreNotice();
    bool awaitHome();

private:
    ScoreboardPage *scoreboard() const;
    bool draw(AgoraFastboardHost *host);
    void chooseRole(const QString &role);
    bool pressUntil(QPushButton *button, const std::function<bool()> &entered);

    SorvalyApp m_window;
};
