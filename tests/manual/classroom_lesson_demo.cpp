// A whole lesson in two program windows under a display (for example
// xvfb-run): a fresh sorvaly-server on the build's origin, a teacher window
// and a student window, each its own process with its own preference store.
// The teacher creates the room and the student joins with its code through
// the home page; then the teacher draws on "共享讲评", the student writes on
// "我的答题" and the teacher patrols it, collaboration lets the student
// write on the lecture board, a question goes to the room and one to the
// student, a score is given, the scoreboard opens, each window is shown
// 600 and 599 pixels wide, and the room ends. Each step is saved as a screenshot of the whole screen
// into the directory given as the first argument. Not a test.
//
// Run as: classroom_lesson_demo <directory> (the orchestrator). It starts
// itself twice with "--member <name>" and drives each window by commands on
// its standard input, one per line, answered "ok [...]" or "fail <why>".

#include "support/widget_lookup.h"

#include "app/app_locale.h"
#include "app/app_router.h"
#include "app/sorvaly_app.h"
#include "app/theme.h"
#include "core/config/app_config.h"
#include "fastboard/fast_room_controller.h"
#include "fastboard/view/fast_room_view.h"
#include "features/classroom/classroom_landscape_layout.h"
#include "features/classroom/classroom_left_rail_action.h"
#include "features/classroom/collaboration_toggle.h"
#include "features/classroom/score_notice_banner.h"
#include "features/classroom/student_classroom_page.h"
#include "features/classroom/student_dual_track_layout.h"
#include "features/classroom/student_lesson_view.h"
#include "features/classroom/teacher_classroom_page.h"
#include "features/classroom/teacher_lesson_view.h"
#include "features/classroom/teacher_patrol_side_panel.h"
#include "features/classroom/teacher_top_bar.h"
#include "features/questions/formula_web_engine.h"
#include "features/questions/question_item_tile.h"
#include "features/questions/question_list_panel.h"
#include "features/scoring/score_dialog.h"
#include "features/whiteboard/agora_fastboard_host.h"
#include "features/whiteboard/classroom_whiteboard_surface.h"
#include "session/classroom/classroom_session_controller.h"
#include "ui/chip.h"
#include "ui/icons.h"
#include "ui/message_dialog.h"
#include "ui/themed_button.h"
#include "ui/toggle_switch.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 30000;

bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kWait);
}

// --- One program window, driven from its standard input ---------------------

class Member
{
public:
    Member()
        : m_window(createAppTheme())
    {
        m_window.show();
    }

    // Runs one command; the answer to print.
    QString run(const QStringList &words)
    {
        const QString command = words.value(0);
        const QString argument = words.value(1);
        if (command == u"place"_s) {
            m_window.setGeometry(words.value(1).toInt(), words.value(2).toInt(), words.value(3).toInt(),
                                 words.value(4).toInt());
            return settle();
        }
        if (command == u"consent"_s)
            return consent();
        if (command == u"create"_s)
            return create();
        if (command == u"join"_s)
            return join(argument);
        if (command == u"draw-lecture"_s)
            return draw(lectureBoard());
        if (command == u"draw-answer"_s)
            return draw(studentLayout() ? studentLayout()->answerBoard()->host() : nullptr);
        if (command == u"await-strokes"_s)
            return awaitStrokes(argument, words.value(2).toInt());
        if (command == u"patrol"_s)
            return clickFocusTab(argument);
        if (command == u"collaboration"_s)
            return switchCollaboration();
        if (command == u"push-question"_s)
            return pushQuestion();
        if (command == u"await-assigned"_s)
            return waitFor([this] { return studentLayout() && studentLayout()->assignedQuestion(); }) ? ok() : fail();
        if (command == u"score"_s)
            return score();
        if (command == u"await-score"_s)
            return waitFor([this] { return studentLayout() && studentLayout()->scoreBanner()->isVisible(); })
                ? ok(studentLayout()->scoreBanner()->message())
                : fail();
        if (command == u"scoreboard"_s)
            return scoreboard(argument == u"open"_s);
        if (command == u"end"_s)
            return endRoom();
        if (command == u"await-home"_s)
            return waitFor([this] { return m_window.router()->currentLocation() == u"/"_s; }) ? settle() : fail();
        return u"fail unknown command"_s;
    }

private:
    static QString ok(const QString &detail = QString()) { return detail.isEmpty() ? u"ok"_s : u"ok "_s + detail; }
    static QString fail(const QString &why = u"timed out"_s) { return u"fail "_s + why; }

    // Lets layouts, animations and fades end before a screenshot.
    QString settle()
    {
        QTest::qWait(400);
        return ok();
    }

    QWidget *page() const { return m_window.router()->currentPage(); }
    TeacherLessonView *teacherView() const
    {
        auto *teacher = qobject_cast<TeacherClassroomPage *>(page());
        return teacher ? teacher->lessonView() : nullptr;
    }
    StudentDualTrackLayout *studentLayout() const
    {
        auto *student = qobject_cast<StudentClassroomPage *>(page());
        return student && student->lessonView() ? student->lessonView()->dualTrackLayout() : nullptr;
    }
    AgoraFastboardHost *lectureBoard() const
    {
        if (TeacherLessonView *view = teacherView())
            return view->mainBoard()->host();
        return studentLayout() ? studentLayout()->lectureBoard()->host() : nullptr;
    }

    QString consent()
    {
        if (!waitFor([this] { return buttonWithText(&m_window, u"同意并继续"_s) != nullptr; }))
            return fail(u"no consent dialog"_s);
        buttonWithText(&m_window, u"同意并继续"_s)->click();
        return settle();
    }

    void chooseRole(const QString &role)
    {
        for (QToolButton *button : page()->findChildren<QToolButton *>()) {
            if (button->text() == role)
                button->click();
        }
    }

    QString create()
    {
        chooseRole(u"教师"_s);
        buttonWithText(page(), u"创建房间"_s)->click();
        if (!waitFor([this] { return teacherView() != nullptr; }))
            return fail(u"no classroom"_s);
        settle();
        return ok(teacherView()->topBar()->state().roomCode);
    }

    QString join(const QString &code)
    {
        chooseRole(u"学生"_s);
        page()->findChild<QLineEdit *>(u"roomCodeField"_s)->setText(code);
        buttonWithText(page(), u"加入房间"_s)->click();
        if (!waitFor([this] { return studentLayout() != nullptr; }))
            return fail(u"no classroom"_s);
        return settle();
    }

    // A zig-zag across the board, once the board has joined its room and takes input.
    QString draw(AgoraFastboardHost *host)
    {
        if (!host || !waitFor([host] {
                return host->roomController() && host->roomController()->phase() == u"connected"_s
                    && host->roomController()->isWritable();
            }))
            return fail(u"board not writable"_s);
        QWidget *view = host->roomView();
        QPoint at(view->width() / 4, view->height() / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        for (int step = 0; step < 24; ++step) {
            at += QPoint(view->width() / 60, (step % 8 < 4) ? -12 : 12);
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
            QTest::qWait(10);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        return settle();
    }

    // Waits until the lecture board ("lecture") or the teacher's main board
    // ("main") shows at least count elements.
    QString awaitStrokes(const QString &board, int count)
    {
        const auto shown = [this, board]() -> int {
            AgoraFastboardHost *host = board == u"answer"_s && studentLayout() ? studentLayout()->answerBoard()->host()
                                                                               : lectureBoard();
            return host && host->roomController() ? int(host->roomController()->scene().elements(0).size()) : 0;
        };
        return waitFor([&] { return shown() >= count; }) ? settle() : fail();
    }

    QString clickFocusTab(const QString &which)
    {
        TeacherLessonView *view = teacherView();
        const QList<Chip *> chips = view ? view->findChildren<Chip *>(u"focusTab"_s) : QList<Chip *>();
        if (chips.size() < 2)
            return fail(u"no focus tabs"_s);
        (which == u"shared"_s ? chips.front() : chips.at(1))->click();
        const bool patrol = which != u"shared"_s;
        return waitFor([view, patrol] { return view->patrolPanel()->isVisible() == patrol; }) ? settle() : fail();
    }

    QString switchCollaboration()
    {
        TeacherLessonView *view = teacherView();
        view->topBar()->collaborationToggle()->toggleSwitch()->click();
        return waitFor([view] { return view->topBar()->state().collaborationEnabled; }) ? settle() : fail();
    }

    // Opens the question bank at the side, searches and taps the first hit:
    // shown to the room, or assigned to the student while one is patrolled.
    QString pushQuestion()
    {
        TeacherLessonView *view = teacherView();
        if (!view->sideQuestionBank())
            QTest::mouseClick(view->layoutFrame()->railButtons().front(), Qt::LeftButton);
        if (!waitFor([view] { return view->sideQuestionBank() != nullptr; }))
            return fail(u"no question bank"_s);
        QuestionListPanel *bank = view->sideQuestionBank();
        if (bank->tiles().isEmpty()) {
            bank->findChild<QPushButton *>(u"questionSearchButton"_s)->click();
            if (!waitFor([bank] { return !bank->tiles().isEmpty(); }))
                return fail(u"no hits"_s);
        }
        QTest::mouseClick(bank->tiles().front(), Qt::LeftButton);
        return settle();
    }

    QString score()
    {
        TeacherLessonView *view = teacherView();
        QPushButton *button = buttonWithText(view->patrolPanel(), u"打分"_s);
        if (!waitFor([button] { return button->isVisible(); }))
            return fail(u"no question assigned"_s);
        button->click();
        if (!waitFor([view] { return view->findChild<ScoreDialog *>() != nullptr; }))
            return fail(u"no score dialog"_s);
        settle();
        view->findChild<ScoreDialog *>()->accept();
        return settle();
    }

    QString scoreboard(bool open)
    {
        if (open) {
            teacherView()->topBar()->scoreboardButton()->click();
            return settle();
        }
        m_window.router()->pop();
        return settle();
    }

    QString endRoom()
    {
        TeacherLessonView *view = teacherView();
        view->topBar()->endButton()->click();
        if (!waitFor([view] { return !openDialogs(view).isEmpty(); }))
            return fail(u"no dialog"_s);
        settle();
        openDialogs(view).front()->acceptButton()->click();
        return waitFor([this] { return m_window.router()->currentLocation() == u"/"_s; }) ? settle() : fail();
    }

    static QList<MessageDialog *> openDialogs(const QWidget *root)
    {
        QList<MessageDialog *> shown;
        for (MessageDialog *dialog : root->findChildren<MessageDialog *>()) {
            if (dialog->isVisible())
                shown << dialog;
        }
        return shown;
    }

    SorvalyApp m_window;
};

int runMember()
{
    Member member;
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::quit();
            return;
        }
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        const QString answer = member.run(words);
        std::printf("%s\n", answer.toUtf8().constData());
        std::fflush(stdout);
        input.setEnabled(true);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}

// --- The orchestrator -------------------------------------------------------

class MemberProcess
{
public:
    MemberProcess(const QString &name, const QString &profile)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each window keeps its preferences in a store of its own.
        environment.insert(u"XDG_CONFIG_HOME"_s, profile + u"/config"_s);
        environment.insert(u"XDG_DATA_HOME"_s, profile + u"/data"_s);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {u"--member"_s, name});
        m_name = name;
        if (!readAnswer().startsWith(u"ready"_s))
            throw std::runtime_error("member did not start");
    }

    ~MemberProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    // Sends one command; its answer after "ok", or throws.
    QString send(const QString &command)
    {
        std::printf("%s: %s\n", qPrintable(m_name), qPrintable(command));
        m_process.write((command + u'\n').toUtf8());
        const QString answer = readAnswer();
        std::printf("  -> %s\n", qPrintable(answer));
        std::fflush(stdout);
        if (!answer.startsWith(u"ok"_s))
            throw std::runtime_error(qPrintable(m_name + u": "_s + command + u" → "_s + answer));
        return answer.mid(3);
    }

private:
    QString readAnswer()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return u"fail no answer"_s;
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_name;
};

int runLesson(const QDir &shots)
{
    QTemporaryDir scratch;
    const QString server = QCoreApplication::applicationDirPath() + u"/../../server/sorvaly-server"_s;
    const QUrl origin(AppConfig::serverOrigin());
    QProcess serverProcess;
    serverProcess.setProcessChannelMode(QProcess::MergedChannels);
    serverProcess.start(server,
                        {u"--host"_s, origin.host(), u"--port"_s, QString::number(origin.port()), u"--data-dir"_s,
                         scratch.filePath(u"server"_s)});
    if (!serverProcess.waitForReadyRead(10000) || !serverProcess.readAll().contains("listening on")) {
        std::fprintf(stderr, "sorvaly-server did not start on %s\n", qPrintable(origin.toString()));
        return 1;
    }

    int shot = 0;
    const auto screenshot = [&](const QString &name) {
        const QString file = shots.filePath(QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QChar(u'0')).arg(name));
        QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, file});
        std::printf("screenshot %s\n", qPrintable(file));
    };

    try {
        MemberProcess teacher(u"teacher"_s, scratch.filePath(u"teacher"_s));
        MemberProcess student(u"student"_s, scratch.filePath(u"student"_s));
        const auto placeWide = [&] {
            teacher.send(u"place 0 0 940 760"_s);
            student.send(u"place 960 0 940 760"_s);
        };
        placeWide();
        teacher.send(u"consent"_s);
        student.send(u"consent"_s);
        const QString code = teacher.send(u"create"_s);
        student.send(u"join "_s + code);
        screenshot(u"joined"_s);

        teacher.send(u"draw-lecture"_s);
        student.send(u"await-strokes lecture 1"_s);
        screenshot(u"teacher-draws-on-the-lecture-board"_s);

        student.send(u"draw-answer"_s);
        teacher.send(u"patrol student"_s);
        teacher.send(u"await-strokes main 1"_s);
        screenshot(u"teacher-patrols-the-answer-board"_s);

        teacher.send(u"patrol shared"_s);
        teacher.send(u"collaboration"_s);
        student.send(u"draw-lecture"_s);
        teacher.send(u"await-strokes main 2"_s);
        screenshot(u"student-writes-on-the-lecture-board"_s);

        teacher.send(u"push-question"_s);
        screenshot(u"question-shown-to-the-room"_s);
        teacher.send(u"patrol student"_s);
        teacher.send(u"push-question"_s);
        student.send(u"await-assigned"_s);
        screenshot(u"question-assigned-to-the-student"_s);

        teacher.send(u"score"_s);
        student.send(u"await-score"_s);
        screenshot(u"scored"_s);
        teacher.send(u"scoreboard open"_s);
        screenshot(u"scoreboard"_s);
        teacher.send(u"scoreboard close"_s);

        // Both pages at the last width of the wide form and the first of the narrow one.
        teacher.send(u"place 0 0 600 760"_s);
        student.send(u"place 620 0 599 760"_s);
        screenshot(u"teacher-600-student-599"_s);
        teacher.send(u"place 0 0 599 760"_s);
        student.send(u"place 620 0 600 760"_s);
        screenshot(u"teacher-599-student-600"_s);
        placeWide();

        teacher.send(u"end"_s);
        student.send(u"await-home"_s);
        screenshot(u"room-ended"_s);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "lesson stopped: %s\n", error.what());
        screenshot(u"stopped"_s);
        serverProcess.terminate();
        serverProcess.waitForFinished();
        return 1;
    }
    serverProcess.terminate();
    serverProcess.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool member = argc >= 3 && QByteArray(argv[1]) == "--member";
    // Set up as the program sets itself up.
    if (member)
        prepareFormulaWebEngine();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Korvid"_s);
    QApplication::setApplicationName(u"Sorvaly"_s);
    if (member) {
        installAppLocale(app);
        registerMaterialIconFont();
        applyAppTheme(app, createAppTheme());
        return runMember();
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: classroom_lesson_demo <directory for screenshots>\n");
        return 2;
    }
    return runLesson(QDir(QString::fromLocal8Bit(argv[1])));
}
