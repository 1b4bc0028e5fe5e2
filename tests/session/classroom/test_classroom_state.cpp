// The classroom's plain state and its apply functions, with no controller and
// no server: each row applies room payloads to a fresh state and states the
// whole state expected after them and the parts the last one reports changed.
#include "session/classroom/classroom_state.h"

#include "wire/json/json_read.h"
#include "wire/records/health_info.h"

#include <QTest>

#include <functional>

namespace {

using Edit = std::function<void(ClassroomState &)>;

const QString kSelfId = QStringLiteral("self");

// Gives item, type and stem joined by slashes, such as "q1/single_choice/1+1=?", or "-" when there
// is no question. The three-string arg call fills all places in one pass, so a percent sign in a
// stem is not taken for a further place.
QString question(const std::optional<QuestionSnapshot> &q)
{
    return q ? QStringLiteral("%1/%2/%3").arg(q->itemId, q->type, q->stem) : QStringLiteral("-");
}

// Keeps the order of the list, so a row also fixes where a replaced score ends up. One entry reads
// student:item=score, for example "self:r=2,self:q=8".
QString scoreList(const QList<StudentScore> &scores)
{
    QStringList parts;
    for (const StudentScore &s : scores)
        parts.append(QStringLiteral("%1:%2=%3").arg(s.studentClientId, s.itemId).arg(s.score));
    return parts.join(QLatin1Char(','));
}

// Every field in text form, so that a row also shows what must not have moved.
QString dump(const ClassroomState &state)
{
    const ClassroomLesson &l = state.lesson;
    QStringList questions;
    for (auto it = l.studentQuestions.cbegin(); it != l.studentQuestions.cend(); ++it)
        questions.append(it.key() + QLatin1Char('>') + question(*it));
    QStringList names;
    for (auto it = state.members.displayNames.cbegin(); it != state.members.displayNames.cend(); ++it)
        names.append(it.key() + QLatin1Char('=') + *it);
    // The names are sorted so that the text does not hang on the order in which the container
    // hands them out.
    QStringList capabilities(l.capabilities.cbegin(), l.capabilities.cend());
    capabilities.sort();
    // One line of text for each group of fields. Flags print as 0 or 1, and an optional without a
    // value prints as "-", so unset and empty text stay apart.
    return QStringList{
        QStringLiteral("ended=%1 collab=%2 pages=%3 hint=%4")
            .arg(l.roomEnded)
            .arg(l.collaborationEnabled)
            .arg(l.maxWhiteboardPages)
            .arg(l.collaborationHint.value_or(QStringLiteral("-"))),
        QStringLiteral("question=%1 level=%2 caps=%3 outdated=%4")
            .arg(question(l.currentQuestion))
            .arg(l.protocolVersion)
            .arg(capabilities.join(QLatin1Char(',')))
            .arg(l.serverOutdated),
        QStringLiteral("mine=%1 assigned=%2").arg(question(l.myStudentQuestion), questions.join(QLatin1Char(','))),
        QStringLiteral("focus=%1 patrol=%2")
            .arg(l.focusedStudentClientId.value_or(QStringLiteral("-")))
            .arg(int(l.patrolView)),
        QStringLiteral("members=%1 names=%2").arg(state.members.memberCount).arg(names.join(QLatin1Char(','))),
        QStringLiteral("scores=%1 my=%2 notice=%3")
            .arg(scoreList(state.scores.scores), scoreList(state.scores.myScores),
                 state.scores.scoreNotification.value_or(QStringLiteral("-"))),
    }
        .join(QLatin1Char('\n'));
}

// As the controller does: a payload of the wrong form is dropped whole.
ClassroomChanges applyMessage(ClassroomState &state, const QString &type, const QString &payload)
{
    json::DocumentParser parser;
    try {
        // Decoding ends before apply starts, so a payload that fails halfway has not touched the
        // state. The role goes into decoding because teacher and student read different keys of
        // the same message. A type that yields no event gives an empty change set.
        const auto event = decodeClassroomEvent(type, parser.parseObject(payload.toUtf8()), state.role);
        return event ? apply(state, *event) : ClassroomChanges();
    } catch (const json::FormatError &) {
        // The empty set is the same answer as for a message that is ignored, so callers tell the
        // two apart by neither result nor state.
        return {};
    }
}

// "type payload"
ClassroomChanges applyLine(ClassroomState &state, const QString &line)
{
    // Splits at the first space only, so spaces inside the JSON stay in the payload. The line must
    // hold a space: without one, both the type and the payload would be the whole line.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    return applyMessage(state, line.left(space), line.mid(space + 1));
}

// Sets just the three fields that question() prints; the others keep their defaults and take no
// part in the comparison.
QuestionSnapshot questionOf(const QString &itemId, const QString &type, const QString &stem)
{
    QuestionSnapshot q;
    q.itemId = itemId;
    q.type = type;
    q.stem = stem;
    return q;
}

StudentScore scoreOf(const QString &student, const QString &item, int points)
{
    StudentScore s;
    s.studentClientId = student;
    s.itemId = item;
    s.score = points;
    return s;
}

// Typed as the flag set and not as the single enum value, because Qt Test checks that each
// streamed value has exactly the type of its column, here ClassroomChanges.
constexpr ClassroomChanges kLesson = ClassroomChange::lesson;
constexpr ClassroomChanges kMembers = ClassroomChange::members;
constexpr ClassroomChanges kScores = ClassroomChange::scores;

} // namespace

// Lets a test row store an Edit and QFETCH read it back. The macro specialises a Qt template and
// so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestClassroomState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests; a slot with the suffix _data is not a test itself
    // but fills the table for the slot of the same name, which then runs once per row.
    void events_data();
    void events();
    void healthLevel_data();
    void healthLevel();
    void connectionBanner_data();
    void connectionBanner();
};

// A row holds the role, the messages applied beforehand, the last message, the changes that this
// one must report, and an edit that turns a fresh state into the expected one. The edit must
// therefore also include whatever the earlier messages left behind.
void TestClassroomState::events_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<ClassroomChanges>("changes");
    QTest::addColumn<Edit>("expect");

    // A join reports all three parts even when its payload is empty, as the row with "{}" shows.
    const ClassroomChanges all = kLesson | kMembers | kScores;
    // Puts the room right at the limit: five members with collaboration on, so that the next count
    // of 6 crosses it. It carries no protocol_version, so each state built on it also has
    // serverOutdated set.
    const QString collabOnAtFive = QStringLiteral(R"(room_joined {"member_count":5,"collaboration_enabled":true})");

    QTest::newRow("teacher joins") << true << QStringList() << "room_joined"
                                   << R"({
        "member_count": 3, "protocol_version": 2, "capabilities": ["batch_question"],
        "current_question": {"item_id": "q1", "snapshot": {"type": "single_choice", "stem": "1+1=?"}},
        "member_display_names": {"s1": "小明", "s2": 7},
        "collaboration_enabled": true, "max_whiteboard_pages": 4, "focused_student_client_id": "s1",
        "student_questions": [{"student_client_id": "s1", "item_id": "q2", "snapshot": {"stem": "x"}}, 5],
        "scores": [{"student_client_id": "s2", "item_id": "q2", "score": 3}],
        "my_scores": [{"student_client_id": "s2", "item_id": "q9", "score": 1}]})"
                                   << all << Edit([](ClassroomState &s) {
                                          // The name of s2 arrives as the number 7 and is kept as
                                          // the text "7".
                                          s.members = {3, {{"s1", "小明"}, {"s2", "7"}}};
                                          // Level 2 is enough for a join: serverOutdated stays
                                          // unset here.
                                          s.lesson.protocolVersion = 2;
                                          s.lesson.capabilities = {"batch_question"};
                                          s.lesson.currentQuestion = questionOf("q1", "single_choice", "1+1=?");
                                          s.lesson.collaborationEnabled = true;
                                          s.lesson.maxWhiteboardPages = 4;
                                          s.lesson.focusedStudentClientId = "s1";
                                          // The patrol view follows from the focus: a focused
                                          // student switches it to that student, with no key of
                                          // its own in the payload.
                                          s.lesson.patrolView = TeacherPatrolView::student;
                                          // The bare 5 in the list is skipped without spoiling the
                                          // join, and a snapshot without a type gets the type
                                          // "unknown".
                                          s.lesson.studentQuestions = {{"s1", questionOf("q2", "unknown", "x")}};
                                          // Only "scores" counts for a teacher. The q9 entry under
                                          // "my_scores" is not taken over, so myScores stays
                                          // empty.
                                          s.scores.scores = {scoreOf("s2", "q2", 3)};
                                      });
    QTest::newRow("student joins") << false << QStringList() << "room_joined"
                                   << R"({
        "member_count": 2, "protocol_version": "3", "focused_student_client_id": "s1",
        "my_student_question": {"item_id": "q3", "snapshot": {"type": "fill_blank", "stem": "____"}},
        "my_scores": [{"student_client_id": "self", "item_id": "q3", "score": 5}],
        "scores": "the teacher's key, not read"})"
                                   << all << Edit([](ClassroomState &s) {
                                          // The focus in the payload is missing from this edit
                                          // because a student's join does not take it over. The
                                          // "scores" text would be a wrong form for a teacher, but
                                          // here it does no harm since the key is not read.
                                          s.members.memberCount = 2;
                                          // The level came as the text "3" and is read as a
                                          // number, unlike member_count, where text is a wrong
                                          // form.
                                          s.lesson.protocolVersion = 3;
                                          s.lesson.myStudentQuestion = questionOf("q3", "fill_blank", "____");
                                          s.scores.myScores = {scoreOf("self", "q3", 5)};
                                      });
    // A payload without protocol_version counts as a server below level 2. Everything else keeps
    // its default.
    QTest::newRow("join below level 2: outdated")
        << true << QStringList() << "room_joined"
        << "{}" << all << Edit([](ClassroomState &s) { s.lesson.serverOutdated = true; });
    QTest::newRow("later join keeps focus, hides a hidden question")
        << true << QStringList{R"(focus_changed {"focused_student_client_id":"s1"})", collabOnAtFive} << "room_joined"
        << R"({"current_question": {"is_visible": false, "item_id": "q1"}})" << all << Edit([](ClassroomState &s) {
               // An absent focus key leaves the focus alone, through both the earlier join and
               // this one; only an explicit null clears it.
               s.lesson.focusedStudentClientId = "s1";
               s.lesson.patrolView = TeacherPatrolView::student;
               // The count of 5 survives a join without member_count, while collaboration falls
               // back to off because this join does not name it. The question marked as not
               // visible leaves currentQuestion empty.
               s.members.memberCount = 5;
               s.lesson.serverOutdated = true;
           });

    QTest::newRow("count: teacher takes names")
        << true << QStringList() << "member_count_changed"
        << R"({"member_count":4,"member_display_names":{"a":"甲"}})" << kMembers << Edit([](ClassroomState &s) {
               s.members = {4, {{"a", "甲"}}};
           });
    // Names sent to a student are ignored and the count is absent, so nothing moves, yet the
    // message still reports the members part as changed.
    QTest::newRow("count: student keeps names")
        << false << QStringList() << "member_count_changed"
        << R"({"member_display_names":{"a":"甲"}})" << kMembers << Edit([](ClassroomState &) {});
    // Going from 5 to 6 with collaboration on sets the hint. The hint lives in the lesson, which
    // is why this count message reports the lesson as well as the members.
    QTest::newRow("count past five with collaboration: hint")
        << true << QStringList{collabOnAtFive} << "member_count_changed"
        << R"({"member_count":6})" << (kMembers | kLesson) << Edit([](ClassroomState &s) {
               s.lesson.collaborationEnabled = true;
               s.lesson.serverOutdated = true;
               // Compared letter for letter, so a change of wording in the state code must be made
               // here too. It tells the teacher that more than five are online and that shared
               // writing stays on.
               s.lesson.collaborationHint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
               s.members.memberCount = 6;
           });
    // Same steps as the row before but as a student: the count moves to 6, no hint appears and the
    // lesson is not reported.
    QTest::newRow("count past five, a student: no hint")
        << false << QStringList{collabOnAtFive} << "member_count_changed"
        << R"({"member_count":6})" << kMembers << Edit([](ClassroomState &s) {
               s.lesson.collaborationEnabled = true;
               s.lesson.serverOutdated = true;
               s.members.memberCount = 6;
           });
    // Reaches five through a count message instead of a join, so neither collaboration nor
    // serverOutdated is set beforehand.
    QTest::newRow("count past five without collaboration: no hint")
        << true << QStringList{R"(member_count_changed {"member_count":5})"} << "member_count_changed"
        << R"({"member_count":6})" << kMembers << Edit([](ClassroomState &s) { s.members.memberCount = 6; });

    QTest::newRow("collaboration on") << true << QStringList() << "wb_collaboration_changed"
                                      << R"({"enabled":true})" << kLesson
                                      << Edit([](ClassroomState &s) { s.lesson.collaborationEnabled = true; });
    QTest::newRow("question shown") << false << QStringList() << "question_displayed"
                                    << R"({"item_id":"q","snapshot":{"stem":"题"}})" << kLesson
                                    << Edit([](ClassroomState &s) {
                                           s.lesson.currentQuestion = questionOf("q", "unknown", "题");
                                       });
    QTest::newRow("question closed") << false << QStringList{R"(question_displayed {"item_id":"q"})"}
                                     << "question_closed"
                                     << "{}" << kLesson << Edit([](ClassroomState &) {});

    // Shared by the teacher and student rows below, to show that the same payload lands in
    // different fields depending on the role.
    const QString assigned = QStringLiteral(R"({"student_client_id":"new","item_id":"q","snapshot":{"stem":"题"}})");
    QTest::newRow("teacher: assigned question names its student")
        << true << QStringList() << "student_question_displayed" << assigned << (kLesson | kMembers)
        << Edit([](ClassroomState &s) {
               s.lesson.studentQuestions = {{"new", questionOf("q", "unknown", "题")}};
               // A student without a known name gets the stand-by name "学生" (student), so the
               // members part changes along with the lesson.
               s.members.displayNames = {{"new", "学生"}};
           });
    // The earlier rename already supplied a name, so it is kept and only the lesson is reported.
    QTest::newRow("teacher: assigned to a named student")
        << true << QStringList{R"(member_renamed {"client_id":"new","display_name":"乙"})"}
        << "student_question_displayed" << assigned << kLesson << Edit([](ClassroomState &s) {
               s.lesson.studentQuestions = {{"new", questionOf("q", "unknown", "题")}};
               s.members.displayNames = {{"new", "乙"}};
           });
    // Without a student id a teacher's state has no key to store the question under, so the
    // message is dropped and reports no change.
    QTest::newRow("teacher: assignment without a student")
        << true << QStringList() << "student_question_displayed"
        << R"({"item_id":"q"})" << ClassroomChanges() << Edit([](ClassroomState &) {});
    QTest::newRow("teacher: assignment closed")
        << true << QStringList{"student_question_displayed " + assigned} << "student_question_closed"
        << R"({"student_client_id":"new"})" << kLesson << Edit([](ClassroomState &s) {
               // Closing removes the question but leaves the name that the assignment had filled
               // in.
               s.members.displayNames = {{"new", "学生"}};
           });
    // The id "new" is not compared with the student's own; whatever assignment reaches a student
    // becomes myStudentQuestion, and no name is added.
    QTest::newRow("student: any assignment is its own")
        << false << QStringList() << "student_question_displayed" << assigned << kLesson
        << Edit([](ClassroomState &s) { s.lesson.myStudentQuestion = questionOf("q", "unknown", "题"); });
    QTest::newRow("student: assignment closed")
        << false << QStringList{"student_question_displayed " + assigned} << "student_question_closed"
        << "{}" << kLesson << Edit([](ClassroomState &) {});

    // The two ids are filled first in one call, then the points take the remaining %3. The points
    // stand without quotes because the score must be a JSON integer.
    const QString score = QStringLiteral(R"({"student_client_id":"%1","item_id":"%2","score":%3})");
    QTest::newRow("own score replaces the same item")
        << false
        << QStringList{"score_received " + score.arg("self", "q").arg(6),
                       "score_received " + score.arg("self", "r").arg(2)}
        << "score_received" << score.arg("self", "q").arg(8) << kScores << Edit([](ClassroomState &s) {
               // From q=6, r=2 the new q=8 drops the old q entry and goes to the end, giving r=2,
               // q=8. The notice shows the latest points only.
               s.scores.myScores = {scoreOf("self", "r", 2), scoreOf("self", "q", 8)};
               s.scores.scoreNotification = QStringLiteral("得分 8 分");
           });
    QTest::newRow("student score replaces the same student and item")
        << true
        << QStringList{"student_score_updated " + score.arg("a", "q").arg(1),
                       "student_score_updated " + score.arg("b", "q").arg(2)}
        << "student_score_updated" << score.arg("a", "q").arg(3) << kScores << Edit([](ClassroomState &s) {
               // The key is student and item together: a new score for a on q leaves b's score on
               // q alone. The replaced entry moves to the end, and a teacher gets no notice.
               s.scores.scores = {scoreOf("b", "q", 2), scoreOf("a", "q", 3)};
           });

    QTest::newRow("rename") << true << QStringList() << "member_renamed"
                            << R"({"client_id":"s","display_name":"乙"})" << kMembers << Edit([](ClassroomState &s) {
                                   s.members.displayNames = {{"s", "乙"}};
                               });
    QTest::newRow("rename without a name")
        << true << QStringList() << "member_renamed"
        << R"({"client_id":"s"})" << ClassroomChanges() << Edit([](ClassroomState &) {});
    // Null is a valid focus and means none: the focus is cleared and the patrol view returns to
    // its default, so the expected state is a fresh one.
    QTest::newRow("focus back to the shared board")
        << true << QStringList{R"(focus_changed {"focused_student_client_id":"s1"})"} << "focus_changed"
        << R"({"focused_student_client_id":null})" << kLesson << Edit([](ClassroomState &) {});
    QTest::newRow("room ended") << false << QStringList() << "room_ended"
                                << "{}" << kLesson << Edit([](ClassroomState &s) { s.lesson.roomEnded = true; });
    // A type that the classroom state does not handle changes nothing and is not an error.
    QTest::newRow("other type") << true << QStringList() << "student_wb_snapshot"
                                << R"({"student_client_id":"s"})" << ClassroomChanges()
                                << Edit([](ClassroomState &) {});

    // Wrong forms change nothing, also in the keys decoded before them.
    const Edit nothing = [](ClassroomState &) {};
    // Several payloads start with a valid key, such as member_count 9, ahead of the wrong one. If
    // decoding wrote into the state as it went, that 9 would show up in the comparison. Whole
    // numbers written as 9.0 are refused as well.
    for (const auto &[name, type, payload] : std::initializer_list<std::tuple<const char *, QString, QString>>{
             {"joined: count as text", "room_joined", R"({"member_count":"9","collaboration_enabled":true})"},
             {"joined: names not an object", "room_joined", R"({"member_count":9,"member_display_names":[1]})"},
             {"joined: score not an object", "room_joined", R"({"member_count":9,"scores":[1]})"},
             {"joined: focus a number", "room_joined", R"({"member_count":9,"focused_student_client_id":4})"},
             {"count as real", "member_count_changed", R"({"member_count":9.0})"},
             {"collaboration as text", "wb_collaboration_changed", R"({"enabled":"yes"})"},
             {"question stem a number", "question_displayed", R"({"snapshot":{"stem":5}})"},
             {"score as real", "student_score_updated", R"({"student_client_id":"s","item_id":"q","score":1.5})"},
             {"focus a list", "focus_changed", R"({"focused_student_client_id":["s"]})"},
             {"rename to a number", "member_renamed", R"({"client_id":"s","display_name":3})"}}) {
        // These rows all run as a teacher, since a student's decoding skips some of the keys that
        // are wrong here, such as "scores".
        QTest::newRow(name) << true << QStringList() << type << payload << ClassroomChanges() << nothing;
    }
}

void TestClassroomState::events()
{
    QFETCH(bool, teacher);
    QFETCH(QStringList, given);
    QFETCH(QString, type);
    QFETCH(QString, payload);
    QFETCH(ClassroomChanges, changes);
    QFETCH(Edit, expect);

    ClassroomState state;
    state.role = teacher ? WhiteboardRole::teacher : WhiteboardRole::student;
    // Copied after the role is set and before any message is applied, so the edit starts from the
    // same fresh state as the one under test.
    ClassroomState expected = state;
    expect(expected);
    // Each preparing message must report a change. A mistyped type or a malformed payload would
    // give an empty set and stop the row here, instead of letting it run from the wrong start.
    for (const QString &line : given)
        QVERIFY(applyLine(state, line));

    // Compared as plain integers so that a mismatch prints both bit values.
    QCOMPARE(applyMessage(state, type, payload).toInt(), changes.toInt());
    QCOMPARE(dump(state), dump(expected));
}

void TestClassroomState::healthLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("expectedLevel");
    QTest::addColumn<bool>("outdated");
    QTest::addColumn<bool>("agora");

    // A reported level of 2 is too low here: the lesson falls back to level 1 and is marked
    // outdated, and the interactive board stays off although the provider offers it.
    QTest::newRow("level 2: outdated") << 2 << "agora" << 1 << true << false;
    // Level 3 alone does not switch on the interactive board; the provider has to match too.
    QTest::newRow("level 3, own board") << 3 << "local" << 3 << false << false;
    QTest::newRow("level 3, interactive board") << 3 << "agora" << 3 << false << true;
}

void TestClassroomState::healthLevel()
{
    QFETCH(int, level);
    QFETCH(QString, provider);
    QFETCH(int, expectedLevel);
    QFETCH(bool, outdated);
    QFETCH(bool, agora);

    ClassroomLesson lesson;
    apply(lesson, HealthInfo{level, provider});
    QCOMPARE(lesson.protocolVersion, expectedLevel);
    QCOMPARE(lesson.serverOutdated, outdated);
    QCOMPARE(lesson.useAgoraWhiteboard(), agora);
    // Uses the same column as the board check, as batch questions and the interactive board go
    // together in all three rows.
    QCOMPARE(lesson.supportsBatchQuestion(), agora);
}

// Each row is a sequence of states, because the banner depends on what came before and not just on
// the last state: connected ends in no banner or in "restored".
void TestClassroomState::connectionBanner_data()
{
    QTest::addColumn<QList<WsConnectionState>>("states");
    QTest::addColumn<ConnectionBannerState>("banner");

    using S = WsConnectionState;
    using B = ConnectionBannerState;
    // Nothing was lost before this connection, so there is nothing to announce as restored.
    QTest::newRow("first connection: none") << QList<S>{S::connecting, S::connected} << B::hidden;
    QTest::newRow("lost") << QList<S>{S::connected, S::reconnecting} << B::reconnecting;
    // The connecting step in between must not make the code forget that the connection had been
    // lost.
    QTest::newRow("back") << QList<S>{S::reconnecting, S::connecting, S::connected} << B::restored;
    QTest::newRow("given up says so") << QList<S>{S::reconnecting, S::failed} << B::failed;
    // A failure is not final: after a new attempt succeeds, the banner changes from failed to
    // restored.
    QTest::newRow("back after giving up")
        << QList<S>{S::reconnecting, S::failed, S::reconnecting, S::connected} << B::restored;
}

void TestClassroomState::connectionBanner()
{
    QFETCH(QList<WsConnectionState>, states);
    QFETCH(ConnectionBannerState, banner);

    // One connection takes the whole sequence, so each apply sees the state and banner left by the
    // one before.
    ClassroomConnection connection;
    for (const WsConnectionState state : states)
        apply(connection, state);
    // Needs at least one state in the row, since last() must not be called on an empty list.
    QCOMPARE(connection.state, states.last());
    QCOMPARE(connection.banner, banner);
    // Only a "restored" banner expires.
    expireRestoredBanner(connection);
    // After expiry "restored" turns into hidden, while reconnecting and failed stay, as they still
    // describe a connection that is down.
    QCOMPARE(connection.banner, banner == ConnectionBannerState::restored ? ConnectionBannerState::hidden : banner);
}

// Runs with a core application only, so the test needs no display. The moc include below is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestClassroomState)
#include "test_classroom_state.moc"
