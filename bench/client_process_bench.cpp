// The program as its user meets it, each figure taken from processes of its own:
//
//  * start-up: the real program started again and again with a fresh
//    profile, timed from its launch to the first paint of the home page,
//    against a bare Qt window (an application object and one shown widget)
//    started and timed the same way;
//  * an idle classroom page: a teacher and a student program enter a room of
//    a real sorvaly-server through their home pages and wait on their
//    classroom pages; their resident memory (with any processes they started)
//    against the same process on its home page, and whether any other
//    process was started.
//
// The orchestrator starts this program again in the role that
// SORVALY_BENCH_ROLE names: "program", "bare", "teacher" or "student". Run by
// scripts/bench.sh (Release build, offscreen platform).

#include "bench_table.h"
#include "event_loop_wait.h"
#include "lesson_window.h"
#include "process_status.h"
#include "support/test_server.h"

#include "app/run_sorvaly.h"
#include "wire/util/large_buffer_reuse.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartRuns = 9;
constexpr double kStartGoalMs = 600;
constexpr double kIdleGoalMegabytes = 150;
// How long a page is left alone before its memory is read.
constexpr auto kIdle = 5s;
const QByteArray kRoleVariable = QByteArrayLiteral("SORVALY_BENCH_ROLE");
const QByteArray kApiVariable = QByteArrayLiteral("SORVALY_BENCH_API");
const QByteArray kCodeVariable = QByteArrayLiteral("SORVALY_BENCH_CODE");

// The monotonic clock, which every process of the machine shares, in ns.
qint64 nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// --- Children ---------------------------------------------------------------

// Prints the clock when a widget of the class first paints, then ends the event loop.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(const char *className, QObject *parent)
        : QObject(parent)
        , m_className(className)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->inherits(m_className)) {
            m_seen = true;
            std::printf("shown %lld\n", static_cast<long long>(nowNanoseconds()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    const char *m_className;
    bool m_seen = false;
};

// In the "program" role the program's own start-up runs; this watches it from
// the moment its application object exists.
void watchHomePage()
{
    if (qgetenv(kRoleVariable) == "program")
        qApp->installEventFilter(new FirstPaintWatch("HomePage", qApp));
}
Q_COREAPP_STARTUP_FUNCTION(watchHomePage)

int bareWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.installEventFilter(new FirstPaintWatch("QWidget", &application));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return application.exec();
}

void printMemory(const char *phase)
{
    const ProcessTreeMemory memory = processTreeMemory(QCoreApplication::applicationPid());
    std::printf("%s %.1f %d\n", phase, memory.rssMegabytes, memory.processes);
    std::fflush(stdout);
}

// A teacher creates the room and prints its code; a student joins the room
// whose code it was given. Each prints its memory on the home page and then
// on the idle classroom page, and stays until it is ended.
int classroomMember(int argc, char **argv, bool teacher)
{
    keepLargeBuffersForReuse(); // as the program does
    QApplication application(argc, argv);
    setUpApplication(application);
    const QString api = qEnvironmentVariable(kApiVariable.constData());
    LessonWindow window([api] { return std::make_unique<ApiClient>(api); });
    window.window().resize(1280, 800);
    if (!window.acceptConsent())
        return 1;
    runFor(kIdle);
    printMemory("home");
    if (teacher) {
        const std::optional<QString> code = window.createRoom();
        if (!code)
            return 1;
        std::printf("code %s\n", qPrintable(*code));
        std::fflush(stdout);
    } else if (!window.joinRoom(qEnvironmentVariable(kCodeVariable.constData()))) {
        return 1;
    }
    runFor(kIdle);
    printMemory("classroom");
    return application.exec();
}

// --- Orchestrator -----------------------------------------------------------

// A child in a role, its output read line by line.
class Child
{
public:
    Child(const QString &role, const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
    {
        QProcessEnvironment environment = base;
        environment.insert(QString::fromLatin1(kRoleVariable), role);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    void start(const QStringList &arguments = {})
    {
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
    }

    // The words of the next line that starts with `key`, after the key; none when the child ends first.
    std::optional<QStringList> await(const QString &key)
    {
        for (;;) {
            while (!m_process.canReadLine()) {
                if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(120000))
                    return std::nullopt;
            }
            QStringList words = QString::fromUtf8(m_process.readLine()).simplified().split(QLatin1Char(' '));
            if (words.takeFirst() == key)
                return words;
        }
    }

    QString profile() const { return m_profile.path(); }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
};

// Milliseconds from the launch of a child in the role to its first paint; none when it never painted.
std::optional<double> timeStart(const QString &role)
{
    Child child(role);
    const qint64 launched = nowNanoseconds();
    child.start({QStringLiteral("--profile"), child.profile()});
    const std::optional<QStringList> shown = child.await(QStringLiteral("shown"));
    if (!shown || shown->isEmpty())
        return std::nullopt;
    return double(shown->first().toLongLong() - launched) / 1e6;
}

// The median of the runs after a first one that warms the disk cache.
std::optional<double> medianStart(const QString &role)
{
    std::vector<double> runs;
    for (int i = 0; i <= kStartRuns; ++i) {
        const std::optional<double> ms = timeStart(role);
        if (!ms)
            return std::nullopt;
        if (i > 0)
            runs.push_back(*ms);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("start-up (%s): min %.0f ms, median %.0f ms, max %.0f ms of %d runs\n", qPrintable(role), runs.front(),
                runs[runs.size() / 2], runs.back(), kStartRuns);
    return runs[runs.size() / 2];
}

int startUp()
{
    const std::optional<double> program = medianStart(QStringLiteral("program"));
    const std::optional<double> bare = medianStart(QStringLiteral("bare"));
    if (!program || !bare) {
        std::printf("a child did not paint\n");
        return 1;
    }
    printTableRow({"program start-up to the home page painted (median)", format(*program, 0, "ms"),
                   "bare Qt window " + format(*bare, 0, "ms"), "under " + format(kStartGoalMs, 0, "ms"),
                   *program < kStartGoalMs});
    return 0;
}

// A member's memory on its home page and on its idle classroom page: MB and process count.
struct MemberMemory
{
    double homeMegabytes = 0;
    double classroomMegabytes = 0;
    int classroomProcesses = 0;
};

// From the words of a child's "home" and "classroom" lines.
std::optional<MemberMemory> memoryFrom(const std::optional<QStringList> &home,
                                       const std::optional<QStringList> &classroom)
{
    if (!home || !classroom || home->size() < 2 || classroom->size() < 2)
        return std::nullopt;
    return MemberMemory{home->at(0).toDouble(), classroom->at(0).toDouble(), classroom->at(1).toInt()};
}

void printIdleRow(const char *role, const MemberMemory &memory)
{
    const bool otherProcesses = memory.classroomProcesses > 1;
    printTableRow({std::string("idle classroom page of the ") + role + ", resident memory",
                   format(memory.classroomMegabytes, 1, "MB") + (otherProcesses ? " (other processes started)" : ""),
                   "home page " + format(memory.homeMegabytes, 1, "MB"),
                   "under " + format(kIdleGoalMegabytes, 0, "MB") + ", one process",
                   memory.classroomMegabytes < kIdleGoalMegabytes && !otherProcesses});
}

int idleClassroom()
{
    TestServer server;
    if (!server.start())
        return 1;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kApiVariable), server.apiBaseUrl());
    Child teacher(QStringLiteral("teacher"), environment);
    teacher.start();
    const std::optional<QStringList> teacherHome = teacher.await(QStringLiteral("home"));
    const std::optional<QStringList> code = teacher.await(QStringLiteral("code"));
    if (!code || code->isEmpty()) {
        std::printf("the teacher did not create a room\n");
        return 1;
    }
    environment.insert(QString::fromLatin1(kCodeVariable), code->first());
    Child student(QStringLiteral("student"), environment);
    student.start();
    const std::optional<MemberMemory> teacherMemory = memoryFrom(teacherHome,
                                                                 teacher.await(QStringLiteral("classroom")));
    const std::optional<QStringList> studentHome = student.await(QStringLiteral("home"));
    const std::optional<MemberMemory> studentMemory = memoryFrom(studentHome,
                                                                 student.await(QStringLiteral("classroom")));
    if (!teacherMemory || !studentMemory) {
        std::printf("a member did not reach its classroom page\n");
        return 1;
    }
    printIdleRow("teacher", *teacherMemory);
    printIdleRow("student", *studentMemory);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray role = qgetenv(kRoleVariable);
    if (role == "program")
        return runSorvaly(argc, argv);
    if (role == "bare")
        return bareWindow(argc, argv);
    if (role == "teacher" || role == "student")
        return classroomMember(argc, argv, role == "teacher");

    QCoreApplication application(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int failures = 0;
    if (only.isEmpty() || only == QLatin1String("start"))
        failures += startUp();
    if (only.isEmpty() || only == QLatin1String("idle"))
        failures += idleClassroom();
    return failures == 0 ? 0 : 1;
}
