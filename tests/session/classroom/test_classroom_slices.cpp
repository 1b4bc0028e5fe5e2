// The classroom's state slices and the routing of room events to them, with
// no controller and no server: each row applies room payloads to fresh
// slices and states everything the slices hold after them and the parts the
// last one reports changed.
#include "session/classroom/classroom_slices.h"

#include "session/classroom/classroom_connection.h"
#include "session/classroom/room_api.h"
#include "wire/json/json_read.h"
#include "wire/records/health_info.h"

#include <QTest>

#include <functional>

namespace {

// The id of the member under test. Rows that write "self" into a payload mean this member.
const QString kSelfId = QStringLiteral("self");

// Everything the slices hold, as plain values that a row can edit.
struct Seen
{
    // The default values in Seen are the state of fresh slices. A row names only what differs from
    // them, so a changed default in a slice shows up in many rows at once.
    struct Lesson
    {
        bool roomEnded = false;
        int protocolVersion = 1;
        QSet<QString> capabilities;
        bool serverOutdated = false;
    } lesson;
    // The three questions have different audiences: the current one is for the room,
    // myStudentQuestion is filled on a student's side, and the map, keyed by client id, on the
    // teacher's.
    struct Questions
    {
        std::optional<QuestionSnapshot> currentQuestion;
        std::optional<QuestionSnapshot> myStudentQuestion;
        QMap<QString, QuestionSnapshot> studentQuestions;
    } questions;
    struct Members
    {
        // Before any join the count is 1, the member itself.
        qint64 memberCount = 1;
        QMap<QString, QString> displayNames;
        std::optional<QString> focusedStudentClientId;
        TeacherPatrolView patrolView = TeacherPatrolView::shared;
    } members;
    // The teacher's list covers all students; myScores and the notice belong to a student's side.
    struct Scores
    {
        QList<StudentScore> scores;
        QList<StudentScore> myScores;
        std::optional<QString> scoreNotification;
    } scores;
    struct Boards
    {
        bool collaborationEnabled = false;
        // The limit that holds as long as no join has named another one.
        qint64 maxWhiteboardPages = 10;
        std::optional<QString> collaborationHint;
    } boards;
};

using Edit = std::function<void(Seen &)>;

// Copies the slices into a Seen by position, so the order here must match the order of its fields.
// Neighbours of the same type, such as scores and myScores, could be swapped without the compiler
// noticing.
Seen seen(ClassroomSlices &slices)
{
    const LessonSlice &l = slices.lesson();
    const QuestionsSlice &q = slices.questions();
    const MembersSlice &m = slices.members();
    const ScoresSlice &s = slices.scores();
    const BoardsSlice &b = slices.boards();
    return {{l.roomEnded(), l.protocolVersion(), l.capabilities(), l.serverOutdated()},
            {q.currentQuestion(), q.myStudentQuestion(), q.studentQuestions()},
            {m.memberCount(), m.memberDisplayNames(), m.focusedStudentClientId(), m.patrolView()},
            {s.scores(), s.myScores(), s.scoreNotification()},
            {b.collaborationEnabled(), b.maxWhiteboardPages(), b.collaborationHint()}};
}

// A missing question is "-", while one with empty fields is "//", so the two cannot be mistaken
// for each other. A full one reads "q1/single_choice/1+1=?".
QString question(const std::optional<QuestionSnapshot> &q)
{
    // The three texts are filled in with one call, so a percent sign inside a stem is not taken
    // for a further placeholder.
    return q ? QStringLiteral("%1/%2/%3").arg(q->itemId, q->type, q->stem) : QStringLiteral("-");
}

// Gives "self:r=2,self:q=8" and keeps the list's order, so a row also fixes where a replaced score
// ends up.
QString scoreList(const QList<StudentScore> &scores)
{
    QStringList parts;
    for (const StudentScore &s : scores)
        parts.append(QStringLiteral("%1:%2=%3").arg(s.studentClientId, s.itemId).arg(s.score));
    return parts.join(QLatin1Char(','));
}

// Every field in text form, so that a row also shows what must not have moved.
QString dump(const Seen &state)
{
    // A map is walked in the order of its keys, so this text is the same on each run without
    // sorting.
    QStringList questions;
    for (auto it = state.questions.studentQuestions.cbegin(); it != state.questions.studentQuestions.cend(); ++it)
        questions.append(it.key() + QLatin1Char('>') + question(*it));
    QStringList names;
    for (auto it = state.members.displayNames.cbegin(); it != state.members.displayNames.cend(); ++it)
        names.append(it.key() + QLatin1Char('=') + *it);
    // A set has no fixed order, so its entries are sorted; otherwise two equal states could give
    // different texts.
    QStringList capabilities(state.lesson.capabilities.cbegin(), state.lesson.capabilities.cend());
    capabilities.sort();
    // One line for each slice, so a failed comparison shows the whole state at once. Flags print
    // as 0 or 1; a fresh lesson gives "ended=0 level=1 caps= outdated=0".
    return QStringList{
        QStringLiteral("ended=%1 level=%2 caps=%3 outdated=%4")
            .arg(state.lesson.roomEnded)
            .arg(state.lesson.protocolVersion)
            .arg(capabilities.join(QLatin1Char(',')))
            .arg(state.lesson.serverOutdated),
        QStringLiteral("collab=%1 pages=%2 hint=%3")
            .arg(state.boards.collaborationEnabled)
            .arg(state.boards.maxWhiteboardPages)
            .arg(state.boards.collaborationHint.value_or(QStringLiteral("-"))),
        QStringLiteral("question=%1 mine=%2 assigned=%3")
            .arg(question(state.questions.currentQuestion), question(state.questions.myStudentQuestion),
                 questions.join(QLatin1Char(','))),
        QStringLiteral("members=%1 names=%2 focus=%3 patrol=%4")
            .arg(state.members.memberCount)
            .arg(names.join(QLatin1Char(',')))
            .arg(state.members.focusedStudentClientId.value_or(QStringLiteral("-")))
            .arg(int(state.members.patrolView)),
        QStringLiteral("scores=%1 my=%2 notice=%3")
            .arg(scoreList(state.scores.scores), scoreList(state.scores.myScores),
                 state.scores.scoreNotification.value_or(QStringLiteral("-"))),
    }
        .join(QLatin1Char('\n'));
}

// One member's slices, bound to a client that is never asked anything.
class Classroom
{
public:
    // The callback that would report changes does nothing, since the tests read the flags that
    // apply returns.
    explicit Classroom(WhiteboardRole role)
        : m_role(role)
        , m_roomApi(m_api, kSelfId, QStringLiteral("room"))
        , m_slices({m_roomApi, role, kSelfId, [](ClassroomChanges) {}}, 1, m_api, QStringLiteral("room"))
    {
    }

    ClassroomSlices &slices() { return m_slices; }

    // As the controller does: a payload of the wrong form is dropped whole.
    ClassroomChanges applyMessage(const QString &type, const QString &payload)
    {
        json::DocumentParser parser;
        try {
            // Decoding is finished before anything is applied, which is what keeps a bad payload
            // from leaving half of its keys behind. The role is passed on because teacher and
            // student read different keys of the same event.
            const auto event = decodeClassroomEvent(type, parser.parseObject(payload.toUtf8()), m_role);
            // A type that the decoder gives no event for counts as "nothing changed", the same
            // answer as for a bad payload.
            return event ? m_slices.apply(*event) : ClassroomChanges();
        } catch (const json::FormatError &) {
            return {};
        }
    }

    // "type payload"
    ClassroomChanges applyLine(const QString &line)
    {
        // Splits at the first space only, since the payload may hold more of them. A type has
        // none, so "question_closed {}" becomes "question_closed" and "{}".
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        return applyMessage(line.left(space), line.mid(space + 1));
    }

private:
    WhiteboardRole m_role;
    // Members are built in the order of these declarations, and both the room API and the slices
    // are handed the client, so it has to stand before them.
    ApiClient m_api;
    RoomApi m_roomApi;
    ClassroomSlices m_slices;
};

// Sets just the three fields that the dump prints; the others keep their defaults and are not
// compared.
QuestionSnapshot questionOf(const QString &itemId, const QString &type, const QString &stem)
{
    QuestionSnapshot q;
    q.itemId = itemId;
    q.type = type;
    q.stem = stem;
    return q;
}

// Student and item together are the key under which the teacher's scores are replaced.
StudentScore scoreOf(const QString &student, const QString &item, int points)
{
    StudentScore s;
    s.studentClientId = student;
    s.itemId = item;
    s.score = points;
    return s;
}

// Typed as the flag set and not as single flags, so that one part, several joined with | and the
// empty set all fit the same data column.
constexpr ClassroomChanges kLesson = ClassroomChange::lesson;
constexpr ClassroomChanges kQuestions = ClassroomChange::questions;
constexpr ClassroomChanges kMembers = ClassroomChange::members;
constexpr ClassroomChanges kScores = ClassroomChange::scores;
constexpr ClassroomChanges kBoards = ClassroomChange::boards;

} // namespace

// A data column needs a type known to Qt's meta-type system, which a std::function is not by
// itself. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(Edit)

class TestClassroomSlices : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void healthLevel_data();
    void healthLevel();
    void connectionBanner_data();
    void connectionBanner();
};

void TestClassroomSlices::events_data()
{
    QTest::addColumn<bool>("teacher");
    // Messages that bring the slices into the state the row starts from, each written as "type
    // payload". What they report is not compared in detail.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payload");
    // The parts that the last message alone reports, not the sum over the given ones.
    QTest::addColumn<ClassroomChanges>("changes");
    QTest::addColumn<Edit>("expect");

    // A join reports all five parts whatever it contains, even for an empty object, so listeners
    // refresh completely after it.
    const ClassroomChanges all = kLesson | kQuestions | kMembers | kScores | kBoards;
    // Five is the highest count without a hint. The payload names no protocol level, so the lesson
    // stays at 1 and is marked outdated, which is why rows built on it expect that flag.
    const QString collabOnAtFive = QStringLiteral(R"(room_joined {"member_count":5,"collaboration_enabled":true})");

    // Also covers uneven data: the name 7 is taken as the text "7", the 5 among the student
    // questions is skipped, and my_scores is left alone because the member is a teacher.
    QTest::newRow("teacher joins") << true << QStringList() << "room_joined"
                                   << R"({
        "member_count": 3, "protocol_version": 2, "capabilities": ["batch_question"],
        "current_question": {"item_id": "q1", "snapshot": {"type": "single_choice", "stem": "1+1=?"}},
        "member_display_names": {"s1": "小明", "s2": 7},
        "collaboration_enabled": true, "max_whiteboard_pages": 4, "focused_student_client_id": "s1",
        "student_questions": [{"student_client_id": "s1", "item_id": "q2", "snapshot": {"stem": "x"}}, 5],
        "scores": [{"student_client_id": "s2", "item_id": "q2", "score": 3}],
        "my_scores": [{"student_client_id": "s2", "item_id": "q9", "score": 1}]})"
                                   << all << Edit([](Seen &s) {
                                          s.members.memberCount = 3;
                                          s.members.displayNames = {{"s1", "小明"}, {"s2", "7"}};
                                          s.lesson.protocolVersion = 2;
                                          s.lesson.capabilities = {"batch_question"};
                                          s.questions.currentQuestion = questionOf("q1", "single_choice", "1+1=?");
                                          s.boards.collaborationEnabled = true;
                                          s.boards.maxWhiteboardPages = 4;
                                          s.members.focusedStudentClientId = "s1";
                                          // The view is not in the payload; it follows from the
                                          // focus being set.
                                          s.members.patrolView = TeacherPatrolView::student;
                                          // The snapshot has no type, and a question without one
                                          // becomes "unknown".
                                          s.questions.studentQuestions = {{"s1", questionOf("q2", "unknown", "x")}};
                                          s.scores.scores = {scoreOf("s2", "q2", 3)};
                                      });
    // A level given as text counts as 3, the focus is not taken over by a student, and the
    // malformed "scores" does no harm because only a teacher's join reads that key.
    QTest::newRow("student joins") << false << QStringList() << "room_joined"
                                   << R"({
        "member_count": 2, "protocol_version": "3", "focused_student_client_id": "s1",
        "my_student_question": {"item_id": "q3", "snapshot": {"type": "fill_blank", "stem": "____"}},
        "my_scores": [{"student_client_id": "self", "item_id": "q3", "score": 5}],
        "scores": "the teacher's key, not read"})"
                                   << all << Edit([](Seen &s) {
                                          s.members.memberCount = 2;
                                          s.lesson.protocolVersion = 3;
                                          s.questions.myStudentQuestion = questionOf("q3", "fill_blank", "____");
                                          s.scores.myScores = {scoreOf("self", "q3", 5)};
                                      });
    // From a join the limit is level 2: the level 2 row above is not outdated, this one at level 1
    // is. The health answer is stricter and already marks level 2.
    QTest::newRow("join below level 2: outdated")
        << true << QStringList() << "room_joined"
        << "{}" << all << Edit([](Seen &s) { s.lesson.serverOutdated = true; });
    // Missing keys are not all treated alike. The focus "s1" and the count of 5 survive the second
    // join, while collaboration, which was on, goes off, and a question marked as not visible
    // counts as none.
    QTest::newRow("later join keeps focus, hides a hidden question")
        << true << QStringList{R"(focus_changed {"focused_student_client_id":"s1"})", collabOnAtFive} << "room_joined"
        << R"({"current_question": {"is_visible": false, "item_id": "q1"}})" << all << Edit([](Seen &s) {
               s.members.focusedStudentClientId = "s1";
               s.members.patrolView = TeacherPatrolView::student;
               s.members.memberCount = 5;
               s.lesson.serverOutdated = true;
           });

    // The names in the message replace the teacher's, so the map holds exactly what was sent.
    QTest::newRow("count: teacher takes names")
        << true << QStringList() << "member_count_changed"
        << R"({"member_count":4,"member_display_names":{"a":"甲"}})" << kMembers << Edit([](Seen &s) {
               s.members.memberCount = 4;
               s.members.displayNames = {{"a", "甲"}};
           });
    // Without a count in the payload the old one stays at 1, and the names are passed over. The
    // members are reported all the same, although no value moved.
    QTest::newRow("count: student keeps names")
        << false << QStringList() << "member_count_changed"
        << R"({"member_display_names":{"a":"甲"}})" << kMembers << Edit([](Seen &) {});
    // The step from 5 to 6 with collaboration on gives the hint. Collaboration itself stays on,
    // and since the hint belongs to the boards, they are reported beside the members.
    QTest::newRow("count past five with collaboration: hint")
        << true << QStringList{collabOnAtFive} << "member_count_changed"
        << R"({"member_count":6})" << (kMembers | kBoards) << Edit([](Seen &s) {
               s.boards.collaborationEnabled = true;
               s.lesson.serverOutdated = true;
               s.boards.collaborationHint = QStringLiteral("在线人数已超过 5 人，协作书写仍保持开启");
               s.members.memberCount = 6;
           });
    // The same step with the same start for a student: the hint is for the teacher only, so the
    // boards are not reported.
    QTest::newRow("count past five, a student: no hint")
        << false << QStringList{collabOnAtFive} << "member_count_changed"
        << R"({"member_count":6})" << kMembers << Edit([](Seen &s) {
               s.boards.collaborationEnabled = true;
               s.lesson.serverOutdated = true;
               s.members.memberCount = 6;
           });
    // The start comes from a count message and not a join, so collaboration was never on and the
    // lesson is not marked outdated either.
    QTest::newRow("count past five without collaboration: no hint")
        << true << QStringList{R"(member_count_changed {"member_count":5})"} << "member_count_changed"
        << R"({"member_count":6})" << kMembers << Edit([](Seen &s) { s.members.memberCount = 6; });

    QTest::newRow("collaboration on") << true << QStringList() << "wb_collaboration_changed"
                                      << R"({"enabled":true})" << kBoards
                                      << Edit([](Seen &s) { s.boards.collaborationEnabled = true; });
    QTest::newRow("question shown") << false << QStringList() << "question_displayed"
                                    << R"({"item_id":"q","snapshot":{"stem":"题"}})" << kQuestions << Edit([](Seen &s) {
                                           s.questions.currentQuestion = questionOf("q", "unknown", "题");
                                       });
    // The empty edit means that closing leads back to the fresh state, with no trace of the
    // question that was shown.
    QTest::newRow("question closed") << false << QStringList{R"(question_displayed {"item_id":"q"})"}
                                     << "question_closed"
                                     << "{}" << kQuestions << Edit([](Seen &) {});

    // One payload for both roles. Its student is not the member under test, which matters in the
    // student's rows.
    const QString assigned = QStringLiteral(R"({"student_client_id":"new","item_id":"q","snapshot":{"stem":"题"}})");
    // The teacher has no name for "new" yet, so a placeholder is entered with the question, and
    // the members are reported along with the questions.
    QTest::newRow("teacher: assigned question names its student")
        << true << QStringList() << "student_question_displayed" << assigned << (kQuestions | kMembers)
        << Edit([](Seen &s) {
               s.questions.studentQuestions = {{"new", questionOf("q", "unknown", "题")}};
               s.members.displayNames = {{"new", "学生"}};
           });
    // A name that is already there is kept, so only the questions are reported.
    QTest::newRow("teacher: assigned to a named student")
        << true << QStringList{R"(member_renamed {"client_id":"new","display_name":"乙"})"}
        << "student_question_displayed" << assigned << kQuestions << Edit([](Seen &s) {
               s.questions.studentQuestions = {{"new", questionOf("q", "unknown", "题")}};
               s.members.displayNames = {{"new", "乙"}};
           });
    // Without a client id there is no key to store the question under, so the message is dropped.
    QTest::newRow("teacher: assignment without a student")
        << true << QStringList() << "student_question_displayed"
        << R"({"item_id":"q"})" << ClassroomChanges() << Edit([](Seen &) {});
    // Closing removes the question but not the placeholder name that came with it, so the student
    // remains known.
    QTest::newRow("teacher: assignment closed")
        << true << QStringList{"student_question_displayed " + assigned} << "student_question_closed"
        << R"({"student_client_id":"new"})" << kQuestions << Edit([](Seen &s) {
               s.members.displayNames = {{"new", "学生"}};
           });
    // The payload names "new" and not "self", and the student takes it anyway: whatever assignment
    // reaches a student is treated as its own.
    QTest::newRow("student: any assignment is its own")
        << false << QStringList() << "student_question_displayed" << assigned << kQuestions
        << Edit([](Seen &s) { s.questions.myStudentQuestion = questionOf("q", "unknown", "题"); });
    // For the same reason the closing message needs no client id here.
    QTest::newRow("student: assignment closed")
        << false << QStringList{"student_question_displayed " + assigned} << "student_question_closed"
        << "{}" << kQuestions << Edit([](Seen &) {});

    // A template: the first arg call fills student and item, the second the points, giving for
    // example "self", "q" and 8.
    const QString score = QStringLiteral(R"({"student_client_id":"%1","item_id":"%2","score":%3})");
    // The old entry is removed and the new one added at the end, so q moves behind r: from q=6,
    // r=2 to r=2, q=8. The notice always speaks of the newest score.
    QTest::newRow("own score replaces the same item")
        << false
        << QStringList{"score_received " + score.arg("self", "q").arg(6),
                       "score_received " + score.arg("self", "r").arg(2)}
        << "score_received" << score.arg("self", "q").arg(8) << kScores << Edit([](Seen &s) {
               s.scores.myScores = {scoreOf("self", "r", 2), scoreOf("self", "q", 8)};
               s.scores.scoreNotification = QStringLiteral("得分 8 分");
           });
    // The item alone is not the key: b's score for the same q stays, and only a's goes from 1 to 3
    // and to the end. The teacher gets no notice.
    QTest::newRow("student score replaces the same student and item")
        << true
        << QStringList{"student_score_updated " + score.arg("a", "q").arg(1),
                       "student_score_updated " + score.arg("b", "q").arg(2)}
        << "student_score_updated" << score.arg("a", "q").arg(3) << kScores << Edit([](Seen &s) {
               s.scores.scores = {scoreOf("b", "q", 2), scoreOf("a", "q", 3)};
           });

    // An unknown id is entered and not refused, so a rename may come before the member's name is
    // first known.
    QTest::newRow("rename") << true << QStringList() << "member_renamed"
                            << R"({"client_id":"s","display_name":"乙"})" << kMembers << Edit([](Seen &s) {
                                   s.members.displayNames = {{"s", "乙"}};
                               });
    QTest::newRow("rename without a name") << true << QStringList() << "member_renamed"
                                           << R"({"client_id":"s"})" << ClassroomChanges() << Edit([](Seen &) {});
    // A null is a value of its own here and clears the focus, and the view goes back with it. A
    // join that lacks the key leaves the focus alone.
    QTest::newRow("focus back to the shared board")
        << true << QStringList{R"(focus_changed {"focused_student_client_id":"s1"})"} << "focus_changed"
        << R"({"focused_student_client_id":null})" << kMembers << Edit([](Seen &) {});
    QTest::newRow("room ended") << false << QStringList() << "room_ended"
                                << "{}" << kLesson << Edit([](Seen &s) { s.lesson.roomEnded = true; });
    // The slices hold no board snapshots, so this type passes through without any effect.
    QTest::newRow("other type") << true << QStringList() << "student_wb_snapshot"
                                << R"({"student_client_id":"s"})" << ClassroomChanges() << Edit([](Seen &) {});

    // Wrong forms change nothing, also in the keys decoded before them.
    const Edit nothing = [](Seen &) {};
    // Several payloads begin with a valid count of 9. If keys were applied while they are read,
    // the dump would show 9 members instead of 1. The value 9.0 is refused as well: a count must
    // be written as an integer.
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
        // The table runs as a teacher because that role reads the keys that are wrong here, such
        // as scores and the focus.
        QTest::newRow(name) << true << QStringList() << type << payload << ClassroomChanges() << nothing;
    }
}

void TestClassroomSlices::events()
{
    QFETCH(bool, teacher);
    QFETCH(QStringList, given);
    QFETCH(QString, type);
    QFETCH(QString, payload);
    QFETCH(ClassroomChanges, changes);
    QFETCH(Edit, expect);

    Classroom classroom(teacher ? WhiteboardRole::teacher : WhiteboardRole::student);
    Seen expected;
    // The edit works on a fresh Seen, so the expectation never depends on what the slices did.
    expect(expected);
    // Each prepared line must report some change. A mistyped one would be dropped silently and
    // leave the row testing another start than it claims.
    for (const QString &line : given)
        QVERIFY(classroom.applyLine(line));

    // Compared as numbers, which Qt Test can print when they differ.
    QCOMPARE(classroom.applyMessage(type, payload).toInt(), changes.toInt());
    // Comparing the whole state also catches a slice that moved without being reported.
    QCOMPARE(dump(seen(classroom.slices())), dump(expected));
}

void TestClassroomSlices::healthLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("provider");
    // The level after the health answer alone, before any join.
    QTest::addColumn<int>("expectedLevel");
    QTest::addColumn<bool>("outdated");
    QTest::addColumn<bool>("agora");

    // A level below 3 is not taken over: the lesson stays at 1 and is marked outdated, and the
    // provider is not used even though it is "agora".
    QTest::newRow("level 2: outdated") << 2 << "agora" << 1 << true << false;
    // The level is enough here but the provider is not, and the interactive board needs both.
    QTest::newRow("level 3, own board") << 3 << "local" << 3 << false << false;
    QTest::newRow("level 3, interactive board") << 3 << "agora" << 3 << false << true;
}

void TestClassroomSlices::healthLevel()
{
    QFETCH(int, level);
    QFETCH(QString, provider);
    QFETCH(int, expectedLevel);
    QFETCH(bool, outdated);
    QFETCH(bool, agora);

    Classroom classroom(WhiteboardRole::teacher);
    ClassroomSlices &slices = classroom.slices();
    // Only the lesson is reported, even in the row where the boards gain the agora session, so a
    // listener to the boards cannot rely on this flag set alone.
    QCOMPARE(slices.apply(HealthInfo{level, provider}).toInt(), ClassroomChanges(ClassroomChange::lesson).toInt());
    QCOMPARE(slices.lesson().protocolVersion(), expectedLevel);
    QCOMPARE(slices.lesson().serverOutdated(), outdated);
    QCOMPARE(slices.boards().useAgoraWhiteboard(), agora);
    // Before a join, batch support shows only in the agora row, so the same column serves for both
    // checks.
    QCOMPARE(slices.questions().supportsBatchQuestion(), agora);
    // The boards draw from the interactive board's session once the level offers it.
    QCOMPARE(slices.boards().agoraSession() != nullptr, agora);
}

void TestClassroomSlices::connectionBanner_data()
{
    QTest::addColumn<QList<WsConnectionState>>("states");
    QTest::addColumn<ConnectionBannerState>("banner");

    using S = WsConnectionState;
    using B = ConnectionBannerState;
    // A connection that was never lost has nothing to restore, so the banner stays hidden.
    QTest::newRow("first connection: none") << QList<S>{S::connecting, S::connected} << B::hidden;
    QTest::newRow("lost") << QList<S>{S::connected, S::reconnecting} << B::reconnecting;
    // The state "connecting" in between does not make the connection forget that it was lost;
    // otherwise the return would look like a first connection.
    QTest::newRow("back") << QList<S>{S::reconnecting, S::connecting, S::connected} << B::restored;
    QTest::newRow("given up says so") << QList<S>{S::reconnecting, S::failed} << B::failed;
    // Giving up is not final: a later attempt that succeeds ends in "restored" like any other
    // return.
    QTest::newRow("back after giving up")
        << QList<S>{S::reconnecting, S::failed, S::reconnecting, S::connected} << B::restored;
}

void TestClassroomSlices::connectionBanner()
{
    QFETCH(QList<WsConnectionState>, states);
    QFETCH(ConnectionBannerState, banner);

    // A fresh connection for each row, since the banner depends on the states before the last one
    // and not on that one alone.
    ClassroomConnection connection;
    for (const WsConnectionState state : states)
        apply(connection, state);
    // The state is simply the last one applied; only the banner carries history.
    QCOMPARE(connection.state, states.last());
    QCOMPARE(connection.banner, banner);
    // Only a "restored" banner expires.
    expireRestoredBanner(connection);
    // The expiry may come late, when the connection is already lost again. It must then leave
    // "reconnecting" or "failed" standing, so the call is made for each row and not just for the
    // restored ones.
    QCOMPARE(connection.banner, banner == ConnectionBannerState::restored ? ConnectionBannerState::hidden : banner);
}

// No event loop work is needed by these tests beyond what the core application gives, and no
// display either.
QTEST_GUILESS_MAIN(TestClassroomSlices)
#include "test_classroom_slices.moc"
