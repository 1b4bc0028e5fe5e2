#include "cluster_process.h"
#include "lesson_load.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kProcesses = 3;
// Generous deadlines for final states; the 10 s of a take-over is asserted apart.
constexpr int kSettleMs = 60000;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A lesson on the cluster: its rooms, with every member writing in turn, one
// write every few milliseconds over all of them (each member about once a second).
class Lesson
{
public:
    explicit Lesson(const QString &origin)
        : m_origin(origin)
    {
        m_writer.setInterval(std::chrono::milliseconds(4));
        QObject::connect(&m_writer, &QTimer::timeout, [this] {
            const std::vector<LoadMember *> all = members();
            all.at(m_next++ % all.size())->write();
        });
    }

    // Opens the rooms; false, with a warning, on a failure.
    bool open(int rooms, int students)
    {
        for (int i = 0; i < rooms; ++i) {
            auto room = std::make_unique<LoadRoom>();
            if (!room->open(m_origin, students, QStringLiteral("r%1").arg(i))) {
                qWarning("room %d could not be opened through the front", i);
                return false;
            }
            m_rooms.push_back(std::move(room));
        }
        return true;
    }

    std::vector<LoadMember *> members() const
    {
        std::vector<LoadMember *> all;
        for (const auto &room : m_rooms) {
            const std::vector<LoadMember *> ofRoom = room->members();
            all.insert(all.end(), ofRoom.begin(), ofRoom.end());
        }
        return all;
    }
    const std::vector<std::unique_ptr<LoadRoom>> &rooms() const { return m_rooms; }

    void startWriting() { m_writer.start(); }
    void stopWriting() { m_writer.stop(); }
    // Ends every client: their connections close.
    void close() { m_rooms.clear(); }

    qsizetype acknowledgedPageWrites() const
    {
        qsizetype count = 0;
        for (const LoadMember *member : members())
            count += member->acknowledgedPageWrites();
        return count;
    }

    // True when every member has a page write acknowledged at or after `since`.
    bool everyMemberAcknowledgedSince(qint64 since) const
    {
        const std::vector<LoadMember *> all = members();
        return std::all_of(all.begin(), all.end(),
                           [since](const LoadMember *member) { return member->firstAcknowledgementAt(since) >= 0; });
    }
    bool everyMemberSettled() const
    {
        const std::vector<LoadMember *> all = members();
        return std::all_of(all.begin(), all.end(), [](const LoadMember *member) { return member->isSettled(); });
    }
    // The first member that is not connected, described; empty when all are.
    QString firstUnconnected() const
    {
        for (const LoadMember *member : members()) {
            if (!member->isConnected()) {
                return QStringLiteral("%1 (room channel %2, board %3)")
                    .arg(member->pageTags().value(0, QStringLiteral("a member")),
                         member->isChannelConnected() ? QStringLiteral("connected") : QStringLiteral("not connected"),
                         member->boardPhase());
            }
        }
        return {};
    }

    // The longest time from `since` to a room's first acknowledged write after it (ms).
    qint64 longestTimeToServe(qint64 since) const
    {
        qint64 longest = 0;
        for (const auto &room : m_rooms) {
            qint64 first = -1;
            for (const LoadMember *member : room->members()) {
                const qint64 at = member->firstAcknowledgementAt(since);
                if (at >= 0 && (first < 0 || at < first))
                    first = at;
            }
            longest = std::max(longest, first < 0 ? std::numeric_limits<qint64>::max() : first - since);
        }
        return longest;
    }

    // What the server lost or numbered twice of the acknowledged writes, described; empty when nothing.
    QString lostOrReused()
    {
        for (const auto &room : m_rooms) {
            for (const LoadMember *member : room->members()) {
                if (!member->reusedRevision().isEmpty())
                    return member->reusedRevision();
            }
            const QString lecture = missingTag(room->lecturePage(), *room->teacher);
            if (!lecture.isEmpty())
                return lecture;
            for (const auto &student : room->students) {
                const QString answer = missingTag(room->answerPage(student->clientId()), *student);
                if (!answer.isEmpty())
                    return answer;
            }
        }
        return missingBoardElement();
    }

private:
    // The first tag of the member's page that the stored page lacks.
    static QString missingTag(const HttpAnswer &stored, const LoadMember &member)
    {
        if (stored.status != 200)
            return QStringLiteral("the stored page of %1 could not be read: %2")
                .arg(member.pageTags().value(0))
                .arg(stored.status);
        for (const QString &tag : member.pageTags()) {
            if (!stored.body.contains(QStringLiteral("\"tag\":\"%1\"").arg(tag).toUtf8()))
                return QStringLiteral("the stored page lacks the acknowledged stroke %1").arg(tag);
        }
        return {};
    }

    // A fresh join of every board (as the teacher) must find every element its member drew.
    QString missingBoardElement()
    {
        struct Check
        {
            std::unique_ptr<FastRoomController> fresh;
            const LoadMember *member;
        };
        std::vector<Check> checks;
        for (const auto &room : m_rooms) {
            checks.push_back(
                {std::make_unique<FastRoomController>(room->teacherBoard(), m_origin), room->teacher.get()});
            for (const auto &student : room->students) {
                checks.push_back(
                    {std::make_unique<FastRoomController>(room->teacherBoard(student->clientId()), m_origin),
                     student.get()});
            }
        }
        const bool joined = QTest::qWaitFor(
            [&] {
                return std::all_of(checks.begin(), checks.end(), [](const Check &check) {
                    return check.fresh->phase() == QLatin1String("connected");
                });
            },
            kSettleMs);
        if (!joined)
            return QStringLiteral("a fresh join of a board did not connect");
        for (const Check &check : checks) {
            QSet<QString> found;
            for (const BoardElementPtr &element : check.fresh->scene().elements(check.fresh->pageIndex()))
                found.insert(element->id);
            if (!found.contains(check.member->boardElementIds()))
                return QStringLiteral("the board of %1 lacks acknowledged strokes")
                    .arg(check.member->pageTags().value(0));
        }
        return {};
    }

    const QString m_origin;
    std::vector<std::unique_ptr<LoadRoom>> m_rooms;
    QTimer m_writer;
    std::size_t m_next = 0;
};

// A WebSocket connection of a room as nginx logged it.
struct LoggedConnection
{
    double start = 0;
    double end = 0;
    QString upstream;
};

// The room's WebSocket connections that stayed open over 2 s (a process
// that holds no lease closes a member at once), by room.
QHash<QString, std::vector<LoggedConnection>> longConnectionsByRoom(const QString &logPath)
{
    QHash<QString, std::vector<LoggedConnection>> byRoom;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return byRoom;
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
        // msec request_time room upstream… status; a retried request lists every process tried.
        if (fields.size() < 5 || fields.last() != "101")
            continue;
        const double end = fields.at(0).toDouble();
        const double duration = fields.at(1).toDouble();
        if (duration <= 2.0)
            continue;
        const QByteArray upstream = fields.at(fields.size() - 2);
        byRoom[QString::fromLatin1(fields.at(2))].push_back({end - duration, end, QString::fromLatin1(upstream)});
    }
    return byRoom;
}

} // namespace

class TestClusterFaults : public QObject
{
    Q_OBJECT

private slots:
    // Three processes behind nginx, 20 rooms of a teacher and 10 students
    // writing on their stroke pages and boards; one process is killed.
    void killedProcessRoomsAreServedAgain()
    {
        ClusterProcess cluster(kProcesses);
        QVERIFY2(cluster.start(), cluster.output().constData());
        Lesson lesson(cluster.origin());
        QVERIFY(lesson.open(20, 10));
        verifyEveryMemberConnects(lesson);
        if (QTest::currentTestFailed())
            return;
        lesson.startWriting();
        const qint64 started = now();
        QVERIFY(QTest::qWaitFor([&] { return lesson.everyMemberAcknowledgedSince(started + 2000); }, kSettleMs));

        cluster.killServer(0);
        const qint64 killed = now();
        QVERIFY2(QTest::qWaitFor([&] { return lesson.everyMemberAcknowledgedSince(killed); }, kSettleMs),
                 qPrintable(
                     QStringLiteral("not every member wrote again after the kill: %1").arg(lesson.firstUnconnected())));
        const qint64 longest = lesson.longestTimeToServe(killed);
        qInfo("every room wrote again at most %lld ms after the kill", longest);
        QVERIFY2(
            longest <= 10000,
            qPrintable(QStringLiteral("a room was served again %1 ms after the kill (at most 10 s)").arg(longest)));

        lesson.stopWriting();
        const qint64 stopped = now();
        QVERIFY2(QTest::qWaitFor([&] { return lesson.everyMemberSettled(); }, kSettleMs),
                 qPrintable(QStringLiteral("writes still unacknowledged: %1").arg(lesson.firstUnconnected())));
        const QString lost = lesson.lostOrReused();
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        qInfo("%lld page writes acknowledged, every one of them stored", qlonglong(lesson.acknowledgedPageWrites()));

        verifyOneProcessPerRoom(lesson, cluster, stopped);
    }

    // PostgreSQL stops mid-lesson: writes are refused with a message and
    // nothing is acknowledged; once it is back, they are accepted and nothing
    // acknowledged is lost.
    void writesWaitForTheDatabase()
    {
        ClusterProcess cluster(kProcesses);
        QVERIFY2(cluster.start(), cluster.output().constData());
        Lesson lesson(cluster.origin());
        QVERIFY(lesson.open(5, 5));
        verifyEveryMemberConnects(lesson);
        if (QTest::currentTestFailed())
            return;
        lesson.startWriting();
        const qint64 started = now();
        QVERIFY(QTest::qWaitFor([&] { return lesson.everyMemberAcknowledgedSince(started + 1000); }, kSettleMs));

        QVERIFY2(cluster.stopDatabase(), cluster.output().constData());
        // Writes made after the database is gone come back unacknowledged.
        const qint64 stopped = now();
        HttpClient http;
        const HttpAnswer refused = http.post(cluster.origin() + QStringLiteral("/api/v0/rooms"), "{}");
        QVERIFY2(refused.status == 503 && refused.body.contains("\"STORAGE_UNAVAILABLE\"")
                     && refused.body.contains(QStringLiteral("服务器存储暂时不可用，请稍后再试").toUtf8()),
                 qPrintable(QStringLiteral("while PostgreSQL is away a write answers 503 STORAGE_UNAVAILABLE "
                                           "(docs/cluster.md), not %1 %2")
                                .arg(refused.status)
                                .arg(QString::fromUtf8(refused.body))));
        QVERIFY2(!lesson.everyMemberAcknowledgedSince(stopped), "a write was acknowledged without the database");

        QVERIFY2(cluster.startDatabase(), cluster.output().constData());
        const qint64 back = now();
        QVERIFY2(
            QTest::qWaitFor([&] { return lesson.everyMemberAcknowledgedSince(back); }, kSettleMs),
            qPrintable(
                QStringLiteral("writes not accepted after the database came back: %1").arg(lesson.firstUnconnected())));
        lesson.stopWriting();
        QVERIFY(QTest::qWaitFor([&] { return lesson.everyMemberSettled(); }, kSettleMs));
        const QString lost = lesson.lostOrReused();
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
    }

private:
    static void verifyEveryMemberConnects(const Lesson &lesson)
    {
        QVERIFY2(QTest::qWaitFor([&] { return lesson.firstUnconnected().isEmpty(); }, kSettleMs),
                 qPrintable(QStringLiteral("not every member connected through nginx: %1. A board socket joins at "
                                           "/api/v0/rooms/<room id>/whiteboard/ws (docs/cluster.md)")
                                .arg(lesson.firstUnconnected())));
    }

    // No two processes held members of one room at once: nginx's log of the
    // room's WebSocket connections, once every client has closed, has no two
    // long-lived connections of one room on two processes overlapping.
    static void verifyOneProcessPerRoom(Lesson &lesson, const ClusterProcess &cluster, qint64 stopped)
    {
        QStringList roomIds;
        for (const auto &room : lesson.rooms())
            roomIds.append(room->roomId);
        const auto membersPerRoom = qsizetype(lesson.rooms().front()->members().size());
        lesson.close();
        // Each member's last room channel and board connection are logged once they end.
        const auto allLogged = [&] {
            const auto byRoom = longConnectionsByRoom(cluster.accessLogPath());
            return std::all_of(roomIds.cbegin(), roomIds.cend(), [&](const QString &roomId) {
                const auto &connections = byRoom.value(roomId);
                return std::count_if(connections.begin(), connections.end(),
                                     [&](const LoggedConnection &c) { return c.end * 1000 >= double(stopped); })
                    >= 2 * membersPerRoom;
            });
        };
        QVERIFY2(QTest::qWaitFor(allLogged, kSettleMs), "nginx did not log every member's connections");

        const auto byRoom = longConnectionsByRoom(cluster.accessLogPath());
        const auto moved = std::count_if(roomIds.cbegin(), roomIds.cend(), [&](const QString &roomId) {
            const std::vector<LoggedConnection> &connections = byRoom.value(roomId);
            return std::any_of(connections.begin(), connections.end(), [&](const LoggedConnection &connection) {
                return connection.upstream != connections.front().upstream;
            });
        });
        qInfo("%lld of %lld rooms moved to another process", qlonglong(moved), qlonglong(roomIds.size()));
        QVERIFY2(moved > 0, "no room was served by the killed process");
        for (const QString &roomId : std::as_const(roomIds)) {
            const std::vector<LoggedConnection> &connections = byRoom.value(roomId);
            for (const LoggedConnection &a : connections) {
                for (const LoggedConnection &b : connections) {
                    const double overlap = std::min(a.end, b.end) - std::max(a.start, b.start);
                    QVERIFY2(a.upstream == b.upstream || overlap <= 1.0,
                             qPrintable(QStringLiteral("room %1 had members on %2 and %3 at once for %4 s")
                                            .arg(roomId, a.upstream, b.upstream)
                                            .arg(overlap)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestClusterFaults)
#include "test_cluster_faults.moc"
