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

#include "lesson_window.h"

#include "app/run_sorvaly.h"
#include "core/config/app_config.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// --- One program window, driven from its standard input ---------------------

// Runs one command on the window; the answer to print.
QString run(LessonWindow &window, const QStringList &words)
{
    const QString command = words.value(0);
    const QString argument = words.value(1);
    const auto answer = [](bool done, const QString &detail = QString()) {
        // Lets layouts, animations and fades end before a screenshot.
        QTest::qWait(400);
        return done ? (detail.isEmpty() ? u"ok"_s : u"ok "_s + detail) : u"fail"_s;
    };
    if (command == u"place"_s) {
        window.window().setGeometry(words.value(1).toInt(), words.value(2).toInt(), words.value(3).toInt(),
                                    words.value(4).toInt());
        return answer(true);
    }
    if (command == u"consent"_s)
        return answer(window.acceptConsent());
    if (command == u"create"_s) {
        const std::optional<QString> code = window.createRoom();
        return answer(code.has_value(), code.value_or(QString()));
    }
    if (command == u"join"_s)
        return answer(window.joinRoom(argument));
    if (command == u"draw-lecture"_s)
        return answer(window.drawOnLectureBoard());
    if (command == u"draw-answer"_s)
        return answer(window.drawOnAnswerBoard());
    if (command == u"await-elements"_s)
        return answer(window.awaitElements(argument, words.value(2).toInt()));
    if (command == u"focus"_s)
        return answer(window.clickFocusTab(argument));
    if (command == u"collaboration"_s)
        return answer(window.switchCollaboration(true));
    if (command == u"push-question"_s)
        return answer(window.pushFirstQuestion());
    if (command == u"await-assigned"_s)
        return answer(window.awaitAssignedQuestion());
    if (command == u"score"_s)
        return answer(window.scoreFocusedStudent(argument.toInt()));
    if (command == u"await-score"_s) {
        const std::optional<QString> notice = window.awaitScoreNotice();
        return answer(notice.has_value(), notice.value_or(QString()));
    }
    if (command == u"scoreboard"_s)
        return answer(argument == u"open"_s ? window.openScoreboard() : window.closeScoreboard());
    if (command == u"end"_s)
        return answer(window.endRoom());
    if (command == u"await-home"_s)
        return answer(window.awaitHome());
    return u"fail unknown command"_s;
}

int runMember()
{
    LessonWindow window;
    QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::quit();
            return;
        }
        const QStringList words = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        const QString answer = run(window, words);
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

    // Sends one command; its answer after "ok", or none when it failed.
    std::optional<QString> send(const QString &command)
    {
        std::printf("%s: %s\n", qPrintable(m_name), qPrintable(command));
        m_process.write((command + u'\n').toUtf8());
        const QString answer = readAnswer();
        std::printf("  -> %s\n", qPrintable(answer));
        std::fflush(stdout);
        if (!answer.startsWith(u"ok"_s))
            return std::nullopt;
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
    const std::function<void(const QString &)> screenshot = [&](const QString &name) {
        const QString file = shots.filePath(QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QChar(u'0')).arg(name));
        QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, file});
        std::printf("screenshot %s\n", qPrintable(file));
    };

    try {
        MemberProcess teacherProcess(u"teacher"_s, scratch.filePath(u"teacher"_s));
        MemberProcess studentProcess(u"student"_s, scratch.filePath(u"student"_s));
        // A failed step is photographed while both windows still show it.
        struct Step
        {
            MemberProcess &process;
            const std::function<void(const QString &)> &screenshot;
            QString send(const QString &command)
            {
                const std::optional<QString> answer = process.send(command);
                if (!answer) {
                    screenshot(u"stopped"_s);
                    throw std::runtime_error(qPrintable(command + u" failed"_s));
                }
                return *answer;
            }
        };
        Step teacher{teacherProcess, screenshot};
        Step student{studentProcess, screenshot};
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
        student.send(u"await-elements lecture 1"_s);
        screenshot(u"teacher-draws-on-the-lecture-board"_s);

        student.send(u"draw-answer"_s);
        teacher.send(u"focus 学生"_s);
        teacher.send(u"await-elements lecture 1"_s);
        screenshot(u"teacher-patrols-the-answer-board"_s);

        teacher.send(u"focus 共享"_s);
        teacher.send(u"collaboration"_s);
        student.send(u"draw-lecture"_s);
        teacher.send(u"await-elements lecture 2"_s);
        screenshot(u"student-writes-on-the-lecture-board"_s);

        teacher.send(u"push-question"_s);
        screenshot(u"question-shown-to-the-room"_s);
        teacher.send(u"focus 学生"_s);
        teacher.send(u"push-question"_s);
        student.send(u"await-assigned"_s);
        screenshot(u"question-assigned-to-the-student"_s);

        teacher.send(u"score 80"_s);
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
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Korvid"_s);
    QApplication::setApplicationName(u"Sorvaly"_s);
    if (member) {
        setUpApplication(app);
        return runMember();
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: classroom_lesson_demo <directory for screenshots>\n");
        return 2;
    }
    return runLesson(QDir(QString::fromLocal8Bit(argv[1])));
}
