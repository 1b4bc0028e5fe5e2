/*
 * Checks how strokes are grouped by author and then flattened into one ordered list. Rows build
 * small JSON arrays with record(), decodeList() turns them into a StrokeList, and the tag number
 * in each record lets tagsOf() show where it ended up. Grouping keeps authors in order of first
 * appearance, while merging sorts the author keys by UTF-16 code unit, so the two orders are
 * tested apart.
 */
#include "wire/json/json_read.h"
#include "wire/strokes/stroke_merge.h"

#include <QTest>

namespace {

// The parser is destroyed when this returns, so the records must hold their own bytes and not
// point into the parsed document.
StrokeList decodeList(const QByteArray &text)
{
    json::DocumentParser parser;
    return StrokeList::fromJson(parser.parse(text).get_array().value());
}

// An EmptyContent record, optionally with an author value given as raw JSON.
QByteArray record(const char *authorJson, int tag)
{
    // A null pointer leaves the author key out, while the text null writes a JSON null, so rows
    // can test both.
    QByteArray text = R"({"type":"EmptyContent","tag":)" + QByteArray::number(tag);
    if (authorJson)
        text += R"(,"author_client_id":)" + QByteArray(authorJson);
    return text + "}";
}

// The "tag" of every record, in order: identifies records after regrouping.
QList<int> tagsOf(const StrokeList &list)
{
    QList<int> tags;
    for (const StrokeRecord &entry : list) {
        json::DocumentParser parser;
        tags.append(int(parser.parseObject(entry.toJson())["tag"].get_int64().value()));
    }
    return tags;
}

QStringList keysOf(const AuthorStrokeBuckets &buckets)
{
    QStringList keys;
    for (const auto &entry : buckets.entries())
        keys.append(entry.first);
    return keys;
}

} // namespace

class TestStrokeMerge : public QObject
{
    Q_OBJECT

private slots:
    void authorKey_data()
    {
        QTest::addColumn<QByteArray>("authorJson");
        QTest::addColumn<QString>("key");
        QTest::newRow("identity") << QByteArray(R"("0a1b")") << QStringLiteral("0a1b");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("_legacy");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral("_legacy");
        QTest::newRow("empty text") << QByteArray(R"("")") << QStringLiteral("_legacy");
        QTest::newRow("number") << QByteArray("42") << QStringLiteral("_legacy");
    }

    void authorKey()
    {
        QFETCH(QByteArray, authorJson);
        QFETCH(QString, key);
        // QByteArray() stands for the missing author and becomes a null pointer here. The "empty
        // text" row holds two quote characters, so it is not empty and still writes the key.
        const StrokeList list = decodeList("[" + record(authorJson.isEmpty() ? nullptr : authorJson.constData(), 1)
                                           + "]");
        QCOMPARE(strokeAuthorKey(list[0]), key);
        // A non-text author stays in the record as it was.
        if (authorJson == "42")
            QVERIFY(list[0].toJson().contains(R"("author_client_id":42)"));
    }

    void groupsInOrderOfFirstOccurrence()
    {
        const StrokeList list = decodeList("[" + record(R"("b")", 1) + "," + record(nullptr, 2) + ","
                                           + record(R"("b")", 3) + "," + record(R"("a")", 4) + "]");
        const AuthorStrokeBuckets buckets = groupStrokesByAuthor(list);
        // "b" leads because record 1 has it. Record 3 joins that same bucket, which therefore
        // holds tags 1 and 3.
        QCOMPARE(keysOf(buckets), (QStringList{"b", "_legacy", "a"}));
        QCOMPARE(tagsOf(StrokeList(*buckets.bucket("b"))), (QList<int>{1, 3}));
    }

    // Digit-led identities sort before "_legacy", letter-led ones (and the
    // fallback keys) after it, whatever order the buckets arrived in.
    void mergesByUtf16KeyOrder_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QList<int>>("mergedTags");
        const QByteArray digit = R"("0c9d3a4e-1111-4222-8333-444455556666")";
        const QByteArray letter = R"("b2d5e6f7-1111-4222-8333-444455556666")";
        // The keys start with 0 (U+0030), _ (U+005F) and b (U+0062), which gives tag 3, then 2,
        // then 1 and 4, which share a bucket and keep their order.
        QTest::newRow("letter, legacy, digit") << "[" + record(letter, 1) + "," + record(nullptr, 2) + ","
                + record(digit, 3) + "," + record(letter, 4)
                + "]" << QList<int>{3, 2, 1, 4};
        QTest::newRow("fallback keys after legacy") << "[" + record(R"("teacher")", 1) + "," + record(R"("student")", 2)
                + "," + record(nullptr, 3) + "]" << QList<int>{3, 2, 1};
        // Code units, not locale: uppercase sorts before "_" and lowercase after.
        QTest::newRow("case by code unit") << "[" + record(R"("a")", 1) + "," + record(R"("B")", 2) + ","
                + record(nullptr, 3) + "]" << QList<int>{2, 3, 1};
        QTest::newRow("empty page") << QByteArray("[]") << QList<int>{};
    }

    void mergesByUtf16KeyOrder()
    {
        QFETCH(QByteArray, page);
        QFETCH(QList<int>, mergedTags);
        QCOMPARE(tagsOf(mergeAuthorStrokeBuckets(groupStrokesByAuthor(decodeList(page)))), mergedTags);
    }
};

QTEST_GUILESS_MAIN(TestStrokeMerge)
#include "test_stroke_merge.moc"
