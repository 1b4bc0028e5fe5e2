// A stroke page's kept records, copied from the frame as sent, against the
// same records written anew from the parsed payload: the same records in
// every frame the server may read, repeated or escaped keys included.

#include "pen_record.h"

#include "boards/prepared_strokes.h"
#include "wire/json/json_numbers.h"
#include "wire/json/json_read.h"
#include "wire/json/json_write.h"
#include "wire/records/ws_envelope.h"
#include "wire/strokes/stroke_record.h"

#include <QTest>

using namespace server;

namespace {

// The writer handed to LectureStrokes::prepare, which keeps this author's records and drops those
// of "other". In the rows below, a record built without a named author also comes out under "me".
const QString kWriter = QStringLiteral("me");

// The records' tags and authors, and the records in simdjson's own writing.
struct Records
{
    // One "tag/author" entry a record, in page order, such as "a/me".
    QStringList tags;
    // Minified by simdjson, so spacing and number spelling no longer count, while the order of
    // records and of their members still does.
    std::string canonical;
};

// Expects an array whose records each have a string tag and a string author_client_id. Anything
// else makes value() throw instead of giving a result that could compare equal.
Records recordsOf(const QByteArray &json)
{
    // The parser owns the parsed document. The array, its elements and the string views point into
    // it, so it has to live until the tags are copied into QStrings.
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

// The second argument of prepare chooses the path under test: with the texts that SentStrokeTexts
// finds in the reader's last frame, records can be copied; with an empty list they are written
// anew from the payload.
class TestPreparedStrokes : public QObject
{
    Q_OBJECT

private slots:
    // The kept column holds what a lecture page retains for kWriter. Equal results alone would not
    // show that texts were copied; copiedRecordsKeepTheirNumbersAsSent shows that.
    void copiedRecordsAreThoseOfTheParsedPayload_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("kept");
        // Record c names "other" as its author, so three records go in and a and b remain, in
        // their order.
        QTest::newRow("as the clients send it")
            << QStringLiteral(R"({"type":"wb_snapshot","payload":{"page_index":0,"strokes":[%1,%2,%3]},"ts":1})")
                   .arg(penRecord("a", kWriter), penRecord("b"), penRecord("c", "other"))
            << QStringList{"a/me", "b/me"};
        QTest::newRow("spaced") << QStringLiteral(
                                       "{ \"type\" : \"wb_snapshot\" ,\n \"payload\" : { \"strokes\" : [ %1 , %2 ] } }")
                                       .arg(penRecord("a"), penRecord("b", kWriter))
                                << QStringList{"a/me", "b/me"};
        // The first of two equal keys counts. A search for the texts that settled on the last one
        // would copy second and third while the parsed payload holds first.
        QTest::newRow("strokes given twice")
            << QStringLiteral(R"({"type":"wb_snapshot","payload":{"strokes":[%1],"strokes":[%2,%3]}})")
                   .arg(penRecord("first"), penRecord("second"), penRecord("third"))
            << QStringList{"first/me"};
        // The same rule one level up, where the repeated key is the payload itself.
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
        // The search runs on the frame just read, so it has to come after read() and before the
        // reader takes another frame.
        SentStrokeTexts sent;
        const LectureStrokes copied = LectureStrokes::prepare(envelope.payloadObject(), sent.find(reader.lastFrame()),
                                                              kWriter);
        const LectureStrokes writtenAnew = LectureStrokes::prepare(envelope.payloadObject(), {}, kWriter);
        QCOMPARE(copied.verdict, StrokesVerdict::written);
        QCOMPARE(writtenAnew.verdict, StrokesVerdict::written);
        const Records copiedRecords = recordsOf(copied.own.write());
        QCOMPARE(copiedRecords.tags, kept);
        // Compared in canonical form, since the copied bytes may keep spaces or number spellings
        // that writing anew does not.
        QCOMPARE(copiedRecords.canonical, recordsOf(writtenAnew.own.write()).canonical);
    }

    // Qt Test looks up a test's rows by its name plus "_data", so sharing the rows takes a
    // function of its own. The kept column goes unused here.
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
        // A pass through StrokeList puts the copied records into the codec's member order and
        // number forms, after which the two pages can be compared byte for byte.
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
        // The views are used after the temporary SentStrokeTexts is gone; they refer to the frame
        // the reader holds, so no other read may come between.
        const std::vector<std::string_view> sent = SentStrokeTexts().find(reader.lastFrame());
        QVERIFY(LectureStrokes::prepare(envelope.payloadObject(), sent, kWriter).own.write().contains(R"("dx":1.50)"));
        // The counterpart without texts: the value goes through its parsed form, and the trailing
        // zero is lost. This is what proves that the line above saw a copy.
        QVERIFY(!LectureStrokes::prepare(envelope.payloadObject(), {}, kWriter).own.write().contains(R"("dx":1.50)"));
        QVERIFY(AnswerStrokes::prepare(envelope.payloadObject(), sent).json.contains(R"("dx":1.50)"));
        QVERIFY(!AnswerStrokes::prepare(envelope.payloadObject(), {}).json.contains(R"("dx":1.50)"));
    }

    // A number is copied as sent only in a form every reader takes safely
    // (json::isKeptNumberText); otherwise its record is written anew, where
    // the number takes its parsed value's form.
    void numbersOutsideTheKeptFormsAreWrittenAnew_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("forwarded");
        // The row's name takes at most 30 characters of the number, as one of them runs to 401.
        const auto row = [](const char *key, const QString &sent, const QString &forwarded) {
            QTest::addRow("%s %s", key, qPrintable(sent.left(30))) << QString::fromLatin1(key) << sent << forwarded;
        };
        // Forms that pass unchanged, including a trailing zero, a capital E and a signed exponent.
        for (const char *text :
             {"1.5", "-0.25", "1933.207485", "2.0", "1e-7", "-2.5E+3", "1.50", "0.30000000000000004"})
            row("dx", QString::fromLatin1(text), QString::fromLatin1(text));
        // RapidJSON 1.1.0's reader overflows on this exponent (CVE-2024-38517).
        row("dx", QStringLiteral("0.0000000001e-2147483639"), QStringLiteral("0.0"));
        // Below the smallest double, about 4.9e-324, so the parsed value is zero.
        row("dx", QStringLiteral("1e-400"), QStringLiteral("0.0"));
        // The exponent is 1 behind a run of zeros: the value is ten, and just the spelling is not
        // kept.
        row("dx", QStringLiteral("1e0000000000000000000001"), QStringLiteral("10.0"));
        row("dx", QStringLiteral("0e99999999999"), QStringLiteral("0.0"));
        // The nearest double needs 17 significant digits, which is what comes out in place of 400.
        row("dx", QStringLiteral("1.") + QString(399, QLatin1Char('3')), QStringLiteral("1.3333333333333333"));
        // The 1 stands in the 40th decimal place, hence 1e-40.
        row("dx", QStringLiteral("0.") + QString(39, QLatin1Char('0')) + QStringLiteral("1"), QStringLiteral("1e-40"));
        // A key the codec does not know keeps its value, in the same forms.
        row("n", QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890"));
        // An integer zero would lose the sign.
        row("n", QStringLiteral("-0"), QStringLiteral("-0"));
        row("n", QStringLiteral("1e0001"), QStringLiteral("10.0"));
        row("n", QStringLiteral("0.0000000001e-2147483639"), QStringLiteral("0.0"));
    }

    void numbersOutsideTheKeptFormsAreWrittenAnew()
    {
        QFETCH(QString, key);
        QFETCH(QString, sent);
        QFETCH(QString, forwarded);
        const QString member = QStringLiteral("\"%1\":").arg(key);
        // The record already has a dx of 1.5, which is swapped in place. Another key is put in
        // front of the tag, giving for example "n":-0,"tag":.
        QString record = penRecord(QStringLiteral("a"), kWriter);
        if (key == QLatin1String("dx"))
            record.replace(QLatin1String("\"dx\":1.5"), member + sent);
        else
            record.replace(QLatin1String("\"tag\":"), member + sent + QLatin1String(",\"tag\":"));
        WsFrameReader reader;
        const WsEnvelope envelope = reader.read(
            QStringLiteral("{\"type\":\"wb_snapshot\",\"payload\":{\"strokes\":[%1,%2]}}").arg(record, penRecord("b")));
        const std::vector<std::string_view> sentTexts = SentStrokeTexts().find(reader.lastFrame());
        const LectureStrokes lecture = LectureStrokes::prepare(envelope.payloadObject(), sentTexts, kWriter);
        const AnswerStrokes answer = AnswerStrokes::prepare(envelope.payloadObject(), sentTexts);
        QCOMPARE(lecture.verdict, StrokesVerdict::written);
        QCOMPARE(answer.verdict, StrokesVerdict::written);
        const QByteArray expected = (member + forwarded).toUtf8();
        for (const QByteArray &page : {lecture.own.write(), answer.json}) {
            // The character after the number must end it. Without that, the expected "dx":0.0
            // would also match the start of an uncopied "dx":0.0000000001e-2147483639.
            QVERIFY2(page.contains(expected + ',') || page.contains(expected + '}'), page.constData());
            // Looks at the whole page, so the numbers of the neighbouring record b are held to the
            // same forms.
            QVERIFY(json::hasOnlyKeptNumbers(json::bytesView(page)));
        }
    }

    void onlyTheRecordWithANumberNotKeptIsWrittenAnew()
    {
        // The same kept record stands before and after the unsafe one, to show that copying goes
        // on past a record written anew.
        QString kept = penRecord(QStringLiteral("kept"));
        kept.replace(QLatin1String("\"dx\":1.5"), QLatin1String("\"dx\":1.50"));
        QString unsafe = penRecord(QStringLiteral("unsafe"));
        unsafe.replace(QLatin1String("\"dx\":1.5"), QLatin1String("\"dx\":0.0000000001e-2147483639"));
        WsFrameReader reader;
        const WsEnvelope envelope = reader.read(
            QStringLiteral("{\"type\":\"wb_snapshot\",\"payload\":{\"strokes\":[%1,%2,%3]}}").arg(kept, unsafe, kept));
        const std::vector<std::string_view> sentTexts = SentStrokeTexts().find(reader.lastFrame());
        for (const QByteArray &page :
             {LectureStrokes::prepare(envelope.payloadObject(), sentTexts, kWriter).own.write(),
              AnswerStrokes::prepare(envelope.payloadObject(), sentTexts).json}) {
            // Two matches mean both neighbours were copied; had the whole page been written anew,
            // they would read 1.5 and the count would be 0.
            QCOMPARE(page.count("\"dx\":1.50,"), 2);
            QCOMPARE(page.count("\"dx\":0.0,"), 1);
            QVERIFY(!page.contains("2147483639"));
        }
    }

    void undecodableOrWrongKindsKeepTheirVerdicts()
    {
        WsFrameReader reader;
        // A failing QCOMPARE returns from this lambda alone, so the later cases still run and the
        // failure is still recorded.
        const auto expectVerdict = [&](const QString &payload, StrokesVerdict expected) {
            const WsEnvelope envelope = reader.read(
                QStringLiteral(R"({"type":"wb_snapshot","payload":%1})").arg(payload));
            const std::vector<std::string_view> sent = SentStrokeTexts().find(reader.lastFrame());
            QCOMPARE(LectureStrokes::prepare(envelope.payloadObject(), sent, kWriter).verdict, expected);
            QCOMPARE(AnswerStrokes::prepare(envelope.payloadObject(), sent).verdict, expected);
        };
        expectVerdict(QStringLiteral(R"({"strokes":[{"type":"SimpleLine"}]})"), StrokesVerdict::undecodable);
        // One undecodable record decides the verdict for the page, even after a good one.
        expectVerdict(QStringLiteral(R"({"strokes":[%1,{"type":"SimpleLine"}]})").arg(penRecord("a")),
                      StrokesVerdict::undecodable);
        expectVerdict(QStringLiteral(R"({"strokes":[%1,7]})").arg(penRecord("a")), StrokesVerdict::undecodable);
        // An object in place of the list is told apart from a list with a bad record.
        expectVerdict(QStringLiteral(R"({"strokes":{"a":1}})"), StrokesVerdict::wrongKind);
        // A null is accepted, unlike an object.
        expectVerdict(QStringLiteral(R"({"strokes":null})"), StrokesVerdict::written);
    }
};

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPreparedStrokes)
#include "test_prepared_strokes.moc"
