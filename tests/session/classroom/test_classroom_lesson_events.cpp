// How the classroom controller turns room events into lesson state, with the
// events scripted by a WebSocket server on loopback. Health checks go to an
// address that refuses connections, so the state comes from the events alone.
#include "classroom_test_rig.h"

#include "core/whiteboard/network_whiteboard_sync_port.h"
#include "core/whiteboard/student_answer_whiteboard_sync_port.h"
#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "support/await_task.h"
#include "support/recording_http_server.h"
#include "support/ws_test_servers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

// Drives ClassroomSessionController with room events and compares the lesson, members, questions,
// boards and scores it then exposes. A test builds a ScriptedClassroom, pushes JSON through its
// send, which returns once a marker sent behind the event has come through the same socket, and
// then reads the controller. Where REST answers matter, the client factory points at a real server
// from ClassroomRig or at a canned HTTP server, while the room socket stays scripted. The changed
// signal can be counted right after send, but partsChanged comes later from the event loop and has
// to be waited for. The metatype declaration lets QuestionAudience be a column of test data.
Q_DECLARE_METATYPE(QuestionAudience)

namespace {

// Upper bound in milliseconds for the QTRY macros. They return as soon as their condition holds,
// so a passing test does not wait this long.
constexpr int kWait = 10000;
// Ids used when a test passes none. The JSON in joinedAppliesStudentState spells the student's id
// out, so the two have to change together.
const QString kTeacherId = QStringLiteral("teacher-id");
const QString kStudentId = QStringLiteral("student-id");

// The payload goes in unquoted and must be valid JSON itself. Both markers are filled in one pass,
// so a percent marker inside the payload is left alone: type "x" with payload "{}" gives
// {"type":"x","payload":{}}.
QString envelope(const QString &type, const QString &payload)
{
    return QString::fromUtf8(R"({"type":"%1","payload":%2})").arg(type, payload);
}

QString scoreJson(const QString &student, const QString &item, int score)
{
    return QString::fromUtf8(R"({"student_client_id":"%1","item_id":"%2","score":%3})").arg(student, item).arg(score);
}

// A controller whose room socket is the scripted server.
struct ScriptedClassroom
{
    // Waits for create to finish, so a test holds a started controller, with whatever the health
    // check contributed already applied, before it sends its first event.
    explicit ScriptedClassroom(WhiteboardRole role, ApiClientFactory api = unreachableApiClientFactory(),
                               const QString &roomId = QStringLiteral("room"), QString clientId = {})
    {
        // An explicit id matters only when a real server must recognise the member, as in
        // endRoomWaitsForDisconnect.
        if (clientId.isEmpty())
            clientId = role == WhiteboardRole::teacher ? kTeacherId : kStudentId;
        const ClassroomRouteArgs args(roomId, QStringLiteral("123456"), server.url(QStringLiteral("/ws")), role,
                                      clientId, std::nullopt);
        // The short reconnection steps let failedConnectionRestoresFromSnapshot reach the failed
        // state within kWait.
        controller = awaitTask(ClassroomSessionController::create(args, std::move(api), ClassroomRig::fastTiming()));
    }

    // Sends the event and waits until the controller has handled it.
    void send(const QString &type, const QString &payload)
    {
        // Sent before the subscription exists, which is fine because the subscription watches for
        // the marker alone. Messages on one socket keep their order, so the marker cannot overtake
        // this event.
        server.sendText(envelope(type, payload));
        // A heartbeat round trip would need the server; a marker event that
        // every controller ignores is handled after the scripted one.
        bool seen = false;
        // The callback writes to the local flag by reference. The subscription is declared after
        // the flag and is therefore destroyed before it.
        auto subscription = controller->wsClient()->messages().subscribe([&](const WsEnvelope &message) {
            if (message.type() == QLatin1String("test_marker"))
                seen = true;
        });
        server.sendText(envelope(QStringLiteral("test_marker"), QStringLiteral("{}")));
        // Waiting here runs the event loop, which is what lets the socket deliver. Other work that
        // is due, such as queued signals, may run during the wait too.
        QTRY_VERIFY_WITH_TIMEOUT(seen, kWait);
    }

    // Declared before the controller for both ends of its life: the constructor needs the server's
    // url to create the controller, and reverse destruction takes the controller down while its
    // server still exists.
    LoopbackWsServer server;
    std::unique_ptr<ClassroomSessionController> controller;
};

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name. The class has no fields: each test builds its own rooms, so none depends on what an
// earlier one left behind.
class TestClassroomLessonEvents : public QObject
{
    Q_OBJECT

private slots:
    void joinedSetsProtocolLevel_data();
    void joinedSetsProtocolLevel();
    void joinedReplacesHealthCapabilities();
    void levelNamesTheLessonTools_data();
    void levelNamesTheLessonTools();
    void questionAudienceFollowsSelectionAndFocus_data();
    void questionAudienceFollowsSelectionAndFocus();
    void joinedAppliesTeacherState();
    void joinedAppliesStudentState();
    void malformedEventsChangeNothing_data();
    void malformedEventsChangeNothing();
    void renameNeedsBothKeys();
    void collaborationHintOnceOverFive();
    void scoresOfOneItemReplaced();
    void studentQuestionsPerRole();
    void answerBoardMessagesListStudents();
    void failedConnectionRestoresFromSnapshot();
    void endRoomWaitsForDisconnect();
    void partsChangedOncePerTurn();
    void answerFrameTellsOnlyAnswers();
    void answerPageByRestNamesItsStudent();
};

// The version column holds a raw JSON fragment, not a plain value, so a row can choose between a
// number and a quoted string. An empty fragment stands for a missing key.
void TestClassroomLessonEvents::joinedSetsProtocolLevel_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("outdated");

    QTest::newRow("absent") << QString() << 1 << true;
    QTest::newRow("integer") << "2" << 2 << false;
    // The inner quotes belong to the JSON, so the server sends the text " 3 " and the controller
    // has to trim it before reading the number.
    QTest::newRow("text with blanks") << R"(" 3 ")" << 3 << false;
    // The fraction is cut off, not rounded: 3.7 gives level 3, not 4.
    QTest::newRow("real") << "3.7" << 3 << false;
    // Text that cannot be read falls back to level 1, the same result as a missing key, and the
    // server counts as outdated.
    QTest::newRow("text that is no number") << R"("v3")" << 1 << true;
}

void TestClassroomLessonEvents::joinedSetsProtocolLevel()
{
    QFETCH(QString, version);
    QFETCH(int, expected);
    QFETCH(bool, outdated);

    ScriptedClassroom room(WhiteboardRole::teacher);
    // The fragment brings its own trailing comma, so the object stays valid with or without it.
    // Version "2" gives {"protocol_version":2,"member_count":1}, an empty one gives
    // {"member_count":1}.
    const QString key = version.isEmpty() ? QString() : QString::fromUtf8(R"("protocol_version":%1,)").arg(version);
    room.send(QStringLiteral("room_joined"), QString::fromUtf8(R"({%1"member_count":1})").arg(key));
    QCOMPARE(room.controller->lesson().protocolVersion(), expected);
    QCOMPARE(room.controller->lesson().serverOutdated(), outdated);
}

void TestClassroomLessonEvents::joinedReplacesHealthCapabilities()
{
    // The real server's health adds the interactive whiteboard...
    ClassroomRig rig;
    QVERIFY(rig.start());
    ScriptedClassroom room(WhiteboardRole::teacher, rig.apiClientFactory());
    // Checked with no wait after construction: the capabilities from the health check must be in
    // place by the time create has finished.
    QVERIFY(room.controller->boards().useAgoraWhiteboard());
    QVERIFY(room.controller->boards().agoraSession());

    // ...and a join that lists only the batch push takes it away.
    room.send(QStringLiteral("room_joined"),
              QString::fromUtf8(R"({"protocol_version":3,"capabilities":["batch_question"]})"));
    QVERIFY(!room.controller->boards().useAgoraWhiteboard());
    QVERIFY(room.controller->questions().supportsBatchQuestion());
    // Comparing the whole set shows that the join's list replaces the earlier one and is not
    // merged into it.
    QCOMPARE(room.controller->lesson().capabilities(), QSet<QString>{QStringLiteral("batch_question")});
}

void TestClassroomLessonEvents::joinedAppliesTeacherState()
{
    ScriptedClassroom room(WhiteboardRole::teacher);
    ClassroomSessionController &c = *room.controller;
    // Sound and unsound entries are mixed on purpose. The numeric name 7 is read as the text "7",
    // and the student questions that lack an item or are not objects are dropped, while the rest
    // of the join still applies.
    room.send(QStringLiteral("room_joined"), QString::fromUtf8(R"({
        "member_count": 3, "protocol_version": 2, "capabilities": [],
        "current_question": {"is_visible": true, "item_id": "q1", "snapshot": {"type": "single_choice", "stem": "1+1=?"}},
        "member_display_names": {"s1": "小明", "s2": 7},
        "collaboration_enabled": true, "max_whiteboard_pages": 4,
        "focused_student_client_id": "s1",
        "student_questions": [{"student_client_id": "s1", "item_id": "q2", "snapshot": {"stem": "x"}},
                              {"student_client_id": "s2"}, 5],
        "scores": [{"student_client_id": "s2", "item_id": "q2", "score": 3}]})"));

    QCOMPARE(c.members().memberCount(), 3);
    QCOMPARE(c.questions().currentQuestion()->itemId, QStringLiteral("q1"));
    QCOMPARE(c.questions().currentQuestion()->stem, QStringLiteral("1+1=?"));
    QCOMPARE(c.members().memberDisplayNames().value(QStringLiteral("s2")), QStringLiteral("7"));
    QVERIFY(c.boards().collaborationEnabled());
    QCOMPARE(c.boards().maxWhiteboardPages(), 4);
    QCOMPARE(c.members().focusedStudentClientId(), std::optional(QStringLiteral("s1")));
    // Nothing sets the view directly; a focus in the join is enough to move the teacher from the
    // shared view to the student's.
    QCOMPARE(c.members().patrolView(), TeacherPatrolView::student);
    // Only s1 remains: the entry for s2 has no item and no snapshot, and 5 is not an object.
    QCOMPARE(c.questions().studentQuestions().keys(), QStringList{QStringLiteral("s1")});
    // Found by looking up the focused student s1 among the student questions, which leads to q2
    // and not to the room's own question q1.
    QCOMPARE(c.members().focusedStudentQuestion()->itemId, QStringLiteral("q2"));
    QCOMPARE(c.scores().scores().size(), 1);
    // The one score in the payload belongs to s2, so this also checks that s2 comes second in the
    // list, after s1.
    QVERIFY(c.members().studentMembers().at(1).hasScore);

    // A later join without focus keeps it; a hidden question is no question.
    room.send(QStringLiteral("room_joined"),
              QString::fromUtf8(R"({"current_question": {"is_visible": false, "item_id": "q1"}})"));
    QCOMPARE(c.members().focusedStudentClientId(), std::optional(QStringLiteral("s1")));
    QCOMPARE(c.questions().currentQuestion(), std::nullopt);
    // Unlike the focus, collaboration does not survive a join that leaves it out: the missing key
    // turns it off.
    QVERIFY(!c.boards().collaborationEnabled());

    // An explicit null clears the focus, whereas the join above, with the key missing, kept it.
    // Clearing it also returns the view to shared.
    room.send(QStringLiteral("focus_changed"), QString::fromUtf8(R"({"focused_student_client_id": null})"));
    QCOMPARE(c.members().focusedStudentClientId(), std::nullopt);
    QCOMPARE(c.members().patrolView(), TeacherPatrolView::shared);
}

void TestClassroomLessonEvents::joinedAppliesStudentState()
{
    ScriptedClassroom room(WhiteboardRole::student);
    ClassroomSessionController &c = *room.controller;
    // A student reads the keys that start with "my_". The "scores" value is text, which would be
    // malformed if it were read, so the assertions below also show that it does not spoil the
    // join.
    room.send(QStringLiteral("room_joined"), QString::fromUtf8(R"({
        "member_count": 2, "protocol_version": 2,
        "member_display_names": {"student-id": "小红"},
        "my_student_question": {"item_id": "q3", "snapshot": {"type": "fill_blank", "stem": "____"}},
        "my_student_whiteboard_pages": [{"page_index": 0, "revision": 4,
            "strokes": [{"type": "stroke", "id": "a", "points": [[1.0, 2.0]]}]}],
        "my_scores": [{"student_client_id": "student-id", "item_id": "q3", "score": 5}],
        "scores": "teacher's key, not read for a student"})"));

    QCOMPARE(c.questions().myStudentQuestion()->itemId, QStringLiteral("q3"));
    QCOMPARE(c.scores().myScores().size(), 1);
    // The revision has to arrive in two places, the sync port and the session behind the answer
    // board. The next line checks the second.
    QCOMPARE(c.boards().answerSyncPort()->revisionForPage(0), 4);
    QCOMPARE(c.boards().answerSession()->revision(), 4);
    // The payload does carry a display name, yet a student gets no member list from it.
    QVERIFY(c.members().memberList().isEmpty());
}

// Every row has one value of the wrong type. In several joins a sound value stands beside it, such
// as a member count of 9, and must not be applied either: these joins take effect as a whole or
// not at all.
void TestClassroomLessonEvents::malformedEventsChangeNothing_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payload");

    QTest::newRow("joined: count as text") << "room_joined"
                                           << R"({"member_count":"9","collaboration_enabled":true})";
    QTest::newRow("joined: names not an object") << "room_joined"
                                                 << R"({"member_display_names":[1]})";
    QTest::newRow("joined: score not an object") << "room_joined"
                                                 << R"({"member_count":9,"scores":[1]})";
    QTest::newRow("joined: focus a number") << "room_joined"
                                            << R"({"member_count":9,"focused_student_client_id":4})";
    // 9.0 equals 9, but a count written as a real is refused. Protocol levels are read more
    // loosely, where 3.7 passes as 3.
    QTest::newRow("count as real") << "member_count_changed"
                                   << R"({"member_count":9.0})";
    QTest::newRow("collaboration as text") << "wb_collaboration_changed"
                                           << R"({"enabled":"yes"})";
    QTest::newRow("question stem a number") << "question_displayed"
                                            << R"({"snapshot":{"stem":5}})";
    QTest::newRow("score as real") << "student_score_updated"
                                   << R"({"student_client_id":"s","item_id":"q","score":1.5})";
    QTest::newRow("focus a list") << "focus_changed"
                                  << R"({"focused_student_client_id":["s"]})";
    // Stricter than a join, which turns a numeric display name into text.
    QTest::newRow("rename to a number") << "member_renamed"
                                        << R"({"client_id":"s","display_name":3})";
}

void TestClassroomLessonEvents::malformedEventsChangeNothing()
{
    QFETCH(QString, type);
    QFETCH(QString, payload);

    ScriptedClassroom room(WhiteboardRole::teacher);
    // Sets a starting state that differs from what the rows send, so a partly applied event would
    // show: the count would move from 2 to 9, or the name of "s" would be lost.
    room.send(QStringLiteral("room_joined"),
              QString::fromUtf8(R"({"member_count":2,"member_display_names":{"s":"甲"}})"));
    // The join's own announcements travel on through queued deliveries (board ports,
    // board session); they finish here, before counting what the malformed event does.
    QCoreApplication::sendPostedEvents();
    QSignalSpy changed(room.controller.get(), &ClassroomSessionController::changed);
    room.send(type, payload);

    // A join also reaches the board ports, whose page change the board session
    // announces; the lesson state itself must not move.
    if (type != QLatin1String("room_joined"))
        QCOMPARE(changed.size(), 0);
    QCOMPARE(room.controller->members().memberCount(), 2);
    QVERIFY(!room.controller->boards().collaborationEnabled());
    // The name must outlive the row whose names are a list; an unreadable map must not empty the
    // one already held.
    QCOMPARE(room.controller->members().memberDisplayNames().value(QStringLiteral("s")), QStringLiteral("甲"));
    QCOMPARE(room.controller->questions().currentQuestion(), std::nullopt);
    QVERIFY(room.controller->scores().scores().isEmpty());
    QCOMPARE(room.controller->members().focusedStudentClientId(), std::nullopt);
}

void TestClassroomLessonEvents::renameNeedsBothKeys()
{
    ScriptedClassroom room(WhiteboardRole::teacher);
    QSignalSpy changed(room.controller.get(), &ClassroomSessionController::changed);
    room.send(QStringLiteral("member_renamed"), QString::fromUtf8(R"({"client_id":"s"})"));
    room.send(QStringLiteral("member_renamed"), QString::fromUtf8(R"({"display_name":"乙"})"));
    // Neither half of a rename may even announce a change, let alone leave an entry with an empty
    // name or id.
    QCOMPARE(changed.size(), 0);
    QVERIFY(room.controller->members().memberDisplayNames().isEmpty());

    room.send(QStringLiteral("member_renamed"), QString::fromUtf8(R"({"client_id":"s","display_name":"乙"})"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(room.controller->members().memberDisplayNames().value(QStringLiteral("s")), QStringLiteral("乙"));
}

void TestClassroomLessonEvents::collaborationHintOnceOverFive()
{
    const QString hint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
    ScriptedClassroom room(WhiteboardRole::teacher);
    ClassroomSessionController &c = *room.controller;
    // Sends the count alone, without names, so that the last event of this test is the one that
    // brings a name map.
    const auto count = [&](int n) {
        room.send(QStringLiteral("member_count_changed"), QString::fromUtf8(R"({"member_count":%1})").arg(n));
    };

    // Five is still within the limit and six is the first count over it. Crossing with
    // collaboration off must not use up the hint, since the same step from 5 to 6 has to raise it
    // further down.
    count(5);
    count(6); // collaboration off: no hint
    QCOMPARE(c.boards().collaborationHint(), std::nullopt);

    room.send(QStringLiteral("wb_collaboration_changed"), QString::fromUtf8(R"({"enabled":true})"));
    count(5);
    count(6);
    QCOMPARE(c.boards().collaborationHint(), std::optional(hint));
    c.boards().dismissCollaborationHint();
    // Still over the limit and still collaborating, but a dismissed hint does not come back with
    // the next arrival.
    count(7);
    QCOMPARE(c.boards().collaborationHint(), std::nullopt);

    // The names are the teacher's to replace.
    room.send(QStringLiteral("member_count_changed"),
              QString::fromUtf8(R"({"member_count":7,"member_display_names":{"a":"甲"}})"));
    // The whole map is compared, so the names sent with a count are known to replace the old map.
    QCOMPARE(c.members().memberDisplayNames(), (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("甲")}}));
}

void TestClassroomLessonEvents::scoresOfOneItemReplaced()
{
    ScriptedClassroom student(WhiteboardRole::student);
    student.send(QStringLiteral("score_received"), scoreJson(kStudentId, QStringLiteral("q"), 6));
    student.send(QStringLiteral("score_received"), scoreJson(kStudentId, QStringLiteral("r"), 2));
    // Replaces the first score for "q" and moves it to the end: the list goes from q=6, r=2 to
    // r=2, q=8. That is why the next checks expect two entries with 8 as the last.
    student.send(QStringLiteral("score_received"), scoreJson(kStudentId, QStringLiteral("q"), 8));
    QCOMPARE(student.controller->scores().myScores().size(), 2);
    QCOMPARE(student.controller->scores().myScores().last().score, 8);
    QCOMPARE(student.controller->scores().scoreNotification(), std::optional(QStringLiteral("得分 8 分")));

    ScriptedClassroom teacher(WhiteboardRole::teacher);
    teacher.send(QStringLiteral("student_score_updated"), scoreJson(QStringLiteral("a"), QStringLiteral("q"), 1));
    teacher.send(QStringLiteral("student_score_updated"), scoreJson(QStringLiteral("b"), QStringLiteral("q"), 2));
    // For the teacher an entry is identified by student and item together. Student a's second
    // score for "q" replaces the first and leaves b's alone, so the order becomes b=2, a=3.
    teacher.send(QStringLiteral("student_score_updated"), scoreJson(QStringLiteral("a"), QStringLiteral("q"), 3));
    const QList<StudentScore> &scores = teacher.controller->scores().scores();
    QCOMPARE(scores.size(), 2);
    QCOMPARE(scores.first().studentClientId, QStringLiteral("b"));
    QCOMPARE(scores.last().score, 3);
}

void TestClassroomLessonEvents::studentQuestionsPerRole()
{
    // The marker is the student's id, filled in for each role before send wraps the text in an
    // envelope.
    const QString question = QString::fromUtf8(R"({"student_client_id":"%1","item_id":"q","snapshot":{"stem":"题"}})");

    ScriptedClassroom teacher(WhiteboardRole::teacher);
    teacher.send(QStringLiteral("student_question_displayed"), question.arg(QStringLiteral("new")));
    QCOMPARE(teacher.controller->members().studentMembers().size(), 1);
    // The question is all the room knows of this student, so the list shows it under the generic
    // name.
    QCOMPARE(teacher.controller->members().studentMembers().first().displayName, QStringLiteral("学生"));
    teacher.send(QStringLiteral("student_question_closed"), QString::fromUtf8(R"({"student_client_id":"new"})"));
    QVERIFY(teacher.controller->questions().studentQuestions().isEmpty());

    // A student takes any assigned question as its own.
    ScriptedClassroom student(WhiteboardRole::student);
    student.send(QStringLiteral("student_question_displayed"), question.arg(QStringLiteral("whoever")));
    QCOMPARE(student.controller->questions().myStudentQuestion()->stem, QStringLiteral("题"));
    // A student holds a single assigned question, so closing it needs no id; the teacher's event
    // above names the student.
    student.send(QStringLiteral("student_question_closed"), QStringLiteral("{}"));
    QCOMPARE(student.controller->questions().myStudentQuestion(), std::nullopt);
}

void TestClassroomLessonEvents::answerBoardMessagesListStudents()
{
    ScriptedClassroom teacher(WhiteboardRole::teacher);
    QSignalSpy changed(teacher.controller.get(), &ClassroomSessionController::changed);
    teacher.send(QStringLiteral("student_wb_snapshot"),
                 QString::fromUtf8(R"({"student_client_id":"s9","page_index":0,"revision":1,"strokes":[]})"));
    // The frame both brings an answer page and adds a student to the names, yet it is announced
    // once.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(teacher.controller->members().memberDisplayNames().value(QStringLiteral("s9")), QStringLiteral("学生"));
    QCOMPARE(teacher.controller->members().studentMembers().size(), 1);
}

// The tools arrive in steps: level 2 brings dual track, patrol and scoreboard, and level 3 adds
// the score export.
void TestClassroomLessonEvents::levelNamesTheLessonTools_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("lessonTools"); // dual track, patrol, scoreboard
    QTest::addColumn<bool>("scoreExport");
    QTest::newRow("level 1") << 1 << false << false;
    QTest::newRow("level 2") << 2 << true << false;
    QTest::newRow("level 3") << 3 << true << true;
}

void TestClassroomLessonEvents::levelNamesTheLessonTools()
{
    QFETCH(int, level);
    QFETCH(bool, lessonTools);
    QFETCH(bool, scoreExport);
    ScriptedClassroom room(WhiteboardRole::teacher);
    // The focus is sent at every level, so that the patrolling check at the end depends on the
    // level alone.
    room.send(QStringLiteral("room_joined"),
              QStringLiteral(R"({"protocol_version":%1,"focused_student_client_id":"s1"})").arg(level));
    const ClassroomSessionController &c = *room.controller;
    QCOMPARE(c.lesson().supportsDualTrack(), lessonTools);
    QCOMPARE(c.members().supportsPatrol(), lessonTools);
    QCOMPARE(c.scores().supportsScoreboard(), lessonTools);
    QCOMPARE(c.scores().supportsScoreExport(), scoreExport);
    // At level 1 the focused student in the join does not start a patrol, because the server does
    // not support one.
    QCOMPARE(c.members().patrolling(), lessonTools);
}

// The rows fix the precedence: a selection comes before the patrolled student, and the room is
// what remains. Without the batch capability a selection does not count, so the last row falls
// through to the room.
void TestClassroomLessonEvents::questionAudienceFollowsSelectionAndFocus_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<bool>("multiSelect");
    QTest::addColumn<bool>("toFocusedStudent");
    QTest::addColumn<QuestionAudience>("audience");
    using A = QuestionAudience;
    const QString batch = QStringLiteral(R"(["batch_question"])");
    QTest::newRow("room") << batch << false << false << A::room;
    QTest::newRow("patrolled student") << batch << false << true << A::focusedStudent;
    QTest::newRow("selection wins") << batch << true << true << A::selectedStudents;
    QTest::newRow("no batches: selection ignored") << QStringLiteral("[]") << true << false << A::room;
}

void TestClassroomLessonEvents::questionAudienceFollowsSelectionAndFocus()
{
    QFETCH(QString, capabilities);
    QFETCH(bool, multiSelect);
    QFETCH(bool, toFocusedStudent);
    QFETCH(QuestionAudience, audience);
    ScriptedClassroom room(WhiteboardRole::teacher);
    room.send(QStringLiteral("room_joined"),
              QStringLiteral(R"({"protocol_version":3,"capabilities":%1})").arg(capabilities));
    // The fields are given by position. The second and fourth stay empty, so the answer rests on
    // the two flags and the capability: "selection wins" holds even with nobody selected.
    const QuestionTargets targets{multiSelect, {}, toFocusedStudent, std::nullopt};
    QCOMPARE(room.controller->questions().questionAudience(targets), audience);
}

void TestClassroomLessonEvents::failedConnectionRestoresFromSnapshot()
{
    // The room's state lives on the real server; the socket goes to the scripted one.
    ClassroomRig rig;
    QVERIFY(rig.start());
    const ClassroomRouteArgs teacherArgs = rig.createRoom();
    const auto teacher = rig.open(teacherArgs);
    // Collaboration is switched on only at the real server. No scripted event mentions it, so
    // seeing it later on the student's side proves that the snapshot was read.
    awaitTask(teacher->boards().setCollaboration(true));

    ScriptedClassroom room(WhiteboardRole::student, rig.apiClientFactory(), teacherArgs.roomId());
    ClassroomSessionController &c = *room.controller;
    // The scripted counts 7 and 9 are unlike the real room's count of 1, so a value left over from
    // the events cannot pass for the snapshot's.
    room.send(QStringLiteral("room_joined"), QString::fromUtf8(R"({"member_count":7})"));
    room.send(QStringLiteral("member_count_changed"), QString::fromUtf8(R"({"member_count":9})"));
    QTRY_COMPARE_WITH_TIMEOUT(c.members().memberCount(), 9, kWait);

    QSignalSpy changed(&c, &ClassroomSessionController::changed);
    // Listening stops before the connections are dropped; in the other order a reconnection could
    // succeed in between and the failed state might not come.
    room.server.stopListening();
    room.server.dropAll();
    QTRY_COMPARE_WITH_TIMEOUT(c.connectionState(), WsConnectionState::failed, kWait);
    // The banner says so; the room comes from the REST snapshot.
    QCOMPARE(c.bannerState(), ConnectionBannerState::failed);
    QTRY_VERIFY_WITH_TIMEOUT(c.boards().collaborationEnabled(), kWait);
    // The real room holds just the teacher: this student's socket went to the scripted server and
    // was not counted there.
    QCOMPARE(c.members().memberCount(), 1);
    // The board's sync port keeps its own collaboration flag, which the snapshot has to reach as
    // well.
    QVERIFY(c.boards().syncPort()->collaborationEnabled());
}

void TestClassroomLessonEvents::endRoomWaitsForDisconnect()
{
    // The real server ends the room; the teacher's socket goes to the scripted
    // server, which sends no "room_ended", so only the command can end it here.
    ClassroomRig rig;
    QVERIFY(rig.start());
    const ClassroomRouteArgs teacherArgs = rig.createRoom();
    const auto bound = rig.open(teacherArgs); // binds the teacher's id to the room
    // The room id and the client id are both the real ones, so the end request comes from the
    // member the real server knows as the teacher.
    ScriptedClassroom room(WhiteboardRole::teacher, rig.apiClientFactory(), teacherArgs.roomId(),
                           teacherArgs.clientId());
    ClassroomSessionController &c = *room.controller;

    bool endedWhileConnected = false;
    // Looks at the state at the moment of each announcement. A check after the command would miss
    // a room that was shown as ended while its socket was still open.
    connect(&c, &ClassroomSessionController::changed, this, [&] {
        if (c.lesson().roomEnded() && c.wsClient()->currentState() != WsConnectionState::disconnected)
            endedWhileConnected = true;
    });
    awaitTask(c.endRoom());
    QVERIFY(c.lesson().roomEnded());
    QVERIFY(!endedWhileConnected);
    // The controller's side is already disconnected, but the server may notice the close a little
    // later, so this is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(room.server.openConnections(), 0, kWait);
}

void TestClassroomLessonEvents::partsChangedOncePerTurn()
{
    ScriptedClassroom room(WhiteboardRole::teacher);
    ClassroomSessionController &c = *room.controller;
    QList<ClassroomChanges> parts;
    connect(&c, &ClassroomSessionController::partsChanged, this,
            [&](ClassroomChanges changes) { parts.append(changes); });
    QSignalSpy changed(&c, &ClassroomSessionController::changed);
    QSignalSpy scoresChanged(&c.scores(), &ClassroomSlice::changed);
    QSignalSpy boardsChanged(&c.boards(), &ClassroomSlice::changed);
    QSignalSpy questionsChanged(&c.questions(), &ClassroomSlice::changed);

    // Two dismissals of the same part, then one of another. There is nothing to dismiss, yet each
    // call emits changed, which makes three signals for the two parts.
    c.scores().dismissScoreNotification();
    c.scores().dismissScoreNotification();
    c.boards().dismissCollaborationHint();
    QCOMPARE(changed.size(), 3);
    // Nothing within the turn; then one delivery with both parts.
    QVERIFY(parts.isEmpty());
    QCOMPARE(scoresChanged.size(), 0);
    const ClassroomChanges both = ClassroomChange::scores | ClassroomChange::boards;
    QTRY_VERIFY_WITH_TIMEOUT(!parts.isEmpty(), kWait);
    // The mask lets the first delivery carry further parts, as long as scores and boards are both
    // in it.
    QCOMPARE((parts.first() & both).toInt(), both.toInt());
    // Counted over all deliveries so far: the two score dismissals must have been merged into a
    // single one.
    const auto scoreDeliveries = std::count_if(parts.cbegin(), parts.cend(),
                                               [](ClassroomChanges p) { return p.testFlag(ClassroomChange::scores); });
    QCOMPARE(scoreDeliveries, 1);
    // Each slice hears of its own part once; one whose parts did not move, not at all.
    QCOMPARE(scoresChanged.size(), 1);
    QCOMPARE(boardsChanged.size(), 1);
    QCOMPARE(questionsChanged.size(), 0);
}

void TestClassroomLessonEvents::answerFrameTellsOnlyAnswers()
{
    ScriptedClassroom room(WhiteboardRole::teacher);
    ClassroomSessionController &c = *room.controller;
    QList<ClassroomChanges> parts;
    connect(&c, &ClassroomSessionController::partsChanged, this,
            [&](ClassroomChanges changes) { parts.append(changes); });
    const QString frame = QString::fromUtf8(R"({"student_client_id":"s9","page_index":0,"revision":%1,"strokes":[]})");
    // All wanted parts have to be in one delivery; answers in one and members in another would not
    // match.
    const auto delivered = [&](ClassroomChanges wanted) {
        return std::any_of(parts.cbegin(), parts.cend(), [&](ClassroomChanges p) { return (p & wanted) == wanted; });
    };

    // The first frame of a student also names it in the member list...
    room.send(QStringLiteral("student_wb_snapshot"), frame.arg(1));
    QTRY_VERIFY_WITH_TIMEOUT(delivered(ClassroomChange::answers | ClassroomChange::members), kWait);

    // ...a later one moves the answers alone.
    parts.clear();
    room.send(QStringLiteral("student_wb_snapshot"), frame.arg(2));
    QTRY_VERIFY_WITH_TIMEOUT(delivered(ClassroomChange::answers), kWait);
    // Every delivery since the clear is checked, so a repeated frame from a known student cannot
    // wake the listeners of members or scores.
    for (const ClassroomChanges p : parts)
        QVERIFY(!p.testAnyFlags(ClassroomChange::members | ClassroomChange::scores));
}

// The patrolled student of a join, known to the room by nothing else, joins the
// member list with the answer page loaded for it by REST.
void TestClassroomLessonEvents::answerPageByRestNamesItsStudent()
{
    RecordingHttpServer rest;
    QVERIFY(rest.listen());
    // The canned page belongs to s7, the same student the join below puts in focus.
    rest.answerWith(
        CannedResponse(QByteArrayLiteral(R"({"student_client_id":"s7","page_index":0,"revision":1,"strokes":[]})")));
    const QString baseUrl = rest.baseUrl();
    ScriptedClassroom room(WhiteboardRole::teacher, [baseUrl] { return std::make_unique<ApiClient>(baseUrl); });
    ClassroomSessionController &c = *room.controller;
    QList<ClassroomChanges> parts;
    connect(&c, &ClassroomSessionController::partsChanged, this,
            [&](ClassroomChanges changes) { parts.append(changes); });

    // Level 2 is the lowest that supports patrol. The focus makes the controller fetch the
    // student's answer page, and no other key mentions s7.
    room.send(QStringLiteral("room_joined"),
              QStringLiteral(R"({"protocol_version":2,"focused_student_client_id":"s7"})"));
    // The marker in send covers the socket only. The REST reply arrives on its own, so the
    // delivery that reports the answers is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(parts.cbegin(), parts.cend(),
                                         [](ClassroomChanges p) { return p.testFlag(ClassroomChange::answers); }),
                             kWait);
    QCOMPARE(c.boards().answerCache()->knownStudentIds(), QStringList{QStringLiteral("s7")});
    // The new name must travel in the same delivery as the page; a listener that watches only
    // members would otherwise miss the student.
    for (const ClassroomChanges p : parts) {
        if (p.testFlag(ClassroomChange::answers))
            QVERIFY(p.testFlag(ClassroomChange::members));
    }
    const QList<RoomMemberInfo> students = c.members().studentMembers();
    QCOMPARE(students.size(), 1);
    QCOMPARE(students.first().clientId, std::optional(QStringLiteral("s7")));
}

// Runs under QCoreApplication, which gives the sockets an event loop without needing a display.
// The moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClassroomLessonEvents)
#include "test_classroom_lesson_events.moc"
