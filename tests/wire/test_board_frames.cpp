/*
 * Checks the JSON frames that board members and the service exchange, by writing frames to text,
 * reading them back and writing them again. Helpers at the top turn either side's frame variant
 * into text, so that most round trips can be compared byte by byte. One reader class serves both
 * directions: as the service it takes member frames and refuses bad ones with a coded
 * BoardRefusal, as the engine it takes service frames and throws a json::FormatError. The later
 * slots cover these refusals, the splitting of scenes under a size cap, and the text form of
 * colours.
 */
#include "wire/board/board_errors.h"
#include "wire/board/board_frame_reader.h"
#include "wire/board/board_frame_writer.h"
#include "wire/records/board_limits.h"
#include "wire/util/overloaded.h"

#include <QFile>
#include <QTest>

namespace {

// JSON text written with single quotes, for readability.
QByteArray q(const char *text)
{
    // Each single quote is replaced, so the text itself cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// Writes each element with its own sequence number, as scenes and restored elements need it.
QList<QByteArray> elementTexts(const std::vector<PlacedElement> &elements)
{
    QList<QByteArray> texts;
    for (const PlacedElement &placed : elements)
        texts.append(elementJson(*placed.element, placed.seq));
    return texts;
}

// A frame as the service writes it: an accepted operation and a scene from
// the texts it keeps of operations and elements, every other frame directly.
QByteArray serviceText(const ServiceFrame &frame)
{
    // The two lambdas with a concrete type win over the generic one in overload resolution, so
    // only the remaining frame types reach frameJson.
    return std::visit(Overloaded{
                          [](const board_frame::Accepted &accepted) {
                              // An undo can bring elements back; their texts are put inside the
                              // operation's text, and the list is empty for the other operations.
                              return acceptedFrameJson(accepted.seq, accepted.id, accepted.by,
                                                       operationJson(accepted.op, elementTexts(accepted.restored)));
                          },
                          [](const board_frame::Scene &scene) {
                              const QList<QByteArray> texts = elementTexts(scene.elements);
                              // sceneFrameJson moves this index past the elements it wrote. It is
                              // called just once here, so the scene must fit a single frame;
                              // elements beyond the cap would be missing from the text.
                              std::size_t next = 0;
                              return sceneFrameJson({texts.begin(), texts.end()}, next, board_limits::kFrameCapBytes);
                          },
                          [](const auto &other) { return frameJson(other); },
                      },
                      frame);
}

QByteArray memberText(const MemberFrame &frame)
{
    return std::visit([](const auto &other) { return frameJson(other); }, frame);
}

// Width and colour are fixed, since the callers vary only the ids, the page and the points.
BoardElementPtr strokeElement(const QString &id, const QString &by, int page, std::vector<QPointF> points)
{
    return std::make_shared<const BoardElement>(
        BoardElement{id, by, page, StrokeShape{std::move(points), 4.5, BoardColour(0xFF1E88E5U)}});
}

BoardElementPtr imageElement(const QString &id, const QString &by)
{
    // The quarter in the position makes a rounded coordinate show in the text.
    return std::make_shared<const BoardElement>(
        BoardElement{id, by, 1, ImageShape{"0123abcd", QRectF(-240, -180.25, 480, 360)}});
}

// For valid colour text only: the optional is dereferenced without a check.
BoardColour colour(const char *text)
{
    return *BoardColour::fromText(text);
}

// Points whose doubles need every digit: a precision loss shows in the text.
const std::vector<QPointF> kExactPoints{{1933.207485, -0.1 - 0.2}, {12, -40.5}, {1e21, 7.300000190734863}};

struct Recorded
{
    QByteArray direction; // "member" or "service"
    QByteArray name;
    QByteArray text;
};

// Frames as the service and the engine sent them over a real connection,
// one a line: direction, name and text, separated by tabs.
QList<Recorded> recordedFrames()
{
    // The path is a macro that the build has to define. A file that cannot be read ends the
    // program, since an empty list would leave the replay without rows.
    QFile file(QStringLiteral(RECORDED_BOARD_FRAMES));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", RECORDED_BOARD_FRAMES);
    QList<Recorded> frames;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Lines without exactly three fields are skipped, such as the empty one after the last
        // line break.
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            frames.append(Recorded{fields[0], fields[1], fields[2]});
    }
    return frames;
}

} // namespace

// QTest stores column values by their meta type, so these types must be declared before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(ServiceFrame)
Q_DECLARE_METATYPE(MemberFrame)
Q_DECLARE_METATYPE(BoardError)
Q_DECLARE_METATYPE(BoardElementPtr)

class TestBoardFrames : public QObject
{
    Q_OBJECT

private slots:
    // Real bytes of both ends read and write back unchanged: the frames keep
    // every bit of their numbers, the case of a colour, and their key order.
    void recordedFramesWriteBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("direction");
        QTest::addColumn<QByteArray>("text");
        for (const Recorded &frame : recordedFrames())
            QTest::newRow((frame.direction + ": " + frame.name).constData()) << frame.direction << frame.text;
    }
    void recordedFramesWriteBackUnchanged()
    {
        QFETCH(QByteArray, direction);
        QFETCH(QByteArray, text);
        // The service side reads with the hard limit on frame size, and the engine side elsewhere
        // with the cap that the writer keeps to.
        BoardFrameReader reader(board_limits::kHardFrameBytes);
        // A member's operation does not name its author in the text, so the reader is given the
        // sender's uid separately. The uid used here must not show up in what is written back.
        if (direction == "member")
            QCOMPARE(memberText(reader.readMemberFrame(text, QStringLiteral("sender"))), text);
        else
            QCOMPARE(serviceText(reader.readServiceFrame(text)), text);
    }

    // What the service writes, the engine reads back as it was. Every field
    // is written, so equal texts mean equal frames.
    void serviceFramesRoundTrip_data()
    {
        QTest::addColumn<ServiceFrame>("frame");
        using namespace board_frame;
        const auto stroke = strokeElement("a:1", "a", 0, kExactPoints);
        // Pages count from 0, so with three pages page 2 is the last valid one. A page equal to
        // the count is refused in serviceFramesRefused.
        QTest::newRow("joined, full") << ServiceFrame(Joined{131, true, 3, 2, true});
        QTest::newRow("joined, delta") << ServiceFrame(Joined{7, false, 1, 0, false});
        QTest::newRow("joined as the presenter") << ServiceFrame(Joined{7, false, 2, 1, true, true});
        QTest::newRow("scene") << ServiceFrame(Scene{{{3, stroke}, {9, imageElement("b:2", "b")}}});
        QTest::newRow("synced") << ServiceFrame(Synced{131});
        QTest::newRow("ack") << ServiceFrame(Ack{"u:1", 7, false});
        QTest::newRow("ack of a resend") << ServiceFrame(Ack{"u:1", 7, true});
        QTest::newRow("stroke") << ServiceFrame(Accepted{4, "a:1", "a", AddOp{stroke}, {}});
        QTest::newRow("image") << ServiceFrame(Accepted{5, "b:2", "b", AddOp{imageElement("b:2", "b")}, {}});
        QTest::newRow("erase") << ServiceFrame(Accepted{6, "c:1", "c", EraseOp{2, {"a:1", "b:2"}}, {}});
        // Undoing the erase c:1 returns both elements under the sequence numbers they already had,
        // 3 and 5, not under the 8 of the undo.
        QTest::newRow("undo bringing back") << ServiceFrame(
            Accepted{8, "c:2", "c", UndoOp{"c:1", false}, {{3, stroke}, {5, imageElement("b:2", "b")}}});
        QTest::newRow("redo") << ServiceFrame(Accepted{9, "c:3", "c", UndoOp{"c:1", true}, {}});
        // An empty PageOp adds a page, and one with a number goes to that page.
        QTest::newRow("page add") << ServiceFrame(Accepted{10, "a:5", "a", PageOp{}, {}});
        QTest::newRow("page go") << ServiceFrame(Accepted{11, "a:6", "a", PageOp{3}, {}});
        // A reset comes from the service itself, so its author is empty. The same operation from a
        // member is refused.
        QTest::newRow("reset") << ServiceFrame(Accepted{12, "service:1", "", ResetOp{}, {}});
        // An error may name the operation it answers. The next row leaves the id out, which must
        // not turn into an empty id on the way.
        QTest::newRow("error of an operation") << ServiceFrame(Error{"TOO_FAST", "慢一点", QString("u:3")});
        QTest::newRow("error") << ServiceFrame(Error{"BAD_FRAME", "无法识别", std::nullopt});
        QTest::newRow("pong") << ServiceFrame(Pong{});
        // The mixed case of the colour must survive, because the texts are compared byte by byte.
        QTest::newRow("live") << ServiceFrame(Relayed<Live>{"a", {"a:9", 1, 2.5, colour("#ff00Aa"), 40, kExactPoints}});
        QTest::newRow("live without points") << ServiceFrame(Relayed<Live>{"a", {"a:9", 0, 0.5, {}, 0, {}}});
        QTest::newRow("live end") << ServiceFrame(Relayed<LiveEnd>{"a", {"a:9"}});
        QTest::newRow("laser") << ServiceFrame(Relayed<Laser>{"a", {2, QPointF(12, -40.5)}});
        QTest::newRow("laser off") << ServiceFrame(Relayed<Laser>{"a", {0, std::nullopt}});
        QTest::newRow("view") << ServiceFrame(Relayed<View>{"a", {3, {-0.1 - 0.2, 1e21}, {660, 7.300000190734863}}});
        // The largest sides still accepted; the rows of refused views go past the limit.
        QTest::newRow("view of the widest area")
            << ServiceFrame(Relayed<View>{"a", {0, {0, 0}, {kMaxViewSide, kMaxViewSide}}});
    }
    void serviceFramesRoundTrip()
    {
        QFETCH(ServiceFrame, frame);
        const QByteArray text = serviceText(frame);
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        // Compares text with text: written, read as the engine, and written again.
        QCOMPARE(serviceText(engine.readServiceFrame(text)), text);
    }

    // What the engine writes, the service reads back as it was; an operation
    // it then sends on reaches the other engines as it was sent, its element
    // with the operation's id and the sender's uid.
    void memberFramesRoundTrip_data()
    {
        QTest::addColumn<MemberFrame>("frame");
        using namespace board_frame;
        QTest::newRow("join") << MemberFrame(Join{1, "room-1", "u", "tok", std::nullopt});
        QTest::newRow("rejoin") << MemberFrame(Join{1, "room-1", "u", "tok", 118});
        QTest::newRow("ping") << MemberFrame(Ping{});
        QTest::newRow("stroke") << MemberFrame(Op{"u:1", AddOp{strokeElement("u:1", "u", 3, kExactPoints)}});
        // A single point is the shortest stroke allowed; an empty list is refused in
        // operationsRefused.
        QTest::newRow("dot") << MemberFrame(Op{"u:1", AddOp{strokeElement("u:1", "u", 0, {{0, 0}})}});
        QTest::newRow("image") << MemberFrame(Op{"u:2", AddOp{imageElement("u:2", "u")}});
        QTest::newRow("erase") << MemberFrame(Op{"u:3", EraseOp{2, {"a:1", "b:7"}}});
        QTest::newRow("undo") << MemberFrame(Op{"u:4", UndoOp{"u:1", false}});
        QTest::newRow("redo") << MemberFrame(Op{"u:5", UndoOp{"u:1", true}});
        QTest::newRow("page add") << MemberFrame(Op{"u:6", PageOp{}});
        // Page 49 is accepted and page 50 refused, so this row and the refused one hold the limit
        // from both sides.
        QTest::newRow("page go") << MemberFrame(Op{"u:7", PageOp{49}});
        // A start of 9999 is still accepted, while 10000 is refused in memberFramesRefused.
        QTest::newRow("live") << MemberFrame(Live{"u:8", 1, 100, colour("#00ff00"), 9999, kExactPoints});
        QTest::newRow("live end") << MemberFrame(LiveEnd{"u:8"});
        QTest::newRow("laser") << MemberFrame(Laser{1, QPointF(-0.5, 1e-7)});
        QTest::newRow("laser off") << MemberFrame(Laser{});
        QTest::newRow("view") << MemberFrame(View{49, {1933.207485, -40.5}, {0.1 + 0.2, 480}});
    }
    void memberFramesRoundTrip()
    {
        QFETCH(MemberFrame, frame);
        const QByteArray text = memberText(frame);
        BoardFrameReader service(board_limits::kHardFrameBytes);
        const MemberFrame read = service.readMemberFrame(text, QStringLiteral("u"));
        QCOMPARE(memberText(read), text);

        const auto *op = std::get_if<board_frame::Op>(&read);
        // Only operations are sent on with a sequence number, so the other frames are done here.
        if (!op)
            return;
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        // Plays the service: wraps the operation that was read as accepted number 7 and lets an
        // engine read it. A frame of another type would make std::get throw and fail the row.
        const auto accepted = std::get<board_frame::Accepted>(
            engine.readServiceFrame(acceptedFrameJson(7, op->id, QStringLiteral("u"), operationJson(op->op))));
        // Turned back into a member's frame, the operation must give the very text the member
        // sent, so nothing was lost in either of the two readings.
        QCOMPARE(frameJson(board_frame::Op{accepted.id, accepted.op}), text);
        if (const auto *add = std::get_if<AddOp>(&accepted.op)) {
            QCOMPARE(add->element->id, op->id);
            QCOMPARE(add->element->by, QStringLiteral("u"));
            // The pointers differ after the reading, so the elements themselves are compared.
            QCOMPARE(*add->element, *std::get<AddOp>(op->op).element);
            std::size_t next = 0;
            // The same element must also arrive unchanged by the other route, as part of a scene,
            // where it carries its sequence number itself.
            const auto scene = std::get<board_frame::Scene>(engine.readServiceFrame(
                sceneFrameJson({elementJson(*add->element, 7)}, next, board_limits::kFrameCapBytes)));
            QCOMPARE(scene.elements.front().seq, 7);
            QCOMPARE(*scene.elements.front().element, *add->element);
        }
    }

    // The texts of an added element, written together, are those written apart.
    void addedTextsAreTheOperationAndTheElement_data()
    {
        QTest::addColumn<BoardElementPtr>("element");
        QTest::newRow("stroke") << strokeElement("u:1", "u", 3, kExactPoints);
        QTest::newRow("image") << imageElement("u:2", "u");
    }
    void addedTextsAreTheOperationAndTheElement()
    {
        QFETCH(BoardElementPtr, element);
        // One call gives two texts: the operation to send on, and the element, with its sequence
        // number 42, to keep for scenes.
        const AddedJson texts = addedJson(*element, 42);
        QCOMPARE(texts.operation, operationJson(AddOp{element}));
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        std::size_t next = 0;
        // An element's text is not a frame on its own, so it is put into a scene to be read back.
        const auto scene = std::get<board_frame::Scene>(
            engine.readServiceFrame(sceneFrameJson({texts.element}, next, board_limits::kFrameCapBytes)));
        QCOMPARE(scene.elements.front().seq, 42);
        QCOMPARE(*scene.elements.front().element, *element);
    }

    // An operation that breaks the protocol's rules: the service refuses it
    // with the refusal's code, naming the operation, and the engine drops it.
    void operationsRefused_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<BoardError>("refusal");
        // Most rows expect badFrame, so only the others name their code.
        const auto row = [](const char *name, const char *operation, BoardError refusal = BoardError::badFrame) {
            QTest::newRow(name) << q(operation) << refusal;
        };
        row("unknown kind", "{'k':'paint'}", BoardError::unknownOp);
        row("not an object", "[]");
        // Points are a flat list of x and y in turn, so three numbers leave one without its
        // partner.
        row("odd coordinates", "{'k':'stroke','page':0,'pts':[1,2,3],'w':4,'c':'#000000'}");
        row("no points", "{'k':'stroke','page':0,'pts':[],'w':4,'c':'#000000'}");
        row("text coordinate", "{'k':'stroke','page':0,'pts':['1',2],'w':4,'c':'#000000'}");
        row("width too small", "{'k':'stroke','page':0,'pts':[1,2],'w':0.1,'c':'#000000'}");
        row("colour with alpha", "{'k':'stroke','page':0,'pts':[1,2],'w':4,'c':'#FF000000'}");
        // Has the right length, but a number parser that accepts a sign would take it; only hex
        // digits may follow the hash.
        row("colour with sign", "{'k':'stroke','page':0,'pts':[1,2],'w':4,'c':'#+12345'}");
        row("page out of range", "{'k':'stroke','page':50,'pts':[1,2],'w':4,'c':'#000000'}");
        row("image without size", "{'k':'image','page':0,'img':'i','x':0,'y':0,'w':0,'h':1}");
        row("image without id", "{'k':'image','page':0,'img':'','x':0,'y':0,'w':1,'h':1}");
        row("erase of nothing", "{'k':'erase','page':0,'els':[]}");
        row("erase of a number", "{'k':'erase','page':0,'els':[7]}");
        row("undo of no id", "{'k':'undo','of':''}");
        row("page go out of range", "{'k':'page','go':-1}");
        // Equal to 1 in value, but a page must be written as an integer.
        row("page go as real", "{'k':'page','go':1.0}");
        row("page add and go", "{'k':'page','add':true,'go':1}");

        // The points come last in the object, so the loop can append pairs and the brackets are
        // closed afterwards.
        QByteArray many = q("{'k':'stroke','page':0,'w':4,'c':'#000000','pts':[");
        // Counts from 0 up to and including the limit, which makes exactly one point too many.
        for (int i = 0; i <= board_limits::kMaxStrokePoints; ++i)
            many += i == 0 ? "1,2" : ",1,2";
        QTest::newRow("too many points") << many + "]}" << BoardError::tooManyPoints;
    }
    void operationsRefused()
    {
        QFETCH(QByteArray, operation);
        QFETCH(BoardError, refusal);
        BoardFrameReader service(board_limits::kHardFrameBytes);
        try {
            (void)service.readMemberFrame(q("{'t':'op','id':'u:1','op':") + operation + '}', QStringLiteral("u"));
            // Reached only if nothing was thrown, so a reader that accepts the operation fails the
            // row.
            QFAIL("the service took it");
        } catch (const BoardRefusal &refused) {
            QCOMPARE(boardErrorCode(refused.error()), boardErrorCode(refusal));
            // The refusal carries the id even though the operation's body is bad, so the sender
            // can tell which of its operations failed.
            QCOMPARE(refused.operationId(), QStringLiteral("u:1"));
        }
        // The engine has no refusal codes: whatever the service would answer, here it is a
        // FormatError.
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        QVERIFY_THROWS_EXCEPTION(
            json::FormatError,
            engine.readServiceFrame(q("{'t':'op','seq':1,'id':'u:1','by':'u','op':") + operation + '}'));
    }

    // Frames of a member the service refuses as a whole.
    void memberFramesRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<BoardError>("refusal");
        const auto row = [](const char *name, const QByteArray &text, BoardError refusal = BoardError::badFrame) {
            QTest::newRow(name) << text << refusal;
        };
        row("not JSON", "{\"t\":");
        row("not an object", "[1]");
        row("unknown frame", q("{'t':'hello'}"));
        row("join without token", q("{'t':'join','v':1,'room':'r','uid':'u'}"));
        row("operation without id", q("{'t':'op','id':'','op':{'k':'page','add':true}}"));
        // Known to the protocol, but only the service may send it, so from a member it counts as
        // an unknown operation.
        row("reset from a member", q("{'t':'op','id':'u:1','op':{'k':'reset'}}"), BoardError::unknownOp);
        row("live past the last point",
            q("{'t':'live','el':'u:2','page':0,'w':4,'c':'#000000','from':10000,'pts':[]}"));
        row("laser without position", q("{'t':'laser','page':0}"));
        row("view of no width", q("{'t':'view','page':0,'x':0,'y':0,'w':0,'h':480}"));
        row("view too high", q("{'t':'view','page':0,'x':0,'y':0,'w':660,'h':1000000.5}"));
        row("view without centre", q("{'t':'view','page':0,'x':0,'w':660,'h':480}"));
        row("view of a page as real", q("{'t':'view','page':1.0,'x':0,'y':0,'w':660,'h':480}"));
        row("view of a page out of range", q("{'t':'view','page':50,'x':0,'y':0,'w':660,'h':480}"));
        // Starts with one point, and the loop adds as many as the limit allows, so the chunk is
        // one over.
        QByteArray live = q("{'t':'live','el':'u:2','page':0,'w':4,'c':'#000000','from':0,'pts':[1,2");
        for (int i = 0; i < board_limits::kMaxStrokePoints; ++i)
            live += ",1,2";
        row("live chunk of too many points", live + "]}", BoardError::tooManyPoints);
    }
    void memberFramesRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(BoardError, refusal);
        BoardFrameReader service(board_limits::kHardFrameBytes);
        try {
            (void)service.readMemberFrame(text, QStringLiteral("u"));
            QFAIL("the service took it");
        } catch (const BoardRefusal &refused) {
            // Both sides are turned into their code, the form in which a refusal reaches the
            // member.
            QCOMPARE(boardErrorCode(refused.error()), boardErrorCode(refusal));
            // A reset is refused as an operation the member named.
            QCOMPARE(refused.operationId(), refusal == BoardError::unknownOp ? QStringLiteral("u:1") : QString());
        }
        // The parser goes on with the next frame.
        QVERIFY(std::holds_alternative<board_frame::Ping>(service.readMemberFrame(q("{'t':'ping'}"), QString())));
    }

    void serviceFramesRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Left open after the operation's key, so a row has to add the operation and the closing
        // brace of the frame.
        const QByteArray op = q("{'t':'op','seq':1,'id':'a:1','by':'a','op':");
        QTest::newRow("not JSON") << QByteArray("{\"t\":");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("unknown frame") << q("{'t':'hello'}");
        QTest::newRow("operation without author") << q("{'t':'op','seq':1,'id':'a:1','op':{'k':'reset'}}");
        // Two pages are numbered 0 and 1, so page 2 does not exist.
        QTest::newRow("joined page past count")
            << q("{'t':'joined','seq':1,'writable':true,'pages':2,'page':2,'scene':'full'}");
        QTest::newRow("joined scene of another form")
            << q("{'t':'joined','seq':1,'writable':true,'pages':2,'page':0,'scene':'some'}");
        QTest::newRow("sequence as real") << q("{'t':'synced','seq':1.0}");
        QTest::newRow("scene element without sequence") << q(
            "{'t':'scene','elements':[{'k':'stroke','el':'a:1','by':'a','page':0,'pts':[1,2],'w':4,'c':'#000000'}]}");
        // The restored entry has an id, an author and a sequence number, but its kind is an
        // operation on pages and not a stroke or an image.
        QTest::newRow("restored element that is not one")
            << op + q("{'k':'redo','of':'a:0','restored':[{'k':'page','el':'a:0','by':'a','seq':1,'page':0}]}}");
        QTest::newRow("relayed live without author")
            << q("{'t':'live','el':'a:9','page':0,'w':2.5,'c':'#ff0000','from':40,'pts':[]}");
        QTest::newRow("relayed laser without author") << q("{'t':'laser','off':true}");
        QTest::newRow("relayed view without author") << q("{'t':'view','page':0,'x':0,'y':0,'w':660,'h':480}");
        QTest::newRow("relayed view of negative size")
            << q("{'t':'view','by':'a','page':0,'x':0,'y':0,'w':660,'h':-480}");
        QTest::newRow("joined presenter as text")
            << q("{'t':'joined','seq':1,'writable':true,'pages':1,'page':0,'scene':'full','presenter':'yes'}");
    }
    void serviceFramesRefused()
    {
        QFETCH(QByteArray, text);
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        QVERIFY_THROWS_EXCEPTION(json::FormatError, engine.readServiceFrame(text));
        // The same reader is used again on purpose: a refused frame must leave nothing behind that
        // spoils the next one.
        QVERIFY(std::holds_alternative<board_frame::Pong>(engine.readServiceFrame(q("{'t':'pong'}"))));
    }

    // A scene goes out in frames under the cap, each with at least one
    // element, all of them in order.
    void sceneFramesStayUnderTheCap()
    {
        std::vector<QByteArray> elements;
        // Element i has 1 + 20 * i points, from 1 up to 221, and sequence number i + 1. The
        // growing sizes make the frames hold different numbers of elements.
        for (int i = 0; i < 12; ++i)
            elements.push_back(elementJson(*strokeElement(QStringLiteral("a:%1").arg(i), "a", 0,
                                                          std::vector<QPointF>(std::size_t(1 + 20 * i), {1.5, 2})),
                                           i + 1));
        // Twice the largest element leaves room for that element and the frame around it, so the
        // cap can be kept in each step below.
        const qsizetype cap = 2 * elements.back().size();
        BoardFrameReader engine(board_limits::kFrameCapBytes);
        std::vector<qint64> seqs;
        std::size_t next = 0;
        while (next < elements.size()) {
            const std::size_t before = next;
            // The call moves next past the elements it wrote. The check after it matters: without
            // progress the loop would not end.
            const QByteArray frame = sceneFrameJson(elements, next, cap);
            QVERIFY(next > before);
            QVERIFY(frame.size() <= cap);
            const auto scene = std::get<board_frame::Scene>(engine.readServiceFrame(frame));
            for (const PlacedElement &placed : scene.elements)
                seqs.push_back(placed.seq);
        }
        // The complete list in order shows that no element was skipped or sent twice where one
        // frame ends and the next begins.
        QCOMPARE(seqs, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        // An element larger than the cap still goes, alone.
        next = 0;
        // No element fits into 10 bytes, yet one must go out, or a sender looping like the one
        // above would be stuck. That next is 1 shows the second element was not taken along.
        QVERIFY(sceneFrameJson(elements, next, 10).size() > 10);
        QCOMPARE(next, 1u);
    }

    void colours_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("rgb");
        // The text has no alpha, and the colour read from it is opaque, hence the leading FF.
        QTest::newRow("upper case") << QByteArray("#1E88E5") << true << 0xFF1E88E5U;
        QTest::newRow("lower case") << QByteArray("#1e88e5") << true << 0xFF1E88E5U;
        QTest::newRow("mixed case") << QByteArray("#aB0c9F") << true << 0xFFAB0C9FU;
        QTest::newRow("no hash") << QByteArray("1E88E5") << false << 0U;
        QTest::newRow("short") << QByteArray("#1E88E") << false << 0U;
        QTest::newRow("alpha") << QByteArray("#FF1E88E5") << false << 0U;
        QTest::newRow("not hex") << QByteArray("#1E88G5") << false << 0U;
        // Seven characters like a valid colour, but with a blank that a lenient number parser
        // might skip.
        QTest::newRow("blank") << QByteArray("# 1E88E") << false << 0U;
    }
    void colours()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(uint, rgb);
        const std::optional<BoardColour> colour = BoardColour::fromText(
            std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(colour.has_value(), valid);
        // The invalid rows end here; their rgb value is only a filler.
        if (!colour)
            return;
        QCOMPARE(colour->rgb(), rgb);
        // A colour read from text keeps the case of its letters, while one built from a number, on
        // the next line, is written in upper case. The length of 7, the hash and six digits, is
        // passed so that no terminating zero is needed.
        QCOMPARE(QByteArray(colour->text().data(), 7), text);
        QCOMPARE(QByteArray(BoardColour(rgb).text().data(), 7), text.toUpper());
    }
};

// Frames need no widgets or fonts, so the test runs without a display.
QTEST_GUILESS_MAIN(TestBoardFrames)
#include "test_board_frames.moc"
