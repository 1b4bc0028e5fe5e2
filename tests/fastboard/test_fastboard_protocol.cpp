/*
 * Pins down the JSON wire format of the shared board in both directions. Outgoing frames are built
 * by static encoders and compared as raw bytes, so key order and number formatting are part of the
 * contract. Incoming text goes through a BoardProtocol object, which returns a variant, and the
 * tests read the expected alternative from it. Malformed text has to raise json::FormatError and
 * leave the same object able to decode the next frame.
 */
#include "fastboard/board_protocol.h"

#include <QTest>

namespace {

// JSON text written with single quotes, for readability.
QByteArray q(const char *text)
{
    // Replaces every single quote, so a text passed here cannot contain an apostrophe as data.
    return QByteArray(text).replace('\'', '"');
}

// The id, author and page are fixed at "u:1", "u" and 0, so the expected frames can spell them
// out. The colour is 0xAARRGGBB; the encoder sends only the RGB part.
BoardElementPtr strokeElement(std::vector<QPointF> points, double width = 4.0, QRgb color = 0xFF1E88E5)
{
    return std::make_shared<const BoardElement>(
        BoardElement{"u:1", "u", 0, StrokeShape{std::move(points), width, color}});
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestBoardProtocol : public QObject
{
    Q_OBJECT

private slots:
    // The encoders run here, while the table is being filled; the test slot only compares the two
    // stored byte arrays.
    void encodesFramesOut_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");

        // With no last sequence number the "since" key is left out altogether, not sent as null or
        // 0.
        QTest::newRow("first join") << BoardProtocol::join({"room-1", "u", "tok", std::nullopt})
                                    << q("{'t':'join','v':1,'room':'room-1','uid':'u','token':'tok'}");
        QTest::newRow("rejoin") << BoardProtocol::join({"room-1", "u", "tok", 118})
                                << q("{'t':'join','v':1,'room':'room-1','uid':'u','token':'tok','since':118}");
        QTest::newRow("ping") << BoardProtocol::ping() << q("{'t':'ping'}");
        // Points are flattened into x, y, x, y. Whole reals keep their ".0", so 20 is sent as
        // 20.0, and 0xFF1E88E5 loses its alpha and becomes "#1E88E5". The author "u" is not sent.
        QTest::newRow("stroke") << BoardProtocol::op("u:1", AddOp{strokeElement({{10.5, 20}, {11.25, 21}})})
                                << q("{'t':'op','id':'u:1','op':{'k':'stroke','page':0,"
                                     "'pts':[10.5,20.0,11.25,21.0],'w':4.0,'c':'#1E88E5'}}");
        // The rectangle is sent as its top left corner plus its size, not as two corners.
        QTest::newRow("image") << BoardProtocol::op(
            "u:2",
            AddOp{std::make_shared<const BoardElement>(
                BoardElement{"u:2", "u", 1, ImageShape{"img1", QRectF(-240, -180, 480, 360)}})})
                               << q("{'t':'op','id':'u:2','op':{'k':'image','page':1,'img':'img1',"
                                    "'x':-240.0,'y':-180.0,'w':480.0,'h':360.0}}");
        QTest::newRow("erase") << BoardProtocol::op("u:3", EraseOp{2, {"a:1", "b:7"}})
                               << q("{'t':'op','id':'u:3','op':{'k':'erase','page':2,'els':['a:1','b:7']}}");
        // The flag of UndoOp only selects the kind: false gives "undo", true gives "redo". "of"
        // names the target operation, while "id" is the undo's own id.
        QTest::newRow("undo") << BoardProtocol::op("u:4", UndoOp{"u:1", false})
                              << q("{'t':'op','id':'u:4','op':{'k':'undo','of':'u:1'}}");
        QTest::newRow("redo") << BoardProtocol::op("u:5", UndoOp{"u:1", true})
                              << q("{'t':'op','id':'u:5','op':{'k':'redo','of':'u:1'}}");
        // A PageOp without a page number adds a page; with a number, as in the next row, it goes
        // to that page.
        QTest::newRow("page add") << BoardProtocol::op("u:6", PageOp{})
                                  << q("{'t':'op','id':'u:6','op':{'k':'page','add':true}}");
        QTest::newRow("page go") << BoardProtocol::op("u:7", PageOp{2})
                                 << q("{'t':'op','id':'u:7','op':{'k':'page','go':2}}");
        // The last argument is the index of the first point to send. With three points and index
        // 1, the point (1,1) is left out and the chunk carries the other two, with "from" telling
        // the receiver where they belong.
        QTest::newRow("live chunk") << BoardProtocol::live("u:8", 0,
                                                           StrokeShape{{{1, 1}, {2, 2}, {3.5, 3}}, 4, 0xFF00FF00}, 1)
                                    << q("{'t':'live','el':'u:8','page':0,'w':4.0,'c':'#00FF00',"
                                         "'from':1,'pts':[2.0,2.0,3.5,3.0]}");
        QTest::newRow("live end") << BoardProtocol::liveEnd("u:8") << q("{'t':'live','el':'u:8','end':true}");
        QTest::newRow("laser") << BoardProtocol::laser(0, {12, -40.5})
                               << q("{'t':'laser','page':0,'x':12.0,'y':-40.5}");
        QTest::newRow("laser off") << BoardProtocol::laserOff() << q("{'t':'laser','off':true}");
    }
    void encodesFramesOut()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Compares bytes, not parsed JSON, so reordering keys in an encoder fails here even if the
        // meaning is unchanged.
        QCOMPARE(frame, expected);
    }

    // Coordinates keep every bit of their doubles.
    void pointsRoundTrip()
    {
        // The second coordinate is -0.30000000000000004 as a double, which takes 17 significant
        // digits to write out; rounding to fewer would give -0.3, another value.
        const QPointF point(1933.207485, -0.1 - 0.2);
        const QByteArray sent = BoardProtocol::op("u:1", AddOp{strokeElement({point})});
        // The service relays the operation with its sequence number and author.
        QByteArray relayed = sent;
        // Splices in the two keys by matching the start of the frame, so it depends on the encoder
        // writing "t" first.
        relayed.replace(q("{'t':'op',"), q("{'t':'op','seq':9,'by':'u',"));
        BoardProtocol protocol;
        const auto op = std::get<board_frame::Op>(protocol.decode(relayed));
        QCOMPARE(op.seq, 9);
        const auto &element = *std::get<AddOp>(op.op).element;
        // The stroke object inside the operation has neither id nor author, so the decoder has to
        // fill both from the enclosing frame.
        QCOMPARE(element.id, QStringLiteral("u:1"));
        QCOMPARE(element.by, QStringLiteral("u"));
        const auto &stroke = std::get<StrokeShape>(element.shape);
        QCOMPARE(stroke.points.front().x(), point.x());
        QCOMPARE(stroke.points.front().y(), point.y());
        // The frame held only "#1E88E5"; the decoder puts back full opacity.
        QCOMPARE(stroke.color, 0xFF1E88E5U);
    }

    // std::get throws if the variant holds another alternative, so each of these calls also checks
    // which kind of frame was recognised.
    void decodesFramesIn()
    {
        BoardProtocol protocol;
        // Pages count from 0, so page 1 is the second of three. The "scene" value "delta" turns
        // into fullScene being false.
        const auto joined = std::get<board_frame::Joined>(
            protocol.decode(q("{'t':'joined','seq':131,'writable':true,'pages':3,'page':1,'scene':'delta'}")));
        QCOMPARE(joined.seq, 131);
        QVERIFY(joined.writable);
        QCOMPARE(joined.pages, 3);
        QCOMPARE(joined.page, 1);
        QVERIFY(!joined.fullScene);

        // Elements of a scene carry their own id, author and sequence number, as no enclosing
        // operation supplies them. Coordinates written as integers are accepted too.
        const auto scene = std::get<board_frame::Scene>(protocol.decode(
            q("{'t':'scene','elements':[{'k':'stroke','el':'a:1','by':'a','seq':3,'page':0,'pts':[1,2],'w':4,"
              "'c':'#000000'},{'k':'image','el':'a:2','by':'a','seq':9,'page':1,'img':'i','x':-1.5,'y':0,'w':10,"
              "'h':20}]}")));
        QCOMPARE(scene.elements.size(), 2u);
        QCOMPARE(scene.elements[1].seq, 9);
        QCOMPARE(std::get<ImageShape>(scene.elements[1].element->shape).rect, QRectF(-1.5, 0, 10, 20));
        // A restored element keeps its own place and author: sequence number 7 by "b", although
        // the undo that brings it back is number 12 by "a".
        const auto undo = std::get<board_frame::Op>(protocol.decode(
            q("{'t':'op','seq':12,'id':'a:5','by':'a','op':{'k':'undo','of':'a:4','restored':["
              "{'k':'stroke','el':'b:1','by':'b','seq':7,'page':0,'pts':[1,2],'w':4,'c':'#000000'}]}}")));
        QCOMPARE(undo.restored.size(), 1u);
        QCOMPARE(undo.restored[0].seq, 7);
        QCOMPARE(undo.restored[0].element->by, QStringLiteral("b"));

        QCOMPARE(std::get<board_frame::Synced>(protocol.decode(q("{'t':'synced','seq':131}"))).seq, 131);
        const auto ack = std::get<board_frame::Ack>(protocol.decode(q("{'t':'ack','id':'u:1','seq':7,'dup':true}")));
        QVERIFY(ack.duplicate);
        const auto error = std::get<board_frame::Error>(
            protocol.decode(q("{'t':'error','code':'TOO_FAST','message':'m','id':'u:3'}")));
        QCOMPARE(error.id, QStringLiteral("u:3"));
        // A reset comes with an empty author, which must not be refused as a missing one.
        QVERIFY(std::holds_alternative<ResetOp>(
            std::get<board_frame::Op>(
                protocol.decode(q("{'t':'op','seq':5,'id':'service:1','by':'','op':{'k':'reset'}}")))
                .op));
        // Hex digits in lower case are accepted, and the colour again comes out opaque.
        const auto live = std::get<board_frame::Live>(protocol.decode(
            q("{'t':'live','el':'a:9','by':'a','page':0,'w':2.5,'c':'#ff0000','from':40,'pts':[1.0,2.0]}")));
        QCOMPARE(live.from, 40);
        QCOMPARE(live.color, 0xFFFF0000U);
        // The same "live" type yields a different alternative when "end" is set, and then needs no
        // page, width or points.
        QVERIFY(std::holds_alternative<board_frame::LiveEnd>(
            protocol.decode(q("{'t':'live','el':'a:9','by':'a','end':true}"))));
        // The position is optional: empty when the laser is switched off, set when coordinates
        // arrive.
        QVERIFY(!std::get<board_frame::Laser>(protocol.decode(q("{'t':'laser','by':'a','off':true}"))).position);
        QCOMPARE(
            *std::get<board_frame::Laser>(protocol.decode(q("{'t':'laser','by':'a','page':0,'x':1,'y':2.5}"))).position,
            QPointF(1, 2.5));
        QVERIFY(std::holds_alternative<board_frame::Pong>(protocol.decode(q("{'t':'pong'}"))));
    }

    void refusesMalformedFrames_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The opening of a valid operation frame, left unclosed. The rows append the operation and
        // the last brace, so the fault lies in the appended part.
        const QByteArray op = q("{'t':'op','seq':1,'id':'a:1','by':'a','op':");
        QTest::newRow("not JSON") << QByteArray("{\"t\":");
        QTest::newRow("not an object") << QByteArray("[1]");
        QTest::newRow("unknown frame") << q("{'t':'hello'}");
        QTest::newRow("unknown operation") << op + q("{'k':'paint'}}");
        // Three numbers leave an x without its y.
        QTest::newRow("odd coordinates") << op + q("{'k':'stroke','page':0,'pts':[1,2,3],'w':4,'c':'#000000'}}");
        QTest::newRow("no points") << op + q("{'k':'stroke','page':0,'pts':[],'w':4,'c':'#000000'}}");
        QTest::newRow("text coordinate") << op + q("{'k':'stroke','page':0,'pts':['1',2],'w':4,'c':'#000000'}}");
        QTest::newRow("width too small") << op + q("{'k':'stroke','page':0,'pts':[1,2],'w':0.1,'c':'#000000'}}");
        QTest::newRow("colour with alpha") << op + q("{'k':'stroke','page':0,'pts':[1,2],'w':4,'c':'#FF000000'}}");
        // Has the right length of seven characters, but a number parser that accepts a sign would
        // read "+12345" as valid hex, so the digits need checking.
        QTest::newRow("colour with sign") << op + q("{'k':'stroke','page':0,'pts':[1,2],'w':4,'c':'#+12345'}}");
        QTest::newRow("page out of range") << op + q("{'k':'stroke','page':50,'pts':[1,2],'w':4,'c':'#000000'}}");
        QTest::newRow("image without size") << op + q("{'k':'image','page':0,'img':'i','x':0,'y':0,'w':0,'h':1}}");
        QTest::newRow("erase of nothing") << op + q("{'k':'erase','page':0,'els':[]}}");
        QTest::newRow("page go out of range") << op + q("{'k':'page','go':-1}}");
        // With two pages the valid indexes are 0 and 1, so a current page of 2 is one too far.
        QTest::newRow("joined page past count")
            << q("{'t':'joined','seq':1,'writable':true,'pages':2,'page':2,'scene':'full'}");
        // The value is whole, but written as a real; sequence numbers must be JSON integers.
        QTest::newRow("sequence as real") << q("{'t':'synced','seq':1.0}");
        QTest::newRow("scene element without sequence") << q(
            "{'t':'scene','elements':[{'k':'stroke','el':'a:1','by':'a','page':0,'pts':[1,2],'w':4,'c':'#000000'}]}");
        // The entry has an id, author, sequence number and page, but "page" is a kind of
        // operation, not of element.
        QTest::newRow("restored element that is not one")
            << op + q("{'k':'redo','of':'a:0','restored':[{'k':'page','el':'a:0','by':'a','seq':1,'page':0}]}}");

        // The loop condition is <=, so it writes kMaxStrokePoints + 1 points, exactly one over the
        // limit. The first pair goes without a leading comma to keep the JSON valid, so only the
        // count can be the reason for refusal.
        QByteArray many = op + q("{'k':'stroke','page':0,'w':4,'c':'#000000','pts':[");
        for (int i = 0; i <= board_limits::kMaxStrokePoints; ++i)
            many += i == 0 ? "1,2" : ",1,2";
        QTest::newRow("too many points") << many + "]}}";
    }
    void refusesMalformedFrames()
    {
        QFETCH(QByteArray, text);
        // The same object serves both calls below, so state left over from the refused text would
        // show in the second.
        BoardProtocol protocol;
        QVERIFY_THROWS_EXCEPTION(json::FormatError, protocol.decode(text));
        // The parser goes on with the next frame.
        QVERIFY(std::holds_alternative<board_frame::Pong>(protocol.decode(q("{'t':'pong'}"))));
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestBoardProtocol)
#include "test_fastboard_protocol.moc"
