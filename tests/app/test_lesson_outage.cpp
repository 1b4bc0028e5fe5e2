// A lesson in the program's own windows whose server goes away for longer
// than every back-off of the room socket and the interactive boards, with
// the program's own timings: every window says that the connection failed,
// comes back by itself once the server is there again (or at once when asked)
// and holds the lesson as it was, with what was drawn during the outage.
#include "lesson_window.h"

#include "core/persistence/app_preferences.h"
#include "fastboard/fast_room_controller.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "session/classroom/classroom_session_controller.h"
#include "session/classroom/classroom_test_rig.h"
#include "support/test_theme.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = LessonWindow::wait;
// Longer than the room socket's back-off (15 s) and the boards' (15 s).
constexpr int kOutageMs = 60000;
// How soon after the server's return every window must be back by itself.
constexpr int kReturnMs = 40000;

qsizetype elementsOn(const AgoraFastboardHost *host)
{
    if (!host || !host->roomController())
        return -1;
    return qsizetype(host->roomController()->scene().elements(0).size());
}

bool boardUp(const AgoraFastboardHost *host)
{
    return !host
        || (host->roomController() && host->roomController()->phase() == u"connected"_s && !host->connectionError());
}

bool boardShowsFailure(const AgoraFastboardHost *host)
{
    return !host || host->connectionError().value_or(QString()).startsWith(u"白板连接失败："_s);
}

// What a window holds of the lesson, one line per part, so that a difference names its part.
QStringList lessonSeenBy(const LessonWindow &window)
{
    const ClassroomSessionController &room = *window.controller();
    QStringList names;
    for (auto it = room.members().memberDisplayNames().cbegin(); it != room.members().memberDisplayNames().cend(); ++it)
        names.append(it.key() + u'=' + it.value());
    return {
        u"members %1: %2"_s.arg(room.members().memberCount()).arg(names.join(u' ')),
        u"collaboration %1"_s.arg(room.boards().collaborationEnabled()),
        u"question %1"_s.arg(room.questions().currentQuestion() ? room.questions().currentQuestion()->itemId
                                                                : u"none"_s),
        u"lecture board %1"_s.arg(elementsOn(window.lectureBoard())),
        u"answer board %1"_s.arg(elementsOn(window.answerBoard())),
    };
}

// The banner states from the last `failed` on.
QList<ConnectionBannerState> sinceLastFailure(const BannerLog &log)
{
    const qsizetype last = log.states().lastIndexOf(ConnectionBannerState::failed);
    return last < 0 ? QList<ConnectionBannerState>{} : log.states().mid(last);
}

struct Lesson
{
    ClassroomRig rig{ClassroomRig::level(3, u"agora"_s)};
    QTemporaryDir files;
    std::unique_ptr<LessonWindow> teacher;
    std::vector<std::unique_ptr<LessonWindow>> students;

    // The teacher's room with `studentCount` students, the lecture board and
    // every answer board drawn on, a question shown to the room.
    bool open(int studentCount)
    {
        if (!rig.start())
            return false;
        AppPreferences::setStoreDirectory(files.filePath(u"profile"_s));
        teacher = std::make_unique<LessonWindow>(rig.apiClientFactory());
        const std::optional<QString> code = teacher->acceptConsent() ? teacher->createRoom() : std::nullopt;
        if (!code)
            return false;
        for (int i = 0; i < studentCount; ++i) {
            students.push_back(std::make_unique<LessonWindow>(rig.apiClientFactory()));
            if (!students.back()->joinRoom(*code) || !students.back()->drawOnAnswerBoard())
                return false;
        }
        if (!teacher->drawOnLectureBoard() || !teacher->pushFirstQuestion())
            return false;
        return QTest::qWaitFor(
            [this] {
                return everyWindow([](const LessonWindow &window) {
                    return elementsOn(window.lectureBoard()) == 1
                        && window.controller()->questions().currentQuestion().has_value();
                });
            },
            kWait);
    }

    bool everyWindow(const std::function<bool(const LessonWindow &)> &holds) const
    {
        if (!holds(*teacher))
            return false;
        for (const auto &student : students) {
            if (!holds(*student))
                return false;
        }
        return true;
    }

    std::vector<LessonWindow *> windows() const
    {
        std::vector<LessonWindow *> all{teacher.get()};
        for (const auto &student : students)
            all.push_back(student.get());
        return all;
    }
};

bool connectionFailed(const LessonWindow &window)
{
    return window.controller()->bannerState() == ConnectionBannerState::failed
        && window.connectionBannerText().startsWith(u"连接失败，"_s);
}

bool backInTheRoom(const LessonWindow &window)
{
    return window.controller()->connectionState() == WsConnectionState::connected && boardUp(window.lectureBoard())
        && boardUp(window.answerBoard());
}

void drawOn(FastRoomController &board, QPointF from)
{
    board.pointerBegin(from);
    for (int i = 1; i <= 5; ++i)
        board.pointerMove(from + QPointF(i * 6.0, i * 4.0));
    board.pointerEnd();
}

} // namespace

class TestLessonOutage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyTestTheme()); }

    // The server is killed and kept away a minute: each window shows
    // "连接失败" with its countdown and the boards their failure screen, a
    // stroke finished on the lecture board meanwhile waits in its engine, and
    // after the restart everything is back without a click, the stroke included.
    void serverAwayForAMinuteComesBackByItself()
    {
        Lesson lesson;
        QVERIFY(lesson.open(2));
        std::vector<QStringList> before;
        std::vector<std::unique_ptr<BannerLog>> banners;
        for (LessonWindow *window : lesson.windows()) {
            before.push_back(lessonSeenBy(*window));
            banners.push_back(std::make_unique<BannerLog>(*window->controller()));
        }

        lesson.rig.server().kill();
        QElapsedTimer away;
        away.start();
        QVERIFY(QTest::qWaitFor([&] { return lesson.everyWindow(connectionFailed); }, kOutageMs));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return lesson.everyWindow([](const LessonWindow &window) {
                    return boardShowsFailure(window.lectureBoard()) && boardShowsFailure(window.answerBoard());
                });
            },
            kOutageMs));
        drawOn(*lesson.teacher->lectureBoard()->roomController(), QPointF(-120, 40));
        QTest::qWait(int(std::max<qint64>(0, kOutageMs - away.elapsed())));
        QVERIFY(lesson.rig.server().restart());

        QVERIFY(QTest::qWaitFor([&] { return lesson.everyWindow(backInTheRoom); }, kReturnMs));
        const std::vector<LessonWindow *> windows = lesson.windows();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            QStringList expected = before[i];
            expected[3] = u"lecture board 2"_s; // the stroke drawn while away
            QTRY_COMPARE_WITH_TIMEOUT(lessonSeenBy(*windows[i]), expected, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(
                sinceLastFailure(*banners[i]),
                (QList<ConnectionBannerState>{ConnectionBannerState::failed, ConnectionBannerState::reconnecting,
                                              ConnectionBannerState::restored, ConnectionBannerState::hidden}),
                kWait);
        }
    }

    // "重新连接" pressed while the server is still away runs a new attempt
    // sequence that fails again; pressed once it is back, the student's room
    // returns at once instead of at its next attempt half a minute later.
    void reconnectPressedDuringTheOutage()
    {
        Lesson lesson;
        QVERIFY(lesson.open(1));
        LessonWindow &student = *lesson.students.front();

        lesson.rig.server().kill();
        QVERIFY(QTest::qWaitFor([&] { return lesson.everyWindow(connectionFailed); }, kOutageMs));
        QVERIFY(student.pressReconnect());
        QTRY_COMPARE_WITH_TIMEOUT(student.connectionBannerText(), u"连接中断，正在重连…"_s, kWait);
        QVERIFY(QTest::qWaitFor([&] { return connectionFailed(student); }, kOutageMs));

        QVERIFY(lesson.rig.server().restart());
        // Its next attempt of its own is still far off: only the button brings it back now.
        QVERIFY(student.controller()->timeToReconnect() > std::chrono::seconds(20));
        QVERIFY(student.pressReconnect());
        QTRY_COMPARE_WITH_TIMEOUT(student.controller()->connectionState(), WsConnectionState::connected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(student.connectionBannerText(), u"连接已恢复"_s, kWait);
        // The teacher, who pressed nothing, comes back at its own next attempt.
        QVERIFY(QTest::qWaitFor([&] { return backInTheRoom(*lesson.teacher); }, kReturnMs));
    }
};

QTEST_MAIN(TestLessonOutage)
#include "test_lesson_outage.moc"
