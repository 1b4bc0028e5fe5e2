/*
 * Pins down the JSON form of whiteboard drawing records by decoding sample texts, writing them
 * back and comparing bytes. Small helpers append a fixed paint object, parse the text and hand
 * back a decoded element or a StrokeList. Two paths are covered: paintContentFromJson, which
 * throws json::FormatError on a bad record, and StrokeList, which keeps such a record so that it
 * can be passed on. Since bytes are compared, key order, number form and left-out keys in the
 * samples are part of what is tested.
 */
#include "wire/json/json_read.h"
#include "wire/strokes/drawing_content_codec.h"
#include "wire/strokes/stroke_record.h"

#include <QTest>

namespace {

// The paint this system's tools produce, exactly as written.
const QByteArray kPaint = R"({"blendMode":3,"color":4279900698,"filterQuality":3,"invertColors":false,)"
                          R"("isAntiAlias":false,"strokeCap":1,"strokeJoin":1,"strokeWidth":3.0,"style":1})";

// The argument is an unfinished record that must end with the comma after its last key. The paint
// object and the closing brace are added behind it, which makes paint the last key. Rows that need
// keys after the paint put their text together by hand.
QByteArray withPaint(const char *recordWithoutPaintEnd)
{
    return QByteArray(recordWithoutPaintEnd) + R"("paint":)" + kPaint + "}";
}

// The parser is local and gone when this returns, so the returned content must hold its own data
// and not point into the parsed document. A malformed record leaves here as json::FormatError.
PaintContent decode(const QByteArray &text)
{
    json::DocumentParser parser;
    return paintContentFromJson(parser.parseObject(text));
}

StrokeList decodeList(const QByteArray &text)
{
    json::DocumentParser parser;
    const auto root = parser.parse(text);
    // The list outlives its parser too. A record of an unknown type does not stop the list from
    // being built, but an array element that is no object does.
    return StrokeList::fromJson(root.get_array().value());
}

} // namespace

class TestDrawingContentCodec : public QObject
{
    Q_OBJECT

private slots:
    // Records written as the canvas writes them come back byte for byte.
    void everyKindAndStepRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("record");
        // The position of the expected type among the alternatives of PaintContent, from 0 for
        // EmptyContent to 6 for Eraser. Reordering the alternatives breaks these rows even when
        // the JSON stays the same.
        QTest::addColumn<int>("kindIndex");

        QTest::newRow("pen, points form")
            << withPaint(R"({"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":true,)"
                         R"("points":[{"dx":1.5,"dy":2.0},{"dx":1933.25,"dy":-20.25}],)")
            << 1;
        // Both pen forms decode to index 1: points goes with a true useBezierCurve, path with a
        // false one. The relative move and line steps use dx and dy where the absolute ones use x
        // and y, so a step's type decides which keys are read.
        QTest::newRow("pen, path form with every step") << withPaint(
            R"({"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":false,"path":{"fillType":1,"steps":[)"
            R"({"type":"moveTo","x":1.0,"y":2.0},)"
            R"({"type":"lineTo","x":3.0,"y":4.0},)"
            R"({"type":"relativeMoveTo","dx":1.0,"dy":-1.0},)"
            R"({"type":"relativeLineTo","dx":2.5,"dy":0.5},)"
            R"({"type":"quadraticBezierTo","x1":5.0,"y1":6.0,"x2":7.0,"y2":8.0},)"
            R"({"type":"relativeQuadraticBezierTo","x1":1.0,"y1":1.0,"x2":2.0,"y2":0.0},)"
            R"({"type":"cubicTo","x1":1.0,"y1":2.0,"x2":3.0,"y2":4.0,"x3":5.0,"y3":6.0},)"
            R"({"type":"relativeCubicTo","x1":1.0,"y1":2.0,"x2":3.0,"y2":4.0,"x3":5.0,"y3":6.0},)"
            R"({"type":"conicTo","x1":10.0,"y1":0.0,"x2":10.0,"y2":10.0,"w":0.5},)"
            R"({"type":"relativeConicTo","x1":1.0,"y1":0.0,"x2":1.0,"y2":1.0,"w":2.0},)"
            R"({"type":"arcTo","rect":{"left":0.0,"top":0.0,"right":10.0,"bottom":20.0},)"
            R"("startAngle":0.0,"sweepAngle":1.5,"forceMoveTo":true},)"
            R"({"type":"arcToPoint","arcEnd":{"dx":30.0,"dy":30.0},"radius":{"x":5.0,"y":7.0},)"
            R"("rotation":45.0,"largeArc":true,"clockwise":false},)"
            R"({"type":"relativeArcToPoint","arcEndDelta":{"dx":-3.0,"dy":4.0},"radius":{"x":5.0,"y":5.0},)"
            R"("rotation":0.0,"largeArc":false,"clockwise":true},)"
            R"({"type":"close"},)"
            R"({"type":"shift","offset":{"dx":100.0,"dy":100.0}}]},)")
                                                        << 1;
        QTest::newRow("brush") << withPaint(
            R"({"type":"SmoothLine","brushPrecision":0.8,"minPointDistance":2.0,"useBezierCurve":true,)"
            R"("smoothLevel":1,"points":[{"dx":0.0,"dy":0.0},{"dx":4.0,"dy":3.0}],)"
            R"("strokeWidthList":[3.0,2.75],)")
                               << 2;
        QTest::newRow("straight line") << withPaint(
            R"({"type":"StraightLine","startPoint":{"dx":0.0,"dy":0.0},"endPoint":{"dx":5.0,"dy":5.0},)")
                                       << 3;
        // The start point has the larger coordinates. The corners come back as given and are not
        // sorted.
        QTest::newRow("rectangle") << withPaint(
            R"({"type":"Rectangle","startPoint":{"dx":9.0,"dy":9.0},"endPoint":{"dx":1.0,"dy":2.0},)")
                                   << 4;
        QTest::newRow("circle") << withPaint(
            R"({"type":"Circle","isEllipse":false,"startFromCenter":true,"center":{"dx":5.0,"dy":5.0},)"
            R"("radius":7.5,"startPoint":{"dx":0.0,"dy":0.0},"endPoint":{"dx":10.0,"dy":10.0},)")
                                << 5;
        // The path has no fillType, and the record must come back without one instead of gaining a
        // default.
        QTest::newRow("eraser without fill type")
            << withPaint(R"({"type":"Eraser","path":{"steps":[{"type":"moveTo","x":1.0,"y":1.0},)"
                         R"({"type":"lineTo","x":2.0,"y":2.0}]},)")
            << 6;
        QTest::newRow("empty content") << QByteArray(R"({"type":"EmptyContent"})") << 0;
        // Reals in their shortest form (as peers write them) keep their bytes when forwarded.
        QTest::newRow("shortest reals") << withPaint(
            R"({"type":"SmoothLine","brushPrecision":0.30000000000000004,"minPointDistance":1e-7,"useBezierCurve":true,)"
            R"("smoothLevel":2,"points":[{"dx":7.0710678118654755,"dy":-0.0},{"dx":1e21,"dy":1933.207485}],)"
            R"("strokeWidthList":[7.300000190734863,5e-324],)")
                                        << 2;
        // Keys the reader does not use survive a pass through a record.
        QTest::newRow("unknown keys and author kept") << QByteArray(
            R"({"type":"Rectangle","startPoint":{"dx":1.0,"dy":1.0},"endPoint":{"dx":2.0,"dy":2.0},"paint":)" + kPaint
            + R"(,"layer":{"z":[1,2.5,null]},"author_client_id":"0f8e-id"})")
                                                      << 4;
        // A key of another kind is unknown to this one, and kept.
        QTest::newRow("another kind's key kept") << QByteArray(R"({"type":"Eraser","path":{"steps":[]},"paint":)"
                                                               + kPaint + R"(,"startPoint":{"dx":1.0,"dy":1.0}})")
                                                 << 6;
    }

    void everyKindAndStepRoundTrips()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, kindIndex);

        // Wrapping the record in an array sends it through the list path. The element pointer is
        // checked before it is used, and if it is null the record's decode error becomes the
        // failure message.
        const StrokeList list = decodeList("[" + record + "]");
        QCOMPARE(list.size(), std::size_t(1));
        QVERIFY2(list[0].element(), qPrintable(list[0].decodeError()));
        QCOMPARE(int(list[0].element()->index()), kindIndex);
        QCOMPARE(list[0].toJson(), record);
        // And the element alone re-decodes to the same element.
        QCOMPARE(decode(paintContentToJson(*list[0].element())), *list[0].element());
    }

    // The paint's stroke width is held in single precision. 7.3 has no exact binary form; the
    // nearest float, widened to double, is written in shortest form as 7.300000190734863, so a
    // record with 7.3 does not come back with the same bytes.
    void singlePrecisionWidthIsWrittenWidened()
    {
        QByteArray record = withPaint(
            R"({"type":"StraightLine","startPoint":{"dx":0.0,"dy":0.0},"endPoint":{"dx":5.0,"dy":5.0},)");
        record.replace(R"("strokeWidth":3.0)", R"("strokeWidth":7.3)");
        const QByteArray written = paintContentToJson(decode(record));
        QVERIFY2(written.contains(R"("strokeWidth":7.300000190734863)"), written.constData());
    }

    // A points-form pen read without its curve flag has the flag false, so it
    // is written in path form through its points.
    void penPointsWithoutCurveFlagComeBackAsPath()
    {
        // The input has neither minPointDistance nor useBezierCurve, so the output shows their
        // defaults, 2.0 and false. The first point turns into a moveTo and the next into a lineTo,
        // with dx and dy becoming x and y, and fillType is written as 0.
        const PaintContent pen = decode(
            withPaint(R"({"type":"SimpleLine","points":[{"dx":1.0,"dy":2.0},{"dx":3.0,"dy":4.0}],)"));
        QCOMPARE(paintContentToJson(pen),
                 withPaint(R"({"type":"SimpleLine","minPointDistance":2.0,"useBezierCurve":false,)"
                           R"("path":{"fillType":0,"steps":[{"type":"moveTo","x":1.0,"y":2.0},)"
                           R"({"type":"lineTo","x":3.0,"y":4.0}]},)"));
    }

    void defaultsApplyWhenOptionalKeysAreAbsent()
    {
        // std::get throws when the record decoded to another kind, so this line checks the type as
        // well.
        const auto brush = std::get<SmoothLine>(
            decode(withPaint(R"({"type":"SmoothLine","points":[],"strokeWidthList":[],)")));
        QCOMPARE(brush.brushPrecision, 0.4);
        QCOMPARE(brush.minPointDistance, 2.0);
        // The brush's curve flag defaults to true, the opposite of the pen's.
        QCOMPARE(brush.useBezierCurve, true);
        QCOMPARE(brush.smoothLevel, qint64(2));

        // "points": [] is the points form with nothing to draw; the filters are ignored.
        QByteArray record = withPaint(R"({"type":"SimpleLine","points":[],)");
        record.replace(R"("blendMode":3,)", R"("blendMode":3,"colorFilter":"ColorFilter.mode x",)");
        const auto pen = std::get<SimpleLine>(decode(record));
        // The flag tells an empty points form from a path form, which the empty vector alone could
        // not.
        QVERIFY(pen.hasPoints);
        QVERIFY(pen.points.empty());
        QCOMPARE(pen.minPointDistance, 2.0);
    }

    void malformedRecordsFail_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("message"); // exact when it names no key, else a part of it

        // The valid record that most rows damage. Its start point differs from its end point
        // because replace changes every match; with equal points a row would damage both, and the
        // key at fault would be less clear.
        const QByteArray line = withPaint(
            R"({"type":"StraightLine","startPoint":{"dx":10.0,"dy":20.0},"endPoint":{"dx":1.0,"dy":2.0},)");
        // Works on a copy, so no row affects another. If the text to replace is not found, the
        // copy stays valid, and the row then fails with "decoding succeeded".
        auto changed = [&line](const char *from, const char *to) { return QByteArray(line).replace(from, to); };

        // A real has to be written as one: 10 is refused where 10.0 is read.
        QTest::newRow("integer point") << changed(R"({"dx":10.0,"dy":20.0})", R"({"dx":10,"dy":20})")
                                       << QStringLiteral("\"dx\"");
        QTest::newRow("point without dy")
            << changed(R"({"dx":10.0,"dy":20.0})", R"({"dx":10.0})") << QStringLiteral("\"dy\"");
        QTest::newRow("null coordinate") << changed(R"({"dx":10.0,"dy":20.0})", R"({"dx":null,"dy":20.0})")
                                         << QStringLiteral("\"dx\"");
        QTest::newRow("integer width") << changed(R"("strokeWidth":3.0)", R"("strokeWidth":3)")
                                       << QStringLiteral("\"strokeWidth\"");
        // Widths are kept in single precision, where this one would be infinite.
        QTest::newRow("width beyond single precision")
            << changed(R"("strokeWidth":3.0)", R"("strokeWidth":1.5e65)") << QStringLiteral("\"strokeWidth\"");
        // The same strictness holds the other way round: 3.0 is not taken for the integer 3.
        QTest::newRow("real blend mode") << changed(R"("blendMode":3)", R"("blendMode":3.0)")
                                         << QStringLiteral("\"blendMode\"");
        QTest::newRow("blend mode past the list")
            << changed(R"("blendMode":3)", R"("blendMode":29)") << QStringLiteral("\"blendMode\"");
        // The valid colour 4279900698 is above 2147483647, so a signed 32-bit type could not hold
        // it. A negative number is refused and not reinterpreted as a large unsigned one.
        QTest::newRow("negative colour") << changed(R"("color":4279900698)", R"("color":-1)")
                                         << QStringLiteral("\"color\"");
        QTest::newRow("null start point")
            << changed(R"({"dx":10.0,"dy":20.0})", "null") << QStringLiteral("\"startPoint\"");
        // Written out by hand, since withPaint would add the very key this row leaves out.
        QTest::newRow("paint missing") << QByteArray(R"({"type":"Eraser","path":{"steps":[]}})")
                                       << QStringLiteral("\"paint\"");
        QTest::newRow("brush widths missing")
            << withPaint(R"({"type":"SmoothLine","points":[],)") << QStringLiteral("\"strokeWidthList\"");
        QTest::newRow("type missing") << QByteArray(R"({"points":[]})") << QStringLiteral("\"type\"");
        QTest::newRow("unknown type") << changed(R"("type":"StraightLine")", R"("type":"Triangle")")
                                      << QStringLiteral("Unsupported stroke type: Triangle");
        // One unknown step fails the whole record, even after a valid moveTo.
        QTest::newRow("unknown step") << withPaint(
            R"({"type":"Eraser","path":{"steps":[{"type":"moveTo","x":1.0,"y":1.0},{"type":"spiralTo"}]},)")
                                      << QStringLiteral("Unknown operation step type: spiralTo");
    }

    void malformedRecordsFail()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, message);

        // The error's text is checked as well as its type, which QVERIFY_THROWS_EXCEPTION alone
        // would not do.
        try {
            decode(record);
            QFAIL("decoding succeeded");
        } catch (const json::FormatError &error) {
            const QString what = QString::fromUtf8(error.what());
            // A colon marks a complete message, such as "Unsupported stroke type: Triangle", which
            // must match exactly. An expectation without one is a quoted key that may stand
            // anywhere in the message. A new row that expects only part of a message must
            // therefore not contain a colon.
            if (message.contains(u':'))
                QCOMPARE(what, message);
            else
                QVERIFY2(what.contains(message), qPrintable(what));
        }
    }

    void listDecodesAllOrNothing()
    {
        QVERIFY(paintContentsFromJsonList(decodeList("[]")).empty());

        const QByteArray good = R"({"type":"EmptyContent"})";
        const QByteArray bad = R"({"type":"Triangle","author_client_id":"abc","x":1})";
        // The bad record stands between two good ones, so the checks below also show that it keeps
        // its place and its neighbours.
        const StrokeList list = decodeList("[" + good + "," + bad + "," + good + "]");
        QCOMPARE(list.size(), std::size_t(3));
        // Building the list succeeded. Asking for the decoded contents throws because one of the
        // three records is bad, and the two good ones are not handed out on their own.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, paintContentsFromJsonList(list));
        // The undecodable record is still passed on unchanged, with its author.
        QCOMPARE(list[1].toJson(), bad);
        QCOMPARE(list[1].authorClientId(), QStringLiteral("abc"));
        QCOMPARE(list.toJson(), "[" + good + "," + bad + "," + good + "]");

        // 42 is not an object, so the failure comes while the list is built, not later when its
        // contents are asked for.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, decodeList(R"([{"type":"EmptyContent"},42])"));
    }
};

QTEST_GUILESS_MAIN(TestDrawingContentCodec)
#include "test_drawing_content_codec.moc"
