// The server's merge of lecture pages on the records' texts against the
// clients' own merge of decoded records: the same page, byte for byte.

#include "pen_record.h"

#include "boards/stroke_authors.h"
#include "wire/json/json_read.h"
#include "wire/strokes/stroke_merge.h"
#include "wire/strokes/stroke_record.h"

#include <QTest>

using namespace server;

namespace {

// Lets each record through, so the tests that use it depend on authorship alone; the test of the
// check itself passes its own lambdas.
const RecordCheck acceptAll = [](simdjson::dom::object) { return true; };

// One record: its tag and its author ("" for none).
struct Entry
{
    // Marks the record in the written bytes, so a record that is lost, moved or put in the wrong
    // bucket shows in the comparison.
    QString tag;
    QString author;
};

// Joins the records' texts with commas between brackets. An empty list gives "[]", still an array
// for the parser, which the rows with an empty page or an empty write need.
QByteArray arrayOf(const QList<Entry> &entries)
{
    QStringList records;
    for (const Entry &entry : entries)
        records.append(penRecord(entry.tag, entry.author));
    return QStringLiteral("[%1]").arg(records.join(QLatin1Char(','))).toUtf8();
}

// The page as the clients merge it: decoded, grouped by author, the writer's
// own records (no author or its own) replacing its bucket, written by the codec.
QByteArray clientsMerge(const QByteArray &stored, const QString &writer, const QByteArray &written)
{
    json::DocumentParser storedParser;
    json::DocumentParser writtenParser;
    // Grouping keeps the authors apart, so that replacing one bucket below leaves the records of
    // the others as they were.
    AuthorStrokeBuckets buckets = groupStrokesByAuthor(
        StrokeList::fromJson(storedParser.parse(stored).get_array().value()));
    std::vector<StrokeRecord> own;
    for (const StrokeRecord &record : StrokeList::fromJson(writtenParser.parse(written).get_array().value())) {
        if (record.authorClientId().isEmpty() || record.authorClientId() == writer)
            own.push_back(record.withAuthor(writer));
    }
    // Set even when `own` is empty: a write without records must remove the writer's old ones, not
    // leave them on the page.
    buckets.setBucket(writer, std::move(own));
    return mergeAuthorStrokeBuckets(buckets).toJson();
}

// Does the server's side of the comparison: the stored objects are gathered as they are,
// writerRecords picks the writer's part of the write, and withBucket puts it in the place of the
// writer's old records. write() without a mapping names the real authors, as clientsMerge does.
QByteArray serverMerge(const QByteArray &stored, const QString &writer, const QByteArray &written)
{
    // Parsed simdjson elements refer to memory of their parser, which its next parse reuses. The
    // stored page is still needed when the write is parsed, hence two parsers.
    json::DocumentParser storedParser;
    json::DocumentParser writtenParser;
    AuthoredRecords page;
    const simdjson::dom::array storedRecords = storedParser.parse(stored).get_array().value();
    for (simdjson::dom::element entry : storedRecords)
        page.append(entry.get_object().value());
    // The result is dereferenced without a test. That holds only because acceptAll refuses no
    // record and arrayOf makes nothing but objects; an entry such as 7 would give no value here.
    return page.withBucket(writer, *writerRecords(writtenParser.parse(written).get_array().value(), writer, acceptAll))
        .write();
}

} // namespace

// Needed for QList<Entry> to be a column of the test table, and it has to stand at global scope,
// after the namespace.
Q_DECLARE_METATYPE(QList<Entry>)

class TestStrokeAuthors : public QObject
{
    Q_OBJECT

private slots:
    void mergeOnTextsMatchesTheClientsMerge_data()
    {
        QTest::addColumn<QList<Entry>>("stored");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QList<Entry>>("written");
        // The ids are chosen for their order: "a-student" sorts before "t-teacher", so a merge
        // that merely appended a new author's bucket would give other bytes.
        const QString teacher = QStringLiteral("t-teacher");
        const QString student = QStringLiteral("a-student");
        QTest::newRow("first write on an empty page")
            << QList<Entry>{} << teacher << QList<Entry>{{"1", ""}, {"2", ""}};
        // t1 and t2 give way to t3 and t4, where t4 has no author and so counts as the teacher's;
        // s1 stays before s2.
        QTest::newRow("own bucket replaced, others kept in their order")
            << QList<Entry>{{"t1", teacher}, {"s1", student}, {"t2", teacher}, {"s2", student}} << teacher
            << QList<Entry>{{"t3", teacher}, {"t4", ""}};
        QTest::newRow("a new author's bucket sorts before an older one")
            << QList<Entry>{{"t1", teacher}} << student << QList<Entry>{{"s1", ""}};
        QTest::newRow("records without an author sort as the legacy bucket")
            << QList<Entry>{{"l1", ""}, {"t1", teacher}, {"l2", ""}} << student << QList<Entry>{{"s1", student}};
        // Of the three written records only s1 is kept, as the student's: "forged" names the
        // teacher, and "alias" an id that is neither empty nor the writer's.
        QTest::newRow("others' records in a write are left out")
            << QList<Entry>{{"t1", teacher}} << student
            << QList<Entry>{
                   {"forged", teacher}, {"s1", ""}, {"alias", QStringLiteral("0b8f7a0e-0000-4000-8000-000000000000")}};
        QTest::newRow("an empty write empties the writer's bucket only")
            << QList<Entry>{{"t1", teacher}, {"s1", student}} << student << QList<Entry>{};
    }

    void mergeOnTextsMatchesTheClientsMerge()
    {
        QFETCH(QList<Entry>, stored);
        QFETCH(QString, writer);
        QFETCH(QList<Entry>, written);
        // Both sides get the same two arrays. The comparison is of bytes, so the order of records
        // and keys and the spelling of numbers count too.
        const QByteArray expected = clientsMerge(arrayOf(stored), writer, arrayOf(written));
        QCOMPARE(serverMerge(arrayOf(stored), writer, arrayOf(written)), expected);
    }

    void writtenRecordsKeepTheirKeysWithTheWriterAsAuthor()
    {
        // The author key anywhere in the record, or of another kind than text, gives way to the writer, last.
        const QByteArray written = R"([{"author_client_id":"me","type":"SimpleLine","tag":"a"},)"
                                   R"({"type":"SimpleLine","author_client_id":7,"extra":{"k":[1,2.5]}},)"
                                   R"({"author_client_id":"someone else","type":"SimpleLine"}])";
        json::DocumentParser parser;
        const AuthoredRecords own = *writerRecords(parser.parse(written).get_array().value(), QStringLiteral("me"),
                                                   acceptAll);
        // The third record names another author and was left out, so that author must not be known
        // to the result either.
        QVERIFY(own.hasAuthor(QStringLiteral("me")));
        QVERIFY(!own.hasAuthor(QStringLiteral("someone else")));
        QCOMPARE(own.write(),
                 QByteArray(R"([{"type":"SimpleLine","tag":"a","author_client_id":"me"},)"
                            R"({"type":"SimpleLine","extra":{"k":[1,2.5]},"author_client_id":"me"}])"));
        // Mapped per receiver: one author aliased, the other left out.
        const QByteArray aliased = own.write([](const QString &) { return std::optional(QStringLiteral("alias")); });
        // A mapping applies to one write() only; `own` keeps its real author and is written again
        // below with another mapping, where an empty optional drops the records.
        QCOMPARE(aliased,
                 QByteArray(R"([{"type":"SimpleLine","tag":"a","author_client_id":"alias"},)"
                            R"({"type":"SimpleLine","extra":{"k":[1,2.5]},"author_client_id":"alias"}])"));
        QCOMPARE(own.write([](const QString &) { return std::optional<QString>(); }), QByteArray("[]"));
    }

    void recordsCopiedFromTheirSentTextMatchThoseWrittenAnew_data()
    {
        // A record as sent, and the text it is kept as when copied from that
        // text (null: written anew from the parsed record, as without a text).
        // Texts with backslashes are plain literals: moc misreads raw ones.
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("kept");
        // Spaces between tokens go, but the one inside "a b" and the last zero of 1.50 stay.
        QTest::newRow("no author, spaced, numbers as sent")
            << QByteArray(R"({ "type" : "SimpleLine", "w" : 1.50, "tag" : "a b" })")
            << QByteArray(R"({"type":"SimpleLine","w":1.50,"tag":"a b"})");
        QTest::newRow("the writer's author last, as the clients write it")
            << QByteArray(R"({"type":"SimpleLine","w":2.50,"author_client_id":"me"})")
            << QByteArray(R"({"type":"SimpleLine","w":2.50})");
        QTest::newRow("only the author") << QByteArray(R"({ "author_client_id" : "me" })") << QByteArray("{}");
        QTest::newRow("author first") << QByteArray(R"({"author_client_id":"me","type":"SimpleLine"})") << QByteArray();
        QTest::newRow("author of another kind than text")
            << QByteArray(R"({"type":"SimpleLine","author_client_id":7})") << QByteArray();
        QTest::newRow("author twice") << QByteArray(
            R"({"author_client_id":"me","type":"SimpleLine","author_client_id":"me"})")
                                      << QByteArray();
        QTest::newRow("author key spelt with an escape")
            << QByteArray("{\"type\":\"SimpleLine\",\"author\\u005fclient_id\":\"me\"}") << QByteArray();
        // A search of the text for the plain key would hit the nested one, which belongs to
        // `extra` and must stay.
        QTest::newRow("escaped author last, a plain one nested before it")
            << QByteArray("{\"extra\":{\"author_client_id\":\"x\"},\"author\\u005fclient_id\":\"me\"}") << QByteArray();
        // The tag's value is a comma, an escaped quote and a comma. The cut has to fall at the
        // comma after that value, not at one inside it.
        QTest::newRow("quotes and commas in a value before the author")
            << QByteArray("{\"type\":\"SimpleLine\",\"tag\":\",\\\",\",\"author_client_id\":\"me\"}")
            << QByteArray("{\"type\":\"SimpleLine\",\"tag\":\",\\\",\"}");
    }

    void recordsCopiedFromTheirSentTextMatchThoseWrittenAnew()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, kept);
        const QByteArray array = '[' + sent + ']';
        json::DocumentParser parser;
        const simdjson::dom::array records = parser.parse(array).get_array().value();
        const QString writer = QStringLiteral("me");
        // A view into `sent`, without the brackets of `array`: one text for the one record, which
        // the span below passes on.
        const std::string_view text(sent.constData(), std::size_t(sent.size()));
        const AuthoredRecords copied = *writerRecords(records, writer, acceptAll, std::span(&text, 1));
        const AuthoredRecords writtenAnew = *writerRecords(records, writer, acceptAll);
        const auto alias = [](const QString &) { return std::optional(QStringLiteral("alias")); };
        if (kept.isNull()) {
            QCOMPARE(copied.write(), writtenAnew.write());
            return;
        }
        // An empty author differs from no author: the record is written without the key, where an
        // empty optional would leave the record out.
        QCOMPARE(copied.write([](const QString &) { return std::optional(QString()); }), '[' + kept + ']');
        // The same records as written anew, the author last.
        const auto canonical = [](const QByteArray &json) {
            // Parsing and writing again evens out number spellings such as 1.50 and 1.5, while the
            // order of keys stays and is still compared.
            simdjson::dom::parser reader;
            return simdjson::minify(reader.parse(json.constData(), std::size_t(json.size())).value());
        };
        QCOMPARE(canonical(copied.write()), canonical(writtenAnew.write()));
        QCOMPARE(canonical(copied.write(alias)), canonical(writtenAnew.write(alias)));
    }

    void writtenRecordsAreCheckedOnlyWhenKept()
    {
        // Checked: the writer's own and those without an author; another's is left out unchecked.
        const QByteArray written = R"([{"type":"SimpleLine","author_client_id":"me"},{"type":"SimpleLine"},)"
                                   R"({"type":"SimpleLine","author_client_id":"someone else"}])";
        json::DocumentParser parser;
        int checked = 0;
        const auto counting = [&](simdjson::dom::object) { return ++checked > 0; };
        QVERIFY(writerRecords(parser.parse(written).get_array().value(), QStringLiteral("me"), counting));
        QCOMPARE(checked, 2);
        // One kept record failing the check, or an entry that is not an object, refuses them all.
        const auto refuseSecond = [&](simdjson::dom::object) { return --checked > 0; };
        QVERIFY(!writerRecords(parser.parse(written).get_array().value(), QStringLiteral("me"), refuseSecond));
        QVERIFY(!writerRecords(parser.parse(QByteArray(R"([{"type":"SimpleLine"},7])")).get_array().value(),
                               QStringLiteral("me"), acceptAll));
    }
};

// Makes a main() with a QCoreApplication, without a GUI; the moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestStrokeAuthors)
#include "test_stroke_authors.moc"
