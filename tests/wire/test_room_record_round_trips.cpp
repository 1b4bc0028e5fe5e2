// The room protocol's records written by one side and read back by the other:
// the server's writers (and the client's, for requests) against the client's
// readers (and the server's), one table per record.
#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/health_info.h"
#include "wire/records/paper_items.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_events.h"
#include "wire/records/room_joined.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"
#include "wire/records/whiteboard_image_upload.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stroke records as the codec writes them: decoded, with an author and a
// key the codec does not know, and one it cannot decode (kept as written).
const QByteArray kPen = QByteArrayLiteral(
    R"({"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":true,"points":[{"dx":1.5,"dy":2.5},)"
    R"({"dx":10.25,"dy":-3.0}],"paint":{"blendMode":3,"color":4279900698,"filterQuality":3,"invertColors":false,)"
    R"("isAntiAlias":false,"strokeCap":1,"strokeJoin":1,"strokeWidth":3.0,"style":1},"tag":"t1",)"
    R"("author_client_id":"teacher-1"})");
// Stands after kPen in the pages that use it, so those pages also show that an undecodable record
// keeps its place among decoded ones.
const QByteArray kUndecodable = QByteArrayLiteral(R"({"type":"NoSuchKind","x":1})");

// Joins records into array text without spaces, because the tests compare it with the codec's
// output as text: strokes({}) gives "[]" and two records give "[a,b]".
QByteArray strokes(std::initializer_list<QByteArray> records)
{
    return '[' + QList<QByteArray>(records).join(',') + ']';
}

// Without formulas, stemLatex and optionsLatex keep their defaults. roomJoined() builds its
// expected snapshots by calling this again, so the result may depend on nothing but the arguments.
QuestionSnapshot question(const QString &itemId, bool withLatex)
{
    QuestionSnapshot snapshot;
    snapshot.itemId = itemId;
    snapshot.type = u"single_choice"_s;
    // The quotes have to be escaped in JSON and the Chinese text takes several bytes per character
    // in UTF-8, so each trip of this stem tests both.
    snapshot.stem = u"<p>已知 $x^{2}=1$，\"x\" 为</p>"_s;
    snapshot.stemImages = {u"/api/v0/question-images/a.png"_s};
    snapshot.options = {u"$1$"_s, u"$-1$"_s};
    if (withLatex) {
        snapshot.stemLatex = u"x^{2}=1"_s;
        snapshot.optionsLatex = {u"1"_s, u"-1"_s};
    }
    return snapshot;
}

// A question as the server keeps it: its snapshot written by the record.
RoomQuestion roomQuestion(const QuestionSnapshot &snapshot, bool visible)
{
    // A question that is not visible still carries its full snapshot text; it is the client's
    // readers that then report no question.
    return RoomQuestion{snapshot.itemId, snapshot.snapshotJson(), visible};
}

StudentQuestion studentQuestion(const QString &student, const QuestionSnapshot &snapshot)
{
    return StudentQuestion{student, snapshot.itemId, snapshot.snapshotJson()};
}

StudentScore score(const QString &student, const QString &item, qint64 points, std::optional<QString> comment)
{
    // A fixed moment in UTC, so neither the clock nor the machine's time zone changes the result.
    // It lies 120 ms past a full second, so a writer that drops milliseconds fails the comparison.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1714996985120, Qt::UTC);
    return StudentScore{student, item, points, std::move(comment), at, u"已知 x"_s};
}

// A page as the client reads it, in one line, strokes as the codec writes them.
template<typename Page>
QString describePage(const Page &page)
{
    // Page 2 at revision 7 becomes "2/7 [...]". The stroke text is put in last, so a percent sign
    // and digit inside it cannot be taken for a placeholder by a later arg().
    return u"%1/%2 %3"_s.arg(page.pageIndex).arg(page.revision).arg(QString::fromUtf8(page.strokes.toJson()));
}

// Chosen over the template for StrokePageText, which holds its strokes as text. That text is used
// untouched, so comparing it with a page read by the client checks the codec's output against the
// original bytes.
QString describePage(const StrokePageText &page)
{
    return u"%1/%2 %3"_s.arg(page.pageIndex).arg(page.revision).arg(QString::fromUtf8(page.strokesJson));
}

template<typename Page>
QStringList describePages(const QList<Page> &pages)
{
    // Makes lists of different page types comparable, page order included, and lets a failed
    // comparison print readable lines. Both describePage overloads have to be declared above this
    // template for the call to find them.
    QStringList lines;
    for (const Page &page : pages)
        lines << describePage(page);
    return lines;
}

// The writers take names as a list in a chosen order, while the client reads them into a map.
// Sorting by key makes t-1, s-2, s-1 into s-1, s-2, t-1, so order is not compared; with a repeated
// key the last text stays.
QMap<QString, QString> mapOf(const ClientTexts &texts)
{
    QMap<QString, QString> map;
    for (const auto &[key, text] : texts)
        map.insert(key, text);
    return map;
}

// Builds the map a teacher's client should read, from student to question. A StudentQuestion holds
// its snapshot only as text, so the decoded one is looked up by item id. An item missing from
// `snapshots` gives a default-constructed snapshot, which then fails the comparison with the one
// read.
QMap<QString, QuestionSnapshot> assignedOf(const QList<StudentQuestion> &questions,
                                           const QMap<QString, QuestionSnapshot> &snapshots)
{
    QMap<QString, QuestionSnapshot> assigned;
    for (const StudentQuestion &entry : questions)
        assigned.insert(entry.studentClientId, snapshots.value(entry.itemId));
    return assigned;
}

} // namespace

// Declares the types that addColumn and QFETCH pass through Qt's type system. The macro has to
// stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(RoomCreated)
Q_DECLARE_METATYPE(RoomJoinRequest)
Q_DECLARE_METATYPE(JoinResult)
Q_DECLARE_METATYPE(HealthInfo)
Q_DECLARE_METATYPE(StrokePageHeader)
Q_DECLARE_METATYPE(StrokePageText)
Q_DECLARE_METATYPE(RoomSnapshotText)
Q_DECLARE_METATYPE(RoomJoinedText)
Q_DECLARE_METATYPE(std::optional<QuestionSnapshot>)
Q_DECLARE_METATYPE(std::optional<ClientTexts>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(RoomQuestion)
Q_DECLARE_METATYPE(QuestionSnapshot)
Q_DECLARE_METATYPE(StudentQuestion)
Q_DECLARE_METATYPE(StudentScore)
Q_DECLARE_METATYPE(QList<StudentScore>)
Q_DECLARE_METATYPE(ScoreSubmitRequest)
Q_DECLARE_METATYPE(AgoraWhiteboardToken)
Q_DECLARE_METATYPE(WhiteboardImageUpload)
Q_DECLARE_METATYPE(PaperItemsPage)
Q_DECLARE_METATYPE(PaperItemDetail)
Q_DECLARE_METATYPE(ApiErrorBody)
Q_DECLARE_METATYPE(WriteRefused)
Q_DECLARE_METATYPE(QuestionRequest)
Q_DECLARE_METATYPE(MemberRenamed)

class TestRoomRecordRoundTrips : public QObject
{
    Q_OBJECT

    json::DocumentParser m_parser;

    // The written text parsed again; valid until the next parse.
    simdjson::dom::object parsed(const QByteArray &json) { return m_parser.parseObject(json); }

private slots:
    void roomCreated_data()
    {
        QTest::addColumn<RoomCreated>("record");
        QTest::newRow("open room") << RoomCreated{u"c040a448"_s, u"307152"_s, u"/api/v0/rooms/c040a448/ws/9cf0"_s,
                                                  u"open"_s};
        // A quote and a backslash need escaping, and the path holds a non-ASCII character. The
        // code "000001" would lose its zeros if it were ever handled as a number.
        QTest::newRow("texts to escape") << RoomCreated{u"a\"b\\c"_s, u"000001"_s, u"/ws/\u4e2d"_s, u"open"_s};
    }

    void roomCreated()
    {
        QFETCH(RoomCreated, record);
        const QByteArray json = record.toJson();
        // The written text is passed as the message, so a failure shows what the writer produced.
        QVERIFY2(RoomCreated::fromJson(parsed(json)) == record, json.constData());
    }

    void joinRequestAndResult_data()
    {
        QTest::addColumn<RoomJoinRequest>("request");
        QTest::addColumn<JoinResult>("result");
        QTest::newRow("first student") << RoomJoinRequest{u"student"_s, u"学生"_s}
                                       << JoinResult{u"r-1"_s, u"307152"_s, u"s-1"_s, 2, u"/api/v0/rooms/r-1/ws/x"_s};
        // The name is a null QString. Qt treats null and empty strings as equal, so this row does
        // not tell a name that was left out from one written as empty.
        QTest::newRow("no name, full room")
            << RoomJoinRequest{u"student"_s, QString()} << JoinResult{u"r-2"_s, u"000000"_s, u"s-60"_s, 61, u"/ws"_s};
    }

    void joinRequestAndResult()
    {
        QFETCH(RoomJoinRequest, request);
        QFETCH(JoinResult, result);
        const QByteArray requestJson = request.toJson();
        QVERIFY2(RoomJoinRequest::fromJson(parsed(requestJson)) == request, requestJson.constData());
        // The parser behind parsed() is shared, so parsing this text invalidates the request's
        // object, which is no longer needed here.
        const QByteArray resultJson = result.toJson();
        QVERIFY2(JoinResult::fromJson(parsed(resultJson)) == result, resultJson.constData());
    }

    void health_data()
    {
        QTest::addColumn<HealthInfo>("record");
        QTest::newRow("level 3 with the whiteboard") << HealthInfo{3, HealthInfo::kAgoraProvider};
        // No provider at all, which must be read back as absent and not as an empty name.
        QTest::newRow("level 3 without") << HealthInfo{3, std::nullopt};
        QTest::newRow("level 1") << HealthInfo{1, HealthInfo::kAgoraProvider};
    }

    void health()
    {
        QFETCH(HealthInfo, record);
        const QByteArray json = record.toJson();
        const HealthInfo read = HealthInfo::fromJson(parsed(json));
        QVERIFY2(read == record, json.constData());
        // Holds because the rows have either kAgoraProvider or nothing. A row with some other
        // provider could not use has_value() as its expectation.
        QCOMPARE(read.usesAgoraWhiteboard(), record.whiteboardProvider.has_value());
    }

    // The messages of a page without strokes, both ways: the client's clears and
    // page changes, the server's clears (with the revision) and page changes.
    void strokePageHeader_data()
    {
        // The fields are the student's client id, the page index and the revision. The id is
        // absent for the lecture board, and the revision is present only in the broadcast clears.
        QTest::addColumn<StrokePageHeader>("header");
        QTest::newRow("lecture page change") << StrokePageHeader{std::nullopt, 3, std::nullopt};
        QTest::newRow("lecture clear sent") << StrokePageHeader{std::nullopt, 0, std::nullopt};
        QTest::newRow("lecture clear broadcast") << StrokePageHeader{std::nullopt, 9, 41};
        QTest::newRow("answer clear sent") << StrokePageHeader{u"s-1"_s, 1, std::nullopt};
        QTest::newRow("answer clear broadcast") << StrokePageHeader{u"s-1"_s, 1, 2};
        QTest::newRow("answer page change") << StrokePageHeader{u"s-1"_s, 2, std::nullopt};
    }

    void strokePageHeader()
    {
        QFETCH(StrokePageHeader, header);
        const QByteArray json = header.toJson();
        // Compares the optional fields as optionals, so an absent revision that came back as 0, or
        // an absent student that came back as an empty id, would fail.
        QVERIFY2(StrokePageHeader::fromJson(parsed(json)) == header, json.constData());
    }

    // Snapshots: the server writes its kept stroke text, the client writes
    // through the codec; either is read back as the same page.
    void pageSnapshot_data()
    {
        QTest::addColumn<StrokePageHeader>("header");
        QTest::addColumn<QByteArray>("strokesJson");
        QTest::newRow("empty lecture page") << StrokePageHeader{std::nullopt, 0, 1} << strokes({});
        // Mixes a decodable record with one the codec cannot decode, to check that the latter is
        // written back unchanged and in place.
        QTest::newRow("lecture page") << StrokePageHeader{std::nullopt, 2, 7} << strokes({kPen, kUndecodable});
        QTest::newRow("answer page") << StrokePageHeader{u"s-1"_s, 0, 3} << strokes({kPen, kPen});
    }

    void pageSnapshot()
    {
        QFETCH(StrokePageHeader, header);
        QFETCH(QByteArray, strokesJson);
        // The server's form: the stroke text goes into the message as kept, without passing
        // through the codec.
        const QByteArray serverJson = header.toJson(json::bytesView(strokesJson));
        const WhiteboardPageSnapshot lecture = WhiteboardPageSnapshot::fromJson(parsed(serverJson));
        // StrokePageText needs a plain revision. The rows all set one, so the fallback of 0 is not
        // reached here.
        QCOMPARE(describePage(lecture),
                 describePage(StrokePageText{header.pageIndex, header.revision.value_or(0), strokesJson}));
        // The same message also has to work for the reader of answer pages. A lecture page names
        // no student, so an empty id is expected for it.
        const StudentWhiteboardPageSnapshot answer = StudentWhiteboardPageSnapshot::fromJson(parsed(serverJson));
        QCOMPARE(answer.studentClientId, header.studentClientId.value_or(QString()));
        QCOMPARE(describePage(answer), describePage(lecture));

        // The client's form: the same page through the codec.
        QCOMPARE(header.toJson(lecture.strokes), serverJson);
    }

    void roomSnapshot_data()
    {
        QTest::addColumn<RoomSnapshotText>("written");
        // The expected question has a column of its own because it is not always the one written:
        // a question that is not visible is sent but must be read as none.
        QTest::addColumn<std::optional<QuestionSnapshot>>("shownQuestion");
        const QuestionSnapshot shown = question(u"math-002"_s, true);
        // A page with strokes and one without, at different revisions, so pages swapped or cut
        // short by the reader show up.
        const QList<StrokePageText> pages{{0, 2, strokes({kPen})}, {1, 1, strokes({})}};
        QTest::newRow("no question") << RoomSnapshotText{u"r-1"_s, u"open"_s,    0,     {StrokePageText{}},
                                                         1,        std::nullopt, false, 10}
                                     << std::optional<QuestionSnapshot>();
        QTest::newRow("shown question") << RoomSnapshotText{u"r-1"_s, u"open"_s, 1, pages, 3, roomQuestion(shown, true),
                                                            true,     12}
                                        << std::optional<QuestionSnapshot>(shown);
        // The question is present in the text with its whole snapshot, and only its visibility
        // keeps the client from showing it.
        QTest::newRow("closed question is not shown")
            << RoomSnapshotText{u"r-1"_s, u"ended"_s, 0, pages, 0, roomQuestion(shown, false), false, 10}
            << std::optional<QuestionSnapshot>();
    }

    void roomSnapshot()
    {
        QFETCH(RoomSnapshotText, written);
        QFETCH(std::optional<QuestionSnapshot>, shownQuestion);
        const QByteArray json = written.toJson();
        const RoomSnapshot read = RoomSnapshot::fromJson(parsed(json));
        QCOMPARE(read.currentPageIndex, written.currentPageIndex);
        // Pages are compared as text, since the record written holds stroke text and the one read
        // holds decoded strokes.
        QCOMPARE(describePages(read.pages), describePages(written.pages));
        QCOMPARE(read.memberCount, written.memberCount);
        QCOMPARE(read.currentQuestion, shownQuestion);
        QCOMPARE(read.collaborationEnabled, written.collaborationEnabled);
        QCOMPARE(read.maxPages, written.maxWhiteboardPages);
    }

    void clearedAnswerPages()
    {
        // The indexes 0 and 3 leave a gap, so a reader that numbered pages by their position would
        // give 1 for the second and fail.
        const QList<StrokePageText> cleared{{0, 4, strokes({})}, {3, 1, strokes({})}};
        const QList<StudentWhiteboardPageSnapshot> read = ClearedAnswerPages::fromJson(
            parsed(ClearedAnswerPages::toJson(cleared)));
        QCOMPARE(describePages(read), describePages(cleared));
    }

    void roomJoined_data()
    {
        QTest::addColumn<RoomJoinedText>("written");
        QTest::addColumn<bool>("forTeacher");
        QTest::addColumn<std::optional<QuestionSnapshot>>("shownQuestion");

        // The two questions differ in item id and in having formulas, so one read in place of the
        // other is noticed. roomJoined() creates them again with the same arguments; change them
        // there too.
        const QuestionSnapshot shown = question(u"math-002"_s, true);
        const QuestionSnapshot assigned = question(u"math-001"_s, false);
        const QList<StrokePageText> lecture{{0, 2, strokes({kPen})}};

        RoomJoinedText teacher;
        teacher.memberCount = 3;
        teacher.currentQuestion = roomQuestion(shown, true);
        teacher.protocolVersion = 3;
        teacher.capabilities = {u"agora_whiteboard"_s, u"latex_snapshot"_s, u"batch_question"_s};
        teacher.sharedBoardUuid = u"b-shared"_s;
        // Students and names are deliberately usable in any order: s-2 comes before s-1 here, and
        // the names below are unsorted as well, while the test compares names by key.
        teacher.answerBoardUuids = {{u"s-2"_s, u"b-2"_s}, {u"s-1"_s, u"b-1"_s}};
        teacher.memberDisplayNames = {{u"t-1"_s, u"王老师"_s}, {u"s-2"_s, u"小红"_s}, {u"s-1"_s, u"小明"_s}};
        teacher.collaborationEnabled = true;
        teacher.maxWhiteboardPages = 10;
        teacher.currentPageIndex = 0;
        teacher.pages = lecture;
        // Focused student, assigned questions and scores, which belong to the teacher's copy. The
        // students have different questions, and one score has a comment while the other has none,
        // so entries mixed up between students would fail.
        teacher.roleKeys = RoomJoinedText::TeacherKeys{
            u"s-1"_s,
            {studentQuestion(u"s-2"_s, assigned), studentQuestion(u"s-1"_s, shown)},
            {score(u"s-1"_s, u"math-001"_s, 8, u"很好"_s), score(u"s-2"_s, u"math-001"_s, 3, std::nullopt)}};
        QTest::newRow("teacher at level 3") << teacher << true << std::optional<QuestionSnapshot>(shown);

        // Leaves the protocol version, the capabilities and the question at their defaults, to
        // check that a payload with few keys is read without them.
        RoomJoinedText firstTeacher;
        firstTeacher.memberCount = 1;
        firstTeacher.sharedBoardUuid = u"b-shared"_s;
        firstTeacher.pages = {StrokePageText{}};
        firstTeacher.roleKeys = RoomJoinedText::TeacherKeys{};
        QTest::newRow("teacher of an empty room at level 1")
            << firstTeacher << true << std::optional<QuestionSnapshot>();

        RoomJoinedText student;
        student.memberCount = 2;
        // Sent but not visible, which is why this row expects no shown question.
        student.currentQuestion = roomQuestion(shown, false);
        student.protocolVersion = 2;
        student.sharedBoardUuid = u"b-shared"_s;
        student.answerBoardUuids = {{u"s-1"_s, u"b-1"_s}};
        student.memberDisplayNames = {{u"s-1"_s, u"小明"_s}};
        // The current page is 4 although page 0 is the only lecture page in the payload. The index
        // has to come back as written and not be fitted to the pages received.
        student.currentPageIndex = 4;
        student.maxWhiteboardPages = 10;
        student.pages = lecture;
        // The student's own question, answer pages and scores. The second answer page is empty at
        // revision 0, which must still be read as a page.
        student.roleKeys = RoomJoinedText::StudentKeys{studentQuestion(u"s-1"_s, assigned),
                                                       {{0, 3, strokes({kPen, kUndecodable})}, {1, 0, strokes({})}},
                                                       {score(u"s-1"_s, u"math-001"_s, 8, u"很好"_s)}};
        QTest::newRow("student, question closed") << student << false << std::optional<QuestionSnapshot>();

        // Copies the row above and replaces only the two question sources and the student's data.
        // Here the room's question is missing altogether, where above it was hidden; both must be
        // read as no question.
        RoomJoinedText newStudent = student;
        newStudent.currentQuestion = std::nullopt;
        newStudent.roleKeys = RoomJoinedText::StudentKeys{std::nullopt, {StrokePageText{}}, {}};
        QTest::newRow("student without a question") << newStudent << false << std::optional<QuestionSnapshot>();
    }

    void roomJoined()
    {
        QFETCH(RoomJoinedText, written);
        QFETCH(bool, forTeacher);
        QFETCH(std::optional<QuestionSnapshot>, shownQuestion);
        const QByteArray json = written.toJson();
        // The reader is told which role's keys to look for, so the flag has to agree with the kind
        // of roleKeys the row holds.
        const RoomJoinedPayload read = RoomJoinedPayload::fromJson(parsed(json), forTeacher);

        QCOMPARE(read.memberCount, written.memberCount);
        QCOMPARE(read.currentQuestion, shownQuestion);
        QCOMPARE(read.protocolVersion, written.protocolVersion);
        // With a protocol version the capabilities are a set, even an empty one: the student rows
        // write version 2 and list none. Without a version they must be absent, so a client can
        // tell "none offered" from "not stated".
        if (written.protocolVersion)
            QCOMPARE(read.capabilities, QSet<QString>(written.capabilities.cbegin(), written.capabilities.cend()));
        else
            QCOMPARE(read.capabilities, std::nullopt);
        // Each row sets a shared board id, so the boards must be present in every payload. Only
        // their presence is checked here.
        QVERIFY(read.agoraWhiteboards);
        QCOMPARE(read.memberDisplayNames, mapOf(written.memberDisplayNames));
        QCOMPARE(read.collaborationEnabled, written.collaborationEnabled);
        QCOMPARE(read.maxWhiteboardPages, written.maxWhiteboardPages);
        QCOMPARE(read.currentPageIndex, written.currentPageIndex);

        // Every question the written payload names, by item.
        QMap<QString, QuestionSnapshot> snapshots;
        // Rebuilt with the arguments used in roomJoined_data(), since the written record keeps its
        // questions as text and the expected values have to be decoded ones.
        for (const QuestionSnapshot &snapshot : {question(u"math-002"_s, true), question(u"math-001"_s, false)})
            snapshots.insert(snapshot.itemId, snapshot);
        if (forTeacher) {
            // std::get throws if the row's role flag and the kind of its roleKeys disagree, so a
            // badly built row cannot pass unnoticed.
            const auto &keys = std::get<RoomJoinedText::TeacherKeys>(written.roleKeys);
            QCOMPARE(read.focusedStudentClientId, keys.focusedStudentClientId);
            QCOMPARE(read.studentQuestions, assignedOf(keys.studentQuestions, snapshots));
            // The list must be there even with nothing assigned, as in the row of the empty room.
            QCOMPARE(read.studentQuestionList.has_value(), true);
            QCOMPARE(read.scores, keys.scores);
        } else {
            const auto &keys = std::get<RoomJoinedText::StudentKeys>(written.roleKeys);
            // Presence is compared first. QCOMPARE leaves the function on a mismatch, so the
            // dereference below happens only when both sides hold a question.
            QCOMPARE(read.myStudentQuestion.has_value(), keys.myStudentQuestion.has_value());
            if (keys.myStudentQuestion)
                QCOMPARE(*read.myStudentQuestion, snapshots.value(keys.myStudentQuestion->itemId));
            QCOMPARE(describePages(read.myStudentWhiteboardPages), describePages(keys.myStudentWhiteboardPages));
            QCOMPARE(read.myScores, keys.myScores);
        }

        // What the boards' ports take from the same payload.
        const JoinedLectureBoard lecture = JoinedLectureBoard::fromJson(parsed(json));
        QCOMPARE(lecture.currentPageIndex, written.currentPageIndex);
        QCOMPARE(lecture.collaborationEnabled, written.collaborationEnabled);
        QCOMPARE(describePages(lecture.pages), describePages(written.pages));
        // A payload for a student brings that student's own answer pages. In one for a teacher the
        // optional must stay unset, which differs from an empty list of pages.
        const JoinedAnswerBoard answer = JoinedAnswerBoard::fromJson(parsed(json));
        QCOMPARE(answer.pages.has_value(), !forTeacher);
    }

    void memberCountChanged_data()
    {
        QTest::addColumn<qint64>("memberCount");
        QTest::addColumn<std::optional<ClientTexts>>("names");
        QTest::newRow("student's copy") << qint64(2) << std::optional<ClientTexts>();
        // Names that are present but empty, as opposed to the row above where they are absent. The
        // two must not be read as the same thing.
        QTest::newRow("teacher's copy, nobody named") << qint64(1) << std::optional<ClientTexts>(ClientTexts{});
        // Two members share one display name. They stay separate because the map's key is the
        // client id.
        QTest::newRow("teacher's copy") << qint64(3)
                                        << std::optional<ClientTexts>(ClientTexts{
                                               {u"t-1"_s, u"王老师"_s}, {u"s-9"_s, u"学生"_s}, {u"s-1"_s, u"学生"_s}});
    }

    void memberCountChanged()
    {
        QFETCH(qint64, memberCount);
        QFETCH(std::optional<ClientTexts>, names);
        const QByteArray json = MemberCountChanged::toJson(memberCount, names);
        const MemberCountChanged read = MemberCountChanged::fromJson(parsed(json));
        // The count read is optional, so a missing count fails here instead of passing as 0.
        QCOMPARE(read.memberCount, memberCount);
        QCOMPARE(read.memberDisplayNames.has_value(), names.has_value());
        if (names)
            QCOMPARE(*read.memberDisplayNames, mapOf(*names));
    }

    void collaboration_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // The request, the broadcast and the REST answer.
    void collaboration()
    {
        QFETCH(bool, enabled);
        const CollaborationChanged change{enabled};
        // The request and the broadcast have the same JSON form, so one written text serves both
        // readers.
        QCOMPARE(CollaborationChanged::requestedFromJson(parsed(change.toJson())), enabled);
        QCOMPARE(CollaborationChanged::fromJson(parsed(change.toJson())), change);
        // fromAnswer takes any JSON value, while parsed() yields only objects, so the answer is
        // parsed here directly.
        json::DocumentParser answerParser;
        QCOMPARE(CollaborationChanged::fromAnswer(answerParser.parse(change.answerJson())), enabled);
    }

    void renaming_data()
    {
        QTest::addColumn<MemberRenamed>("renamed");
        QTest::newRow("student") << MemberRenamed{u"s-1"_s, u"小明 同学"_s};
        QTest::newRow("teacher") << MemberRenamed{u"t-1"_s, u"王老师"_s};
    }

    // The request and the event (and answer) that repeats it.
    void renaming()
    {
        QFETCH(MemberRenamed, renamed);
        // The request carries nothing but the new name; the member's id appears only in the event,
        // which is why the two are separate records built from one row.
        const RenameRequest request{renamed.displayName};
        QCOMPARE(RenameRequest::fromJson(parsed(request.toJson())), request);
        QCOMPARE(MemberRenamed::fromJson(parsed(renamed.toJson())), renamed);
    }

    void focus_data()
    {
        QTest::addColumn<std::optional<QString>>("student");
        QTest::newRow("a student") << std::optional<QString>(u"s-1"_s);
        // No student stands for the shared board. It must come back as an unset optional, since an
        // empty id would be a different value.
        QTest::newRow("back to the shared board") << std::optional<QString>();
    }

    void focus()
    {
        QFETCH(std::optional<QString>, student);
        QCOMPARE(FocusRequest::fromJson(parsed(FocusRequest{student}.toJson())).studentClientId, student);
        QCOMPARE(FocusChanged::fromJson(parsed(FocusChanged{student}.toJson())).studentClientId, student);
    }

    void questionRequests_data()
    {
        QTest::addColumn<QuestionRequest>("request");
        QTest::newRow("one item") << QuestionRequest{u"math-001"_s, {}};
        QTest::newRow("a batch") << QuestionRequest{u"math-002"_s, {u"s-1"_s, u"s-2"_s}};
    }

    void questionRequests()
    {
        QFETCH(QuestionRequest, request);
        // The single form carries only the item, so the batch row, written with s-1 and s-2, must
        // come back with no students. The extra parentheses keep the comma inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(QuestionRequest::fromJson(parsed(request.toJson())), (QuestionRequest{request.itemId, {}}));
        // The batch form keeps the students and their order, and an empty list of students also
        // has to survive the trip.
        QCOMPARE(QuestionRequest::batchFromJson(parsed(request.batchJson())), request);
    }

    void questions_data()
    {
        QTest::addColumn<QuestionSnapshot>("snapshot");
        QTest::newRow("with formulas") << question(u"math-002"_s, true);
        QTest::newRow("without formulas") << question(u"math-001"_s, false);
        // Lists and optional parts left empty, so that a reader does not depend on any of them
        // being filled.
        QTest::newRow("empty lists") << QuestionSnapshot{u"x"_s, u"short_answer"_s, u"说明"_s, {}, {}, {}, {}};
    }

    // A question displayed to the room, current in the room, and assigned to a student.
    void questions()
    {
        QFETCH(QuestionSnapshot, snapshot);
        const RoomQuestion shown = roomQuestion(snapshot, true);
        // The displayed form is read as a bare question, with no visibility to consider, unlike
        // the room's current question below.
        QCOMPARE(QuestionSnapshot::fromWsPayload(parsed(shown.displayedJson())), snapshot);

        json::Writer current;
        shown.writeTo(current);
        QCOMPARE(QuestionSnapshot::fromShownRoomQuestionJson(parsed(current.toByteArray())), snapshot);
        // A fresh writer, so the closed question is not appended to the text of the visible one.
        json::Writer closed;
        roomQuestion(snapshot, false).writeTo(closed);
        // Same snapshot and same reader as above, so the visibility written with the question is
        // the only thing that can turn the result into nullopt.
        QCOMPARE(QuestionSnapshot::fromShownRoomQuestionJson(parsed(closed.toByteArray())), std::nullopt);

        const StudentQuestion assigned = studentQuestion(u"s-1"_s, snapshot);
        // The server's record holds the snapshot as text and the client's holds it decoded, so the
        // expected value is a different type from the one written.
        QCOMPARE(AssignedQuestion::fromJson(parsed(assigned.toJson())),
                 (AssignedQuestion{assigned.studentClientId, snapshot}));
        const AssignedQuestionClosed closedForStudent{u"s-1"_s};
        QCOMPARE(AssignedQuestionClosed::fromJson(parsed(closedForStudent.toJson())), closedForStudent);
    }

    void scores_data()
    {
        QTest::addColumn<StudentScore>("record");
        QTest::newRow("with a comment") << score(u"s-1"_s, u"math-001"_s, 8, u"很好，继续"_s);
        // Zero points is a real score and must not be taken for a missing one.
        QTest::newRow("without a comment") << score(u"s-1"_s, u"math-002"_s, 0, std::nullopt);
        // The comment is present but empty, where the row above has none. Equality of the records
        // requires that this difference survives, together with the unset time and preview.
        QTest::newRow("without time or preview") << StudentScore{u"s-2"_s, u"m"_s, 100, u""_s, {}, {}};
    }

    // One score (events and the submit answer) and the room's list.
    void scores()
    {
        QFETCH(StudentScore, record);
        const QByteArray json = record.toJson();
        QVERIFY2(StudentScore::fromJson(parsed(json)) == record, json.constData());
        // A second score with another student and no comment follows the row's own, so the list is
        // checked for order and for data carried over from one entry to the next.
        const QList<StudentScore> list{record, score(u"s-3"_s, u"q"_s, 1, std::nullopt)};
        QCOMPARE(StudentScore::listAnswerFromJson(parsed(StudentScore::listAnswerJson(list))), list);
    }

    void scoreSubmission_data()
    {
        // What is sent and what arrives are separate columns because the request leaves out an
        // empty comment: "" goes in and nullopt comes out. A StudentScore, by contrast, keeps an
        // empty comment.
        QTest::addColumn<ScoreSubmitRequest>("sent");
        QTest::addColumn<ScoreSubmitRequest>("received");
        const ScoreSubmitRequest withComment{u"s-1"_s, u"math-001"_s, 8, u"很好"_s};
        QTest::newRow("with a comment") << withComment << withComment;
        QTest::newRow("empty comment is not sent")
            << ScoreSubmitRequest{u"s-1"_s, u"m"_s, 5, u""_s} << ScoreSubmitRequest{u"s-1"_s, u"m"_s, 5, std::nullopt};
        // Zero points with no comment, so nothing but the two ids and a 0 is sent, and the 0 has
        // to arrive.
        QTest::newRow("without a comment") << ScoreSubmitRequest{u"s-1"_s, u"m"_s, 0, std::nullopt}
                                           << ScoreSubmitRequest{u"s-1"_s, u"m"_s, 0, std::nullopt};
    }

    void scoreSubmission()
    {
        QFETCH(ScoreSubmitRequest, sent);
        QFETCH(ScoreSubmitRequest, received);
        QCOMPARE(ScoreSubmitRequest::fromJson(parsed(sent.toJson())), received);
    }

    void whiteboardToken_data()
    {
        QTest::addColumn<AgoraWhiteboardToken>("record");
        QTest::newRow("writable") << AgoraWhiteboardToken{
            u"sorvaly-whiteboard"_s, u"b-1"_s, u"0f3a"_s, u"u-1"_s, u"cn-hz"_s, true};
        // Differs from the row above in its last field too, so a flag fixed to either value would
        // fail one of them.
        QTest::newRow("read only") << AgoraWhiteboardToken{
            u"sorvaly-whiteboard"_s, u"b-2"_s, u"99"_s, u"u-2"_s, u"cn-hz"_s, false};
    }

    void whiteboardToken()
    {
        QFETCH(AgoraWhiteboardToken, record);
        QCOMPARE(AgoraWhiteboardToken::fromJson(parsed(record.toJson())), record);
    }

    void imageUpload_data()
    {
        QTest::addColumn<WhiteboardImageUpload>("record");
        // The two sides differ in each row, so a reader that took them in the other order from the
        // writer would fail.
        QTest::newRow("small") << WhiteboardImageUpload{u"991959f5"_s, 4, 3};
        QTest::newRow("largest side") << WhiteboardImageUpload{u"a"_s, 25000, 1000};
    }

    void imageUpload()
    {
        QFETCH(WhiteboardImageUpload, record);
        QCOMPARE(WhiteboardImageUpload::fromJson(parsed(record.toJson())), record);
    }

    void paperItems_data()
    {
        QTest::addColumn<PaperItemsPage>("page");
        QTest::addColumn<PaperItemDetail>("detail");
        const PaperItemSummary hit{u"math-001"_s, u"single_choice"_s, u"已知 $x$"_s, {u"/a.png"_s}, u"math"_s, 2};
        // The numbers 1, 3 and 17 differ from one another, so a value read under the wrong key
        // cannot pass. The detail repeats the first hit's item with its options and formulas,
        // which the summary does not have.
        QTest::newRow("a hit and its item")
            << PaperItemsPage{{hit, PaperItemSummary{u"math-002"_s, u"fill_blank"_s, u"计算"_s, {}, u"math"_s, 1}},
                              1,
                              3,
                              17}
            << PaperItemDetail{u"math-001"_s,
                               u"single_choice"_s,
                               u"<p>已知 $x$</p>"_s,
                               {u"/a.png"_s},
                               {u"$1$"_s, u"$2$"_s},
                               u"x"_s,
                               {u"1"_s},
                               u"math"_s,
                               2};
        // An empty page of results with a total of 0, next to an item whose missing formula must
        // come back as nullopt and not as an empty text.
        QTest::newRow("no hits, item without formulas")
            << PaperItemsPage{{}, 4, 20, 0}
            << PaperItemDetail{u"bio-1"_s, u"short_answer"_s, u"说明"_s, {}, {}, std::nullopt, {}, u"biology"_s, 5};
    }

    void paperItems()
    {
        QFETCH(PaperItemsPage, page);
        QFETCH(PaperItemDetail, detail);
        QCOMPARE(PaperItemsPage::fromJson(parsed(page.toJson())), page);
        QCOMPARE(PaperItemDetail::fromJson(parsed(detail.toJson())), detail);
    }

    // Each row pairs two unrelated records, the REST error body and the socket's refusal event, to
    // save a second table; neither depends on the other.
    void refusals_data()
    {
        QTest::addColumn<ApiErrorBody>("body");
        QTest::addColumn<WriteRefused>("event");
        QTest::newRow("room not found, undecodable strokes")
            << ApiErrorBody{u"ROOM_NOT_FOUND"_s, u"房间不存在或已结束"_s}
            << WriteRefused{u"UNDECODABLE_STROKES"_s, u"笔迹数据无法识别，本次书写未保存"_s, u"student_wb_snapshot"_s,
                            0};
        QTest::newRow("rate limited, page too large")
            << ApiErrorBody{u"RATE_LIMITED"_s, u"请求过于频繁，请稍后再试"_s}
            << WriteRefused{u"PAGE_TOO_LARGE"_s, u"这一页的笔迹已达上限"_s, u"wb_snapshot"_s, 7};
    }

    void refusals()
    {
        QFETCH(ApiErrorBody, body);
        QFETCH(WriteRefused, event);
        // fromBody takes any JSON value and not just an object, so this text does not go through
        // parsed().
        json::DocumentParser bodyParser;
        QCOMPARE(ApiErrorBody::fromBody(bodyParser.parse(body.toJson())), body);
        QCOMPARE(WriteRefused::fromJson(parsed(event.toJson())), event);
    }

    void clearAnswerBoardRequest()
    {
        // The request has nothing to vary, so there is no data table.
        const ClearAnswerBoardRequest request;
        QCOMPARE(ClearAnswerBoardRequest::fromJson(parsed(request.toJson())), request);
        // The default is checked separately: if it changed, the round trip above would still pass,
        // as it only compares the request with itself.
        QCOMPARE(request.scope, ClearAnswerBoardRequest::kAllPages);
    }
};

// Runs the private slots in the order declared, calling each test once per row of the _data slot
// named after it, with no GUI needed.
QTEST_GUILESS_MAIN(TestRoomRecordRoundTrips)
#include "test_room_record_round_trips.moc"
