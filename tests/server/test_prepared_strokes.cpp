// A stroke page's kept records, copied from the frame as sent, against the
// same records written anew from the parsed payload: the same records in
// every frame the server may read, repeated or escaped keys included.

#include "pen_record.h"

#include "boards/prepared_strokes.h"
#include "wire/json/json_read.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"

#include <QTest>

using namespace server;

namespace {

const QString kWriter = QStringLiteral("me");

// The records' tags and authors, and the records in simdjson's own writing.
struct Records
{
    QStringList tags;
    std::string canonical;
};

Records recordsOf(const QByteArray &json)
{
    simdjson::dom::parser parser;
    const simdjson::dom::array array = parser.parse(json.constData(), std::size_t(json.size())).get_array().value();
    Records records{{}, simdjson::minify(array)};
    for (const simdjson::dom::element record : array) {
        const std::string_view author = record["author_client_id"].get_string().value();
        records.tags.append(json::toQString(record["tag"].get_string().value()) + '/' + json::toQString(author));
    }
    return records;
}

} // namespace

class TestPreparedStrokes : public QObject
{
    Q_OBJECT

private slots:
    void copiedRecordsAreThoseOfTheParsedPayload_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("as the clients send it")
            << QStringLiteral(R"({"type":"wb_snapshot","payload":{"page_index":0,"strokes":[%1,%2,%3]},"ts":1})")
                   .arg(penRecord("a", kWriter), penRecord("b"), penRecord("c", "other"))
            << QStringList{"a/me", "b/me"};
        QTest::newRow("spaced") << QStringLiteral(
                                       "{ \"type\" : \"wb_snapshot\" ,\n \"payload\" : { \"strokes\" : [ %1 , %2 ] } }")
                                       .arg(penRecord("a"), penRecord("b", kWriter))
                                << QStringList{"a/me", "b/me"};
        QTest::newRow("strokes given twice")
            << QStringLiteral(R"({"type":"wb_snapshot","payload":{"strokes":[%1],"strokes":[%2,%3]}})")
                   .arg(penRecord("first"), penRecord("second"), penRecord("third"))
            << QStringList{"first/me"};
        QTest::newRow("payload given twice")
            << QStringLiteral(R"({"type":"wb_snapshot","payload":{"strokes":[%1]},"payload":{"strokes":[%2]}})")
                   .arg(penRecord("first"), penRecord("second"))
            << QStringList{"first/me"};
        QTest::newRow("keys spelt with escapes")
            << QStringLiteral(R"({"type":"wb_snapshot","p\u0061yload":{"str\u006fkes":[%1,%2]}})")
                   .arg(penRecord("a"), penRecord("b", "other"))
            << QStringList{"a/me"};
    }

    void copiedRecordsAreThoseOfTheParsedPayload()
    {
        QFETCH(QString, frame);
        QFETCH(QStringList, kept);
        WsFrameReader reader;
        const WsEnvelope envelope = reader.read(frame);
        SentStrokeTexts sent;
        const LectureStrokes copied = LectureStrokes::prepare(envelope.payloadObject(), sent.find(reader.lastFrame()),
                                                              kWriter);
        const LectureStrokes writtenAnew = LectureStrokes::prepare(envelope.payloadObject(), {}, kWriter);
        QCOMPARE(copied.verdict, StrokesVerdict::written);
        QCOMPARE(writtenAnew.verdict, StrokesVerdict::written);
        const Records copiedRecords = recordsOf(copied.own.write());
        QCOMPARE(copiedRecords.tags, kept);
        QCOMPARE(copiedRecords.canonical, recordsOf(writtenAnew.own.write()).canonical);
    }

    void copiedAnswerRecordsAreThoseOfTheParsedPayload_data() { copiedRecordsAreThoseOfTheParsedPayload_data(); }

    void copiedAnswerRecordsAreThoseOfTheParsedPayload()
    {
        // An answer page keeps every record, whoever it names as its author.
        QFETCH(QString, frame);
        WsFrameReader reader;
        const WsEnvelope envelope = reader.read(frame);
        const AnswerStrokes copied = AnswerStrokes::prepare(envelope.payloadObject(),
                                                            SentStrokeTexts().find(reader.lastFrame()));
        const AnswerStrokes writtenAnew = AnswerStrokes::prepare(envelope.payloadObject(), {});
        QCOMPARE(copied.verdict, StrokesVerdict::written);
        QCOMPARE(writtenAnew.verdict, StrokesVerdict::written);
        // Written anew, the members follow the codec's order; copied, the sender's.
        simdjson::dom::parser parser;
        const QByteArray copiedRewritten =
            StrokeList::fromJson(parser.parse(copied.json.constData(), std::size_t(copied.json.size())).get_array())
                .toJson();
        QCOMPARE(copiedRewritten, writtenAnew.json);
    }

    void copiedRecordsKeepTheirNumbersAsSent()
    {
        // simdjson writes 1.5 back as "1.5"; a copy keeps the sender's "1.50".
        const QString record = penRecord("a").replace(QLatin1String("\"dx\":1.5"), QLatin1String("\"dx\":1.50"));
        WsFrameReader reader;
        const WsEnvelope envelope = reader.read(
            QStringLiteral(R"({"type":"wb_snapshot","payload":{"strokes":[%1]}})").arg(record));
        const std::vector<std::string_view> sent = SentStrokeTexts().find(reader.lastFrame());
        QVERIFY(LectureStrokes::prepare(envelope.payloadObject(), sent, kWriter).own.write().contains(R"("dx":1.50)"));
        QVERIFY(!LectureStrokes::prepare(envelope.payloadObject(), {}, kWriter).own.write().contains(R"("dx":1.50)"));
        QVERIFY(AnswerStrokes::prepare(envelope.payloadObject(), sent).json.contains(R"("dx":1.50)"));
        QVERIFY(!AnswerStrokes::prepare(envelope.payloadObject(), {}).json.contains(R"("dx":1.50)"));
    }

    void undecodableOrWrongKindsKeepTheirVerdicts()
    {
        WsFrameReader reader;
        const auto expectVerdict = [&](const QString &payload, StrokesVerdict expected) {
            const WsEnvelope envelope = reader.read(
                QStringLiteral(R"({"type":"wb_snapshot","payload":%1})").arg(payload));
            const std::vector<std::string_view> sent = SentStrokeTexts().find(reader.lastFrame());
            QCOMPARE(LectureStrokes::prepare(envelope.payloadObject(), sent, kWriter).verdict, expected);
            QCOMPARE(AnswerStrokes::prepare(envelope.payloadObject(), sent).verdict, expected);
        };
        expectVerdict(QStringLiteral(R"({"strokes":[{"type":"SimpleLine"}]})"), StrokesVerdict::undecodable);
        expectVerdict(QStringLiteral(R"({"strokes":[%1,{"type":"SimpleLine"}]})").arg(penRecord("a")),
                      StrokesVerdict::undecodable);
        expectVerdict(QStringLiteral(R"({"strokes":[%1,7]})").arg(penRecord("a")), StrokesVerdict::undecodable);
        expectVerdict(QStringLiteral(R"({"strokes":{"a":1}})"), StrokesVerdict::wrongKind);
        expectVerdict(QStringLiteral(R"({"strokes":null})"), StrokesVerdict::written);
    }
};

QTEST_GUILESS_MAIN(TestPreparedStrokes)
#include "test_prepared_strokes.moc"
