// Answers and room-socket frames recorded from sorvaly-server through one
// lesson (and at protocol levels 1 and 2 and without the interactive
// whiteboard): each is read with the wire records and written back by them,
// and must come out byte for byte as the server sent it.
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
#include "wire/records/wire_types.h"
#include "wire/records/ws_envelope.h"

#include <QFile>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Rewrite = std::function<QByteArray(simdjson::dom::object)>;
// An answer's body may be any JSON value; most are objects.
using AnswerRewrite = std::function<QByteArray(simdjson::dom::element)>;

// A page's strokes through the client's codec, the page's other keys as read.
QByteArray rewrittenPage(simdjson::dom::object payload)
{
    // The payload is read twice, once for the header's keys and once for the strokes, so the
    // strokes are really decoded and encoded again instead of being copied as text.
    return StrokePageHeader::fromJson(payload).toJson(WhiteboardPageSnapshot::fromJson(payload).strokes);
}

QByteArray rewrittenQuestionList(simdjson::dom::object answer)
{
    QList<StudentQuestion> questions;
    for (const simdjson::dom::object entry : json::ObjectReader(answer).objectList("student_questions"))
        questions.append(StudentQuestion::fromJson(entry));
    return StudentQuestion::listAnswerJson(questions);
}

// The reader gives decoded strokes while the writer takes stroke text, so each page is turned into
// a StrokePageText in between, in the order read.
QByteArray rewrittenCleared(simdjson::dom::object answer)
{
    QList<StrokePageText> pages;
    for (const StudentWhiteboardPageSnapshot &page : ClearedAnswerPages::fromJson(answer))
        pages.append(StrokePageText{page.pageIndex, page.revision, page.strokes.toJson()});
    return ClearedAnswerPages::toJson(pages);
}

// The names in the client's map come back in key order; the recorded frames
// name at most one member, so that is the order written.
QByteArray rewrittenMemberCount(simdjson::dom::object payload)
{
    const MemberCountChanged changed = MemberCountChanged::fromJson(payload);
    // Stays unset when the payload had no names at all, which toJson is told apart from a map that
    // is present but empty.
    std::optional<ClientTexts> names;
    if (changed.memberDisplayNames) {
        names.emplace();
        for (auto name = changed.memberDisplayNames->cbegin(); name != changed.memberDisplayNames->cend(); ++name)
            names->append({name.key(), name.value()});
    }
    return MemberCountChanged::toJson(changed.memberCount.value_or(0), names);
}

// For messages that carry no data. The text returned for an object with keys is not JSON, so the
// comparison with the recorded frame must fail.
QByteArray emptyPayload(simdjson::dom::object payload)
{
    return payload.size() == 0 ? QByteArrayLiteral("{}") : QByteArrayLiteral("<not empty>");
}

// REST answers by the label they were recorded under (its beginning).
const QList<std::pair<QString, AnswerRewrite>> &answerRewrites()
{
    // Static, so the separate calls that fetch cbegin() and cend() walk the same list. No
    // beginning listed here is the beginning of another ("scores_answer" does not start with
    // "score_answer"), so the order of entries does not matter; a new entry should keep that so.
    // Lambdas that take an object rely on simdjson's conversion from element, which throws if the
    // body is of another kind.
    static const QList<std::pair<QString, AnswerRewrite>> rewrites{
        {u"health"_s, [](simdjson::dom::object o) { return HealthInfo::fromJson(o).toJson(); }},
        {u"room_created"_s, [](simdjson::dom::object o) { return RoomCreated::fromJson(o).toJson(); }},
        {u"error_body"_s, [](simdjson::dom::element body) { return ApiErrorBody::fromBody(body)->toJson(); }},
        {u"join_result"_s, [](simdjson::dom::object o) { return JoinResult::fromJson(o).toJson(); }},
        {u"rename_answer"_s, [](simdjson::dom::object o) { return MemberRenamed::fromJson(o)->toJson(); }},
        {u"focus_answer"_s, [](simdjson::dom::object o) { return FocusChanged::fromJson(o).toJson(); }},
        {u"paper_items_page"_s, [](simdjson::dom::object o) { return PaperItemsPage::fromJson(o).toJson(); }},
        {u"paper_item_detail"_s, [](simdjson::dom::object o) { return PaperItemDetail::fromJson(o).toJson(); }},
        {u"question_display_answer"_s,
         [](simdjson::dom::object o) { return RoomQuestion::fromJson(o).displayedJson(); }},
        {u"assign_"_s, rewrittenQuestionList},
        {u"scores_answer"_s,
         [](simdjson::dom::object o) { return StudentScore::listAnswerJson(StudentScore::listAnswerFromJson(o)); }},
        {u"score_answer"_s, [](simdjson::dom::object o) { return StudentScore::fromJson(o).toJson(); }},
        {u"collaboration_answer"_s,
         [](simdjson::dom::element answer) {
             return CollaborationChanged{CollaborationChanged::fromAnswer(answer).value()}.answerJson();
         }},
        {u"student_page_answer"_s, rewrittenPage},
        {u"room_snapshot"_s,
         [](simdjson::dom::object o) {
             (void)RoomSnapshot::fromJson(o); // the client reads it too
             return RoomSnapshotText::fromJson(o).toJson();
         }},
        {u"token_"_s, [](simdjson::dom::object o) { return AgoraWhiteboardToken::fromJson(o).toJson(); }},
        {u"image_upload"_s, [](simdjson::dom::object o) { return WhiteboardImageUpload::fromJson(o).toJson(); }},
        {u"cleared_answer"_s, rewrittenCleared},
        {u"close_answer"_s, emptyPayload},
        {u"end_answer"_s, emptyPayload},
    };
    return rewrites;
}

// Room-socket payloads by their message type; `forTeacher` picks the keys of "room_joined".
Rewrite payloadRewrite(const QString &type, bool forTeacher)
{
    using namespace wire_types;
    if (type == roomJoined) {
        // The flag is captured by value because the returned function is called after
        // payloadRewrite has ended.
        return [forTeacher](auto o) {
            (void)RoomJoinedPayload::fromJson(o, forTeacher); // the client reads it too
            return RoomJoinedText::fromJson(o, forTeacher).toJson();
        };
    }
    if (type == memberCountChanged)
        return rewrittenMemberCount;
    if (type == memberRenamed)
        return [](auto o) { return MemberRenamed::fromJson(o)->toJson(); };
    if (type == focusChanged)
        return [](auto o) { return FocusChanged::fromJson(o).toJson(); };
    if (type == questionDisplayed)
        return [](auto o) { return RoomQuestion::fromJson(o).displayedJson(); };
    if (type == studentQuestionDisplayed)
        return [](auto o) { return StudentQuestion::fromJson(o).toJson(); };
    if (type == scoreReceived || type == studentScoreUpdated)
        return [](auto o) { return StudentScore::fromJson(o).toJson(); };
    if (type == wbCollaborationChanged)
        return [](auto o) { return CollaborationChanged::fromJson(o).toJson(); };
    // Lecture pages and a student's answer pages share one path, since the student's id is one of
    // the optional keys StrokePageHeader carries over.
    if (type == wbSnapshot || type == studentWbSnapshot)
        return rewrittenPage;
    // These four messages name a page but bring no strokes, so the header alone is the whole
    // payload.
    if (type == wbClear || type == wbPageChange || type == studentWbClear || type == studentWbPageChange)
        return [](auto o) { return StrokePageHeader::fromJson(o).toJson(); };
    if (type == error)
        return [](auto o) { return WriteRefused::fromJson(o).toJson(); };
    if (type == questionClosed || type == roomEnded)
        return emptyPayload;
    // An empty function tests as false, which lets the caller fail with the name of the type that
    // has no record here.
    return {};
}

} // namespace

// One test run once per recorded line. The line's label decides the path: a REST answer is
// rewritten as a whole body, while anything else is taken for a room-socket frame, whose payload
// is rewritten and put back into its envelope.
class TestRecordedFrames : public QObject
{
    Q_OBJECT

private slots:
    void readAndWrittenBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QFile file(QFINDTESTDATA("data/recorded_frames.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray &line : file.readAll().split('\n')) {
            // Only the first tab separates label from frame: in "health", a tab and "{}", the tab
            // is at 6, the label is the 6 characters before it and the frame starts at 7. Empty
            // lines give -1 and lines without a label give 0, and both are skipped.
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                QTest::newRow(line.left(tab).constData()) << line.mid(tab + 1);
        }
    }

    void readAndWrittenBackUnchanged()
    {
        QFETCH(QByteArray, frame);
        const QString label = QString::fromLatin1(QTest::currentDataTag());
        QByteArray rewritten;
        // The first entry whose text begins the label wins. A mistyped REST label therefore ends
        // up in the socket branch below and is read as an envelope.
        if (const auto answer = std::find_if(answerRewrites().cbegin(), answerRewrites().cend(),
                                             [&](const auto &entry) { return label.startsWith(entry.first); });
            answer != answerRewrites().cend()) {
            // Named, so that it outlives the rewrite: simdjson's elements point into the parser
            // that made them.
            json::DocumentParser parser;
            rewritten = answer->second(parser.parse(frame));
        } else {
            WsFrameReader reader;
            const WsEnvelope envelope = reader.read(frame);
            // The frame does not have to say whose copy it is; the recording's label does, by
            // containing "teacher". Only "room_joined" makes use of it.
            const Rewrite rewrite = payloadRewrite(envelope.type(), label.contains(u"teacher"));
            QVERIFY2(rewrite, qPrintable(u"no record for "_s + envelope.type()));
            // The envelope's timestamp is taken from the recorded frame, as a time from this run
            // could never match. A parser of its own leaves the payload held by the reader
            // untouched.
            json::DocumentParser parser;
            const qint64 ts = json::ObjectReader(parser.parseObject(frame)).requiredInteger("ts");
            // The payload text made by rewrite() lives until the end of this statement, which
            // covers its use by toJson.
            rewritten = WsEnvelope::toJson(envelope.type(), json::bytesView(rewrite(envelope.payloadObject())), ts);
        }
        // Compares bytes, not values, so key order, number format, escaping and spacing count too.
        QCOMPARE(rewritten, frame);
    }
};

QTEST_GUILESS_MAIN(TestRecordedFrames)
#include "test_recorded_frames.moc"
