/*
 * Table-driven tests for the decoding of JSON wire records, plus one check of the board error
 * codes. Qt Test runs a slot named with _data first to fill a table, then calls the slot of the
 * same name once per row. That slot hands the row's JSON to a record's static factory through
 * decodeAndDescribe, which turns the result, or a thrown json::FormatError, into text to compare
 * with the row's expected text. Some fields are checked by the decoder but not shown by describe;
 * for those, rows that expect kFails show that a wrong type is still refused.
 */
#include "wire/board/board_errors.h"
#include "wire/json/json_read.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/health_info.h"
#include "wire/records/paper_items.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each record is rendered as one line of its fields, in record order, so that
// a table row states the whole expected record; kFails expects a FormatError.
const QString kFails = u"<FormatError>"_s;

// The quotes keep a present text apart from a missing one: an empty string renders as "" and the
// text absent as "absent" with its quotes, while a disengaged optional gives the bare word.
QString optionalText(const std::optional<QString> &text)
{
    return text ? u'"' + *text + u'"' : u"absent"_s;
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// Elements are joined without quotes, so a list holding one empty string renders as [] just like
// an empty list, and a comma inside an element looks like a separator. Rows that need to tell
// these apart would need another rendering.
QString list(const QStringList &texts)
{
    return u'[' + texts.join(u',') + u']';
}

QString describe(const RoomCreated &r)
{
    // The three-string form of arg fills its markers in one pass, so a percent sign followed by a
    // digit inside a value is not taken for a later marker.
    return u"%1 %2 %3"_s.arg(r.roomId, r.code, r.wsUrl);
}

QString describe(const JoinResult &r)
{
    // Each chained arg call fills the lowest marker still left: the first call takes %1 to %3, the
    // count then lands in %4 and the address in %5. Changing the order of the calls would swap the
    // fields. The role has no place in the line, so only the failing rows show that it is
    // required.
    return u"%1 %2 %3 members=%4 %5"_s.arg(r.roomId, r.code, r.clientId).arg(r.memberCount).arg(r.wsUrl);
}

// Renders strokes through their own toJson, so a row compares the exact JSON text a stroke gives
// back and not just its meaning; 2.0 turning into 2 would fail the comparison.
QString describeStrokes(const StrokeList &strokes)
{
    QStringList texts;
    for (const StrokeRecord &stroke : strokes)
        texts << QString::fromUtf8(stroke.toJson());
    return list(texts);
}

QString describe(const WhiteboardPageSnapshot &p)
{
    // Stroke text goes in last because chained arg calls also scan text that is already inserted;
    // a %3 inside a stroke would otherwise be replaced by a later value.
    return u"page=%1 rev=%2 %3"_s.arg(p.pageIndex).arg(p.revision).arg(describeStrokes(p.strokes));
}

QString describe(const StudentWhiteboardPageSnapshot &p)
{
    return u"student=\"%1\" page=%2 rev=%3 %4"_s.arg(p.studentClientId)
        .arg(p.pageIndex)
        .arg(p.revision)
        .arg(describeStrokes(p.strokes));
}

QString describe(const QuestionSnapshot &q)
{
    return u"item=\"%1\" type=%2 stem=\"%3\" images=%4 options=%5 latex=%6 optionsLatex=%7"_s.arg(
        q.itemId, q.type, q.stem, list(q.stemImages), list(q.options), optionalText(q.stemLatex), list(q.optionsLatex));
}

// Joins the rendered pages and the optional question into the room's line. The braces mark where
// the question starts and ends, and roomSnapshotCurrentQuestion relies on them and on the
// collaboration field coming straight after. The room id is not shown, so its checks are in the
// rows that expect a failure.
QString describe(const RoomSnapshot &r)
{
    QStringList pages;
    for (const auto &page : r.pages)
        pages << describe(page);
    return u"current=%1 pages=%2 members=%3 question=%4 collaboration=%5 maxPages=%6"_s.arg(r.currentPageIndex)
        .arg(list(pages))
        .arg(r.memberCount)
        .arg(r.currentQuestion ? u'{' + describe(*r.currentQuestion) + u'}' : u"absent"_s)
        .arg(flag(r.collaborationEnabled))
        .arg(r.maxPages);
}

QString describe(const StudentScore &s)
{
    // Converting to UTC makes the expected text independent of the offset in the input and of the
    // machine's time zone. The format writes three digits of milliseconds even when they are zero,
    // so 08:30:00Z reads 08:30:00.000Z.
    const QString at = s.scoredAt ? s.scoredAt->toUTC().toString(Qt::ISODateWithMs) : u"absent"_s;
    return u"student=\"%1\" item=\"%2\" score=%3 comment=%4 at=%5 preview=%6"_s.arg(s.studentClientId, s.itemId)
        .arg(s.score)
        .arg(optionalText(s.comment), at, optionalText(s.stemPreview));
}

// The last part comes from usesAgoraWhiteboard, not from a field, so one row checks both the
// decoded provider text and the decision drawn from it.
QString describe(const HealthInfo &h)
{
    return u"version=%1 provider=%2 agora=%3"_s.arg(h.protocolVersion)
        .arg(optionalText(h.whiteboardProvider))
        .arg(flag(h.usesAgoraWhiteboard()));
}

// The bars keep empty strings visible: a token with no room_token reads a|u||m, and one with none
// of the four strings reads |||. The complete flag is computed by isComplete from the decoded
// record.
QString describe(const AgoraWhiteboardToken &t)
{
    return u"%1|%2|%3|%4 region=%5 writable=%6 complete=%7"_s.arg(t.appIdentifier, t.uuid, t.roomToken, t.uid, t.region)
        .arg(flag(t.writable), flag(t.isComplete()));
}

// Shows no field, so every successful decode gives the same word. Rows for this record can only
// tell accepted input from refused input.
QString describe(const AgoraWhiteboardsSummary &)
{
    return u"summary"_s;
}

QString describe(const PaperItemSummary &i)
{
    return u"id=%1 type=%2 preview=\"%3\" images=%4"_s.arg(i.id, i.type, i.stemPreview, list(i.stemImages));
}

QString describe(const PaperItemsPage &p)
{
    QStringList items;
    for (const auto &item : p.items)
        items << describe(item);
    return list(items);
}

// The label is derived from the type by typeLabel. Id, options, subject and difficulty are left
// out, so a row that expects this line says nothing about the values decoded for them.
QString describe(const PaperItemDetail &d)
{
    return u"type=%1 label=%2 stem=\"%3\" images=%4"_s.arg(d.type, d.typeLabel(), d.stem, list(d.stemImages));
}

// Decodes `text` with `decode` and renders the record, or kFails.
template<typename Decode>
QString decodeAndDescribe(const QByteArray &text, Decode decode)
{
    // simdjson DOM objects refer to memory held by their parser, so the parser is declared outside
    // the try block and lives until describe has built its string.
    json::DocumentParser parser;
    try {
        // The return type of decode selects the describe overload. A new record type therefore
        // needs its own overload declared above this template, or the call does not compile.
        return describe(decode(parser.parseObject(text)));
    } catch (const json::FormatError &) {
        // Only FormatError is turned into kFails. Another kind of exception leaves the function,
        // so it cannot pass for an expected refusal.
        return kFails;
    }
}

// Covers records whose static fromJson takes just the object. QuestionSnapshot has several
// factories and the current question needs wrapping, so those tests call decodeAndDescribe
// directly.
template<typename Record>
QString decoded(const QByteArray &text)
{
    return decodeAndDescribe(text, [](simdjson::dom::object object) { return Record::fromJson(object); });
}

// Rows must stream their values in this order, and QFETCH looks the columns up by these names and
// types. A table with a further column adds it before calling this, which makes that value the
// first in each row.
void addColumns()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
}

} // namespace

class TestWireRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Unknown keys such as x are skipped, but status is a known key that is type-checked and then
    // dropped: leaving it out is accepted, while the number 1 fails the whole record. The code
    // must be JSON text, so 123456 without quotes is refused.
    void roomCreated_data()
    {
        addColumns();
        QTest::newRow("all keys, extra ignored")
            << QByteArray(R"({"room_id":"r1","code":"123456","ws_url":"/ws/r1/t","status":"open","x":[1]})")
            << u"r1 123456 /ws/r1/t"_s;
        QTest::newRow("without status") << QByteArray(R"({"room_id":"r1","code":"1","ws_url":"/w"})") << u"r1 1 /w"_s;
        QTest::newRow("code as number") << QByteArray(R"({"room_id":"r1","code":123456,"ws_url":"/w"})") << kFails;
        QTest::newRow("ws_url missing") << QByteArray(R"({"room_id":"r1","code":"1"})") << kFails;
        QTest::newRow("room_id null") << QByteArray(R"({"room_id":null,"code":"1","ws_url":"/w"})") << kFails;
        QTest::newRow("discarded status checked")
            << QByteArray(R"({"room_id":"r1","code":"1","ws_url":"/w","status":1})") << kFails;
    }

    void roomCreated()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<RoomCreated>(json), expected);
    }

    void joinResult_data()
    {
        addColumns();
        // The fixed part leaves the object open. An extra fragment must bring its own leading
        // comma, and the closing brace is added here; an empty fragment gives the plain record.
        const auto join = [](const char *extra) {
            return QByteArray(R"({"room_id":"r","code":"c","role":"student","client_id":"s1","ws_url":"/w")") + extra
                + '}';
        };
        // An absent or null count falls back to 1. A count that is present must be written as an
        // integer: 3 is taken, while 2.0 is refused although its value is whole, and so is "2" in
        // quotes.
        QTest::newRow("member count absent") << join("") << u"r c s1 members=1 /w"_s;
        QTest::newRow("member count null") << join(R"(,"member_count":null)") << u"r c s1 members=1 /w"_s;
        QTest::newRow("member count 3") << join(R"(,"member_count":3)") << u"r c s1 members=3 /w"_s;
        QTest::newRow("member count 2.0") << join(R"(,"member_count":2.0)") << kFails;
        QTest::newRow("member count as text") << join(R"(,"member_count":"2")") << kFails;
        QTest::newRow("role missing") << QByteArray(R"({"room_id":"r","code":"c","client_id":"s","ws_url":"/w"})")
                                      << kFails;
        QTest::newRow("role not text") << QByteArray(
            R"({"room_id":"r","code":"c","role":1,"client_id":"s","ws_url":"/w"})")
                                       << kFails;
        QTest::newRow("client id missing")
            << QByteArray(R"({"room_id":"r","code":"c","role":"student","ws_url":"/w"})") << kFails;
    }

    void joinResult()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<JoinResult>(json), expected);
    }

    // This table serves two record types, because whiteboardPages decodes each row a second time
    // as a student page. Rows here must therefore leave out student_client_id, which has its own
    // table.
    void whiteboardPages_data()
    {
        addColumns();
        QTest::newRow("defaults") << QByteArray("{}") << u"page=0 rev=0 []"_s;
        // The same number written as 2.0 and as 2 has to come back in its own form, and an empty
        // object counts as a valid stroke.
        QTest::newRow("strokes kept as written")
            << QByteArray(R"({"page_index":2,"revision":7,"strokes":[{"type":"SimpleLine","w":2.0,"n":2},{}]})")
            << uR"(page=2 rev=7 [{"type":"SimpleLine","w":2.0,"n":2},{}])"_s;
        // Null strokes read as an empty list, but a value of another kind is refused. One element
        // that is not an object fails the whole page instead of being skipped.
        QTest::newRow("strokes null") << QByteArray(R"({"strokes":null})") << u"page=0 rev=0 []"_s;
        QTest::newRow("stroke not an object") << QByteArray(R"({"strokes":[{},"x"]})") << kFails;
        QTest::newRow("strokes an object") << QByteArray(R"({"strokes":{"a":{}}})") << kFails;
        QTest::newRow("revision 1.0") << QByteArray(R"({"revision":1.0})") << kFails;
        QTest::newRow("page index text") << QByteArray(R"({"page_index":"1"})") << kFails;
    }

    void whiteboardPages()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<WhiteboardPageSnapshot>(json), expected);
        // The answer-board page reads the same keys plus the student's id.
        const QString student = expected == kFails ? kFails : u"student=\"\" "_s + expected;
        // With no id in the row, the student id decodes to an empty string: page=0 rev=0 [] is
        // expected back as student="" page=0 rev=0 []. A refused row must be refused for both
        // types.
        QCOMPARE(decoded<StudentWhiteboardPageSnapshot>(json), student);
    }

    void studentWhiteboardPage_data()
    {
        addColumns();
        QTest::newRow("student id") << QByteArray(R"({"student_client_id":"s9","page_index":1})")
                                    << u"student=\"s9\" page=1 rev=0 []"_s;
        QTest::newRow("student id number") << QByteArray(R"({"student_client_id":9})") << kFails;
    }

    void studentWhiteboardPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<StudentWhiteboardPageSnapshot>(json), expected);
    }

    // Only room_id is required; the first row pins the defaults for the rest. Nested records are
    // strict: a page with a wrongly typed revision, or a list element that is not an object, fails
    // the whole room.
    void roomSnapshot_data()
    {
        addColumns();
        const QString noQuestion = u"question=absent"_s;
        QTest::newRow("only room id") << QByteArray(
            R"({"room_id":"r"})") << u"current=0 pages=[] members=1 question=absent collaboration=false maxPages=10"_s;
        QTest::newRow("room id missing") << QByteArray(R"({"status":"open"})") << kFails;
        QTest::newRow("room id number") << QByteArray(R"({"room_id":5})") << kFails;
        // Both page limits are present here and max_pages wins, giving 12 and not 20. The
        // question's type and stem come from the nested snapshot, while its item id comes from the
        // object around it.
        QTest::newRow("full")
            << QByteArray(R"({"room_id":"r","status":"open","current_page_index":1,"member_count":4,)"
                          R"("collaboration_enabled":true,"max_pages":12,"max_whiteboard_pages":20,)"
                          R"("pages":[{"page_index":1,"revision":3,"strokes":[{"id":"a"}]}],)"
                          R"("current_question":{"item_id":"q1","snapshot":{"type":"single_choice","stem":"S"}}})")
            << uR"(current=1 pages=[page=1 rev=3 [{"id":"a"}]] members=4 question={item="q1" type=single_choice stem="S" images=[] options=[] latex=absent optionsLatex=[]} collaboration=true maxPages=12)"_s;
        // The limit is looked up in order: max_pages, then max_whiteboard_pages, then 10. Null
        // counts as absent, so this row and the next both end at 20, but a max_pages of 12.0 is
        // refused and does not fall through.
        QTest::newRow("max whiteboard pages when max pages absent")
            << QByteArray(R"({"room_id":"r","max_whiteboard_pages":20})")
            << u"current=0 pages=[] members=1 question=absent collaboration=false maxPages=20"_s;
        QTest::newRow("max whiteboard pages when max pages null")
            << QByteArray(R"({"room_id":"r","max_pages":null,"max_whiteboard_pages":20})")
            << u"current=0 pages=[] members=1 question=absent collaboration=false maxPages=20"_s;
        QTest::newRow("max pages real") << QByteArray(R"({"room_id":"r","max_pages":12.0})") << kFails;
        QTest::newRow("page of wrong form") << QByteArray(R"({"room_id":"r","pages":[{"revision":"1"}]})") << kFails;
        QTest::newRow("pages holding a number") << QByteArray(R"({"room_id":"r","pages":[1]})") << kFails;
        QTest::newRow("collaboration as 1") << QByteArray(R"({"room_id":"r","collaboration_enabled":1})") << kFails;
        QTest::newRow("current page real") << QByteArray(R"({"room_id":"r","current_page_index":0.0})") << kFails;
    }

    void roomSnapshot()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<RoomSnapshot>(json), expected);
    }

    // Rows hold only the value of current_question; the test slot wraps it in a room. A question
    // counts as visible unless is_visible is false, so absent, null and true all keep it.
    void roomSnapshotCurrentQuestion_data()
    {
        addColumns();
        const QString bare = u"item=\"q1\" type=unknown stem=\"\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("visible absent") << QByteArray(R"({"item_id":"q1"})") << bare;
        QTest::newRow("visible true") << QByteArray(R"({"item_id":"q1","is_visible":true})") << bare;
        QTest::newRow("visible null") << QByteArray(R"({"item_id":"q1","is_visible":null})") << bare;
        QTest::newRow("visible false") << QByteArray(R"({"item_id":"q1","is_visible":false})") << u"absent"_s;
        QTest::newRow("visible as text") << QByteArray(R"({"item_id":"q1","is_visible":"no"})") << kFails;
        // A value that is not an object means no question and leaves the room valid. Inside an
        // object the types are checked, so a numeric item_id or a text is_visible fails the room.
        QTest::newRow("not an object") << QByteArray(R"("q1")") << u"absent"_s;
        QTest::newRow("null") << QByteArray("null") << u"absent"_s;
        QTest::newRow("item id number") << QByteArray(R"({"item_id":1})") << kFails;
    }

    void roomSnapshotCurrentQuestion()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // The row's JSON is spliced in as a value, so it may be an object, a string or null; the
        // text "q1" becomes {"room_id":"r","current_question":"q1"}.
        const QString room = decodeAndDescribe(R"({"room_id":"r","current_question":)" + json + '}',
                                               [](simdjson::dom::object o) { return RoomSnapshot::fromJson(o); });
        // A refusal replaces the whole room line, so it is compared as a whole; the search below
        // would not find question= in it.
        if (expected == kFails) {
            QCOMPARE(room, kFails);
            return;
        }
        const QString question = expected == u"absent"_s ? expected : u'{' + expected + u'}';
        // The search text includes the label before the question and the field after it, so the
        // entire question must match, not just a prefix. The room line is printed on failure
        // because a contains check shows no values by itself.
        QVERIFY2(room.contains(u"question="_s + question + u" collaboration"_s), qPrintable(room));
    }

    // The factory column selects which of three entry points reads the JSON. They share the
    // snapshot keys but differ in where they look for them and where the item id comes from.
    void questionSnapshot_data()
    {
        QTest::addColumn<QString>("factory");
        addColumns();
        // List elements need not be text: the number 3 becomes "3", 2.5 becomes "2.5" and true
        // becomes "true". The list itself must still be a list, as the row with "options":"A"
        // shows.
        const QString full = u"item=\"i1\" type=fill_blank stem=\"S ____\" images=[http://a/1.png,3,2.5] "
                             u"options=[A,B] latex=\"$x^2$\" optionsLatex=[$a$,true]"_s;
        // Written without the outer braces so that the same keys can stand alone, sit inside a
        // snapshot object, or follow an item_id at the top level, each time with the same expected
        // line.
        const QByteArray fullKeys =
            R"("type":"fill_blank","stem":"S ____","stem_images":["http://a/1.png",3,2.5],"options":["A","B"],)"
            R"("stem_latex":"$x^2$","options_latex":["$a$",true])";

        QTest::newRow("snapshot: all keys") << u"snapshot"_s << '{' + fullKeys + '}' << full;
        QTest::newRow("snapshot: defaults")
            << u"snapshot"_s << QByteArray("{}")
            << u"item=\"i1\" type=unknown stem=\"\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        // stem_preview is used only when stem is absent or null; a stem that is present wins, as
        // the third of these rows shows.
        QTest::newRow("snapshot: stem from preview")
            << u"snapshot"_s << QByteArray(R"({"stem_preview":"P"})")
            << u"item=\"i1\" type=unknown stem=\"P\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("snapshot: null stem uses preview")
            << u"snapshot"_s << QByteArray(R"({"stem":null,"stem_preview":"P"})")
            << u"item=\"i1\" type=unknown stem=\"P\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("snapshot: stem wins")
            << u"snapshot"_s << QByteArray(R"({"stem":"S","stem_preview":"P"})")
            << u"item=\"i1\" type=unknown stem=\"S\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("snapshot: options not a list") << u"snapshot"_s << QByteArray(R"({"options":"A"})") << kFails;
        QTest::newRow("snapshot: latex number") << u"snapshot"_s << QByteArray(R"({"stem_latex":1})") << kFails;
        QTest::newRow("snapshot: type null")
            << u"snapshot"_s << QByteArray(R"({"type":null})")
            << u"item=\"i1\" type=unknown stem=\"\" images=[] options=[] latex=absent optionsLatex=[]"_s;

        QTest::newRow("room: snapshot object")
            << u"room"_s << R"({"item_id":"i1","snapshot":{)" + fullKeys + "}}" << full;
        // A room question reads its content from snapshot alone. With "x" there, the top-level
        // single_choice is ignored and the type stays unknown.
        QTest::newRow("room: snapshot not an object")
            << u"room"_s << QByteArray(R"({"item_id":"i1","type":"single_choice","snapshot":"x"})")
            << u"item=\"i1\" type=unknown stem=\"\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("room: no item id")
            << u"room"_s << QByteArray(R"({"snapshot":{"stem":"S"}})")
            << u"item=\"\" type=unknown stem=\"S\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("room: snapshot of wrong form")
            << u"room"_s << QByteArray(R"({"snapshot":{"stem":[]}})") << kFails;

        // When snapshot is an object it takes precedence, so the stem "top" beside it must not
        // appear in the result.
        QTest::newRow("payload: snapshot object")
            << u"payload"_s << R"({"item_id":"i1","stem":"top","snapshot":{)" + fullKeys + "}}" << full;
        QTest::newRow("payload: keys at top level") << u"payload"_s << R"({"item_id":"i1",)" + fullKeys + '}' << full;
        // Unlike the room form, a payload whose snapshot is not an object falls back to the
        // top-level keys, so here the stem is "top". The item id must be text in either layout.
        QTest::newRow("payload: snapshot not an object uses top level")
            << u"payload"_s << QByteArray(R"({"item_id":"i1","stem":"top","snapshot":7})")
            << u"item=\"i1\" type=unknown stem=\"top\" images=[] options=[] latex=absent optionsLatex=[]"_s;
        QTest::newRow("payload: item id list") << u"payload"_s << QByteArray(R"({"item_id":[]})") << kFails;
    }

    void questionSnapshot()
    {
        QFETCH(QString, factory);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        // The lambda's return type is deduced, so all three branches have to return the same
        // record type. A factory name other than snapshot or room ends up in fromWsPayload, so a
        // misspelled name in a row would test that one without notice.
        const QString actual = decodeAndDescribe(json, [&](simdjson::dom::object object) {
            if (factory == u"snapshot")
                return QuestionSnapshot::fromSnapshotJson(u"i1"_s, object);
            if (factory == u"room")
                return QuestionSnapshot::fromRoomQuestionJson(object);
            return QuestionSnapshot::fromWsPayload(object);
        });
        QCOMPARE(actual, expected);
    }

    void studentScore_data()
    {
        addColumns();
        QTest::newRow("defaults") << QByteArray("{}")
                                  << u"student=\"\" item=\"\" score=0 comment=absent at=absent preview=absent"_s;
        QTest::newRow("all keys")
            << QByteArray(
                   R"({"student_client_id":"s","item_id":"i","score":95,"comment":"好","scored_at":"2024-05-01T08:30:00Z",)"
                   R"("stem_preview":"P","student_display_name":"小明"})")
            << u"student=\"s\" item=\"i\" score=95 comment=\"好\" at=2024-05-01T08:30:00.000Z preview=\"P\""_s;
        // 16:30:00.250 at +08:00 is eight hours ahead of UTC, which gives 08:30:00.250Z.
        QTest::newRow("fractions and offset")
            << QByteArray(R"({"scored_at":"2024-05-01T16:30:00.250+08:00"})")
            << u"student=\"\" item=\"\" score=0 comment=absent at=2024-05-01T08:30:00.250Z preview=absent"_s;
        // Digits beyond milliseconds are dropped: .123456 becomes .123.
        QTest::newRow("microseconds")
            << QByteArray(R"({"scored_at":"2024-05-01T08:30:00.123456Z"})")
            << u"student=\"\" item=\"\" score=0 comment=absent at=2024-05-01T08:30:00.123Z preview=absent"_s;
        // A negative offset is added back: 03:30 at -05:00 is 08:30 UTC.
        QTest::newRow("negative offset")
            << QByteArray(R"({"scored_at":"2024-05-01T03:30:00-05:00"})")
            << u"student=\"\" item=\"\" score=0 comment=absent at=2024-05-01T08:30:00.000Z preview=absent"_s;
        // Text that is not a valid date-time leaves the time absent and keeps the score, and so
        // does 30 February. Only a value of another JSON type, such as a number, fails the record.
        QTest::newRow("date-time that does not parse")
            << QByteArray(R"({"scored_at":"yesterday"})")
            << u"student=\"\" item=\"\" score=0 comment=absent at=absent preview=absent"_s;
        QTest::newRow("impossible date") << QByteArray(R"({"scored_at":"2024-02-30T10:00:00Z"})")
                                         << u"student=\"\" item=\"\" score=0 comment=absent at=absent preview=absent"_s;
        QTest::newRow("date-time as number") << QByteArray(R"({"scored_at":1714552200})") << kFails;
        QTest::newRow("score real") << QByteArray(R"({"score":9.5})") << kFails;
        // The display name does not appear in the rendered line; this row shows that its type is
        // checked all the same.
        QTest::newRow("display name checked") << QByteArray(R"({"student_display_name":1})") << kFails;
    }

    void studentScore()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<StudentScore>(json), expected);
    }

    // protocol_version is read more loosely than the integers in other records: " 3 " gives 3, 2.9
    // is cut to 2, and text with no integer falls back to 1, the same as a missing key. The
    // provider must be text, and it is compared with exact case, so "Agora" is kept but does not
    // count as agora.
    void healthInfo_data()
    {
        addColumns();
        QTest::newRow("empty") << QByteArray("{}") << u"version=1 provider=absent agora=false"_s;
        QTest::newRow("integer") << QByteArray(R"({"protocol_version":3,"whiteboard_provider":"agora"})")
                                 << u"version=3 provider=\"agora\" agora=true"_s;
        QTest::newRow("text with blanks")
            << QByteArray(R"({"protocol_version":" 3 "})") << u"version=3 provider=absent agora=false"_s;
        QTest::newRow("real truncated") << QByteArray(R"({"protocol_version":2.9})")
                                        << u"version=2 provider=absent agora=false"_s;
        QTest::newRow("text without integer")
            << QByteArray(R"({"protocol_version":"three"})") << u"version=1 provider=absent agora=false"_s;
        QTest::newRow("provider other") << QByteArray(R"({"whiteboard_provider":"Agora"})")
                                        << u"version=1 provider=\"Agora\" agora=false"_s;
        QTest::newRow("provider number") << QByteArray(R"({"whiteboard_provider":1})") << kFails;
    }

    void healthInfo()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<HealthInfo>(json), expected);
    }

    // Missing strings decode as empty and do not fail; completeness is a separate question that
    // the caller asks through isComplete. An empty uid and a missing room_token both make the
    // token incomplete, while a missing region does not, as it defaults to cn-hz.
    void agoraWhiteboardToken_data()
    {
        addColumns();
        QTest::newRow("complete without region")
            << QByteArray(R"({"app_identifier":"a","uuid":"u","room_token":"t","uid":"m","role":"writer"})")
            << u"a|u|t|m region=cn-hz writable=false complete=true"_s;
        QTest::newRow("region and writable") << QByteArray(
            R"({"app_identifier":"a","uuid":"u","room_token":"t","uid":"m","region":"us-sv","writable":true})")
                                             << u"a|u|t|m region=us-sv writable=true complete=true"_s;
        QTest::newRow("empty uid is incomplete")
            << QByteArray(R"({"app_identifier":"a","uuid":"u","room_token":"t","uid":""})")
            << u"a|u|t| region=cn-hz writable=false complete=false"_s;
        QTest::newRow("missing token is incomplete") << QByteArray(R"({"app_identifier":"a","uuid":"u","uid":"m"})")
                                                     << u"a|u||m region=cn-hz writable=false complete=false"_s;
        QTest::newRow("region alone") << QByteArray(R"({"region":"cn-hz"})")
                                      << u"||| region=cn-hz writable=false complete=false"_s;
        QTest::newRow("writable as text") << QByteArray(R"({"writable":"true"})") << kFails;
        QTest::newRow("role checked") << QByteArray(R"({"role":2})") << kFails;
    }

    void agoraWhiteboardToken()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<AgoraWhiteboardToken>(json), expected);
    }

    void agoraWhiteboardsSummary_data()
    {
        addColumns();
        // answer_uuids may hold mixed values or even be a list, since its form is not checked.
        // shared_uuid must be text when present.
        QTest::newRow("both") << QByteArray(R"({"shared_uuid":"s","answer_uuids":{"a":"b","c":1}})") << u"summary"_s;
        QTest::newRow("answer uuids of any kind") << QByteArray(R"({"answer_uuids":[1]})") << u"summary"_s;
        QTest::newRow("empty") << QByteArray("{}") << u"summary"_s;
        QTest::newRow("shared uuid number") << QByteArray(R"({"shared_uuid":1})") << kFails;
    }

    void agoraWhiteboardsSummary()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<AgoraWhiteboardsSummary>(json), expected);
    }

    // Every item needs an id, and one bad item fails the whole page. Subject, difficulty, page and
    // total do not show in the rendered line, so the failing rows alone cover their types; a
    // difficulty of 2.0 is refused because it is not written as an integer.
    void paperItemsPage_data()
    {
        addColumns();
        QTest::newRow("items")
            << QByteArray(R"({"items":[{"id":"1","type":"true_false","stem_preview":"P","stem_images":[7],)"
                          R"("subject":"math","difficulty":3},{"id":"2"}],"page":1,"page_size":20,"total":2})")
            << u"[id=1 type=true_false preview=\"P\" images=[7],id=2 type=unknown preview=\"\" images=[]]"_s;
        QTest::newRow("empty") << QByteArray("{}") << u"[]"_s;
        QTest::newRow("item without id") << QByteArray(R"({"items":[{"type":"x"}]})") << kFails;
        QTest::newRow("difficulty real") << QByteArray(R"({"items":[{"id":"1","difficulty":2.0}]})") << kFails;
        QTest::newRow("subject number") << QByteArray(R"({"items":[{"id":"1","subject":1}]})") << kFails;
        QTest::newRow("total as text") << QByteArray(R"({"total":"3"})") << kFails;
        QTest::newRow("page real") << QByteArray(R"({"page":1.0})") << kFails;
        QTest::newRow("items not a list") << QByteArray(R"({"items":{"id":"1"}})") << kFails;
    }

    void paperItemsPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<PaperItemsPage>(json), expected);
    }

    void paperItemDetail_data()
    {
        addColumns();
        QTest::newRow("only preview") << QByteArray(R"({"id":"1","stem_preview":"P"})")
                                      << u"type=unknown label=unknown stem=\"P\" images=[]"_s;
        // The full stem wins over the preview, which is used only in the row above, where no stem
        // is given. Options may mix numbers and text, so [1,"B"] is accepted.
        QTest::newRow("stem over preview")
            << QByteArray(R"({"id":"1","type":"short_answer","stem":"S","stem_preview":"P","stem_images":["u"],)"
                          R"("options":[1,"B"],"subject":"s","difficulty":1})")
            << u"type=short_answer label=简答 stem=\"S\" images=[u]"_s;
        QTest::newRow("id missing") << QByteArray(R"({"stem":"S"})") << kFails;
        QTest::newRow("options not a list") << QByteArray(R"({"id":"1","options":"A"})") << kFails;
        QTest::newRow("difficulty text") << QByteArray(R"({"id":"1","difficulty":"1"})") << kFails;
    }

    void paperItemDetail()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decoded<PaperItemDetail>(json), expected);
    }

    // The last two rows pin the fallback: a type outside the table is returned unchanged, and
    // matching is by exact case, so Single_Choice gets no translated label.
    void typeLabel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("single") << u"single_choice"_s << u"单选"_s;
        QTest::newRow("multiple") << u"multiple_choice"_s << u"多选"_s;
        QTest::newRow("true/false") << u"true_false"_s << u"判断"_s;
        QTest::newRow("fill") << u"fill_blank"_s << u"填空"_s;
        QTest::newRow("short") << u"short_answer"_s << u"简答"_s;
        QTest::newRow("other kept") << u"essay"_s << u"essay"_s;
        QTest::newRow("case matters") << u"Single_Choice"_s << u"Single_Choice"_s;
    }

    // A search hit and a full item share the table.
    void typeLabel()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        // Only the type is set on an otherwise default record, so the label has to come from the
        // type alone.
        PaperItemDetail detail;
        detail.type = type;
        QCOMPARE(detail.typeLabel(), label);
        PaperItemSummary hit;
        hit.type = type;
        QCOMPARE(hit.typeLabel(), label);
    }

    // The service writes a refusal's code, the engine reads it back: every
    // code names its refusal, and exactly the refusals that close the room
    // for the member carry a close code.
    void boardErrorCodesReadBack()
    {
        QSet<QString> codes;
        QStringList closing;
        // Relies on the enum values running without gaps from 0 to kLastBoardError, both included.
        // A refusal added after the last one is covered only once kLastBoardError is moved to it.
        for (int i = 0; i <= int(kLastBoardError); ++i) {
            const auto error = BoardError(i);
            const QString code = boardErrorCode(error);
            QCOMPARE(boardErrorFromCode(code), std::optional<BoardError>(error));
            QVERIFY(!boardErrorMessage(error).isEmpty());
            codes.insert(code);
            // A close code of 0 means the refusal leaves the connection open, so only the others
            // are gathered.
            if (boardErrorCloseCode(error) != 0)
                closing.append(code);
        }
        // The set drops duplicates, so its size equals the number of values, last value plus one,
        // only if no two refusals share a code.
        QCOMPARE(codes.size(), int(kLastBoardError) + 1);
        // The list is compared in order, and that order is the enum's, because the loop fills it
        // by rising value. The extra parentheses stop the macro from splitting the braced list at
        // its commas.
        QCOMPARE(
            closing,
            (QStringList{u"TOKEN_INVALID"_s, u"BAD_VERSION"_s, u"NOT_JOINED"_s, u"ROOM_CLOSED"_s, u"ROOM_MOVING"_s}));
        // Codes are matched by exact case, and an unknown code gives an empty optional, not some
        // default refusal.
        QCOMPARE(boardErrorFromCode(u"token_invalid"), std::nullopt);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWireRecords)
#include "test_wire_records.moc"
