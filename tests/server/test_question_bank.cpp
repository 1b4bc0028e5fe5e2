/*
 * Checks the question bank in process: the built-in data, how stems become short plain previews,
 * how bad item files are refused at load, and which object-store URLs map to an image key. One
 * bank is built before the first case and only read afterwards, so the cases don't depend on each
 * other's order. Load cases build their own banks from small JSON texts made by changing one thing
 * in a valid item. Table-driven cases get their rows from the function of the same name ending in
 * _data.
 */
#include "questions/question_bank.h"
#include "questions/stem_text.h"
#include "wire/json/json_read.h"
#include "wire/records/question_snapshot.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

using server::QuestionBank;
using server::QuestionImageStore;
using server::QuestionItem;

namespace {

// A Qt resource path, so the images come from the program itself and the cases need no directory
// on disk.
const QString kImagesResource = QStringLiteral(":/questions/images");

// One valid item; the malformed cases below change one thing in it.
const QByteArray kValidItem = QByteArrayLiteral(
    R"({"id":"m-1","subject":"math","type":"fill_blank","difficulty":2,)"
    R"("stem":"<p>1+1=____</p>","stem_images":["/api/v0/question-images/bar-chart.png"]})");

// Wraps the text in an items list without checking it, so a caller can pass several items joined
// by commas, or something that is no item at all.
QByteArray itemsFile(const QByteArray &item)
{
    // The raw literal ends at the bracket before its closing quote, so the list is left open here
    // and closed by the second literal.
    return QByteArrayLiteral(R"({"items":[)") + item + QByteArrayLiteral("]}");
}

// Replaces every occurrence of the first text. If it doesn't occur, the valid item comes back
// unchanged and loads, so a malformed case with a mistyped pattern fails instead of passing
// unnoticed.
QByteArray validItemWith(const char *from, const char *to)
{
    QByteArray item = kValidItem;
    item.replace(from, to);
    return item;
}

} // namespace

class TestQuestionBank : public QObject
{
    Q_OBJECT

private:
    // Set once in initTestCase; the cases use it without a null check.
    std::unique_ptr<QuestionBank> m_bank;

    // False for an empty bank, so a check built on it can't pass merely because there was nothing
    // to look at.
    bool anyItem(const std::function<bool(const QuestionItem &)> &predicate) const
    {
        return std::any_of(m_bank->items().begin(), m_bank->items().end(), predicate);
    }

private slots:
    void initTestCase() { m_bank = std::make_unique<QuestionBank>(); }

    void coversEverySubjectAndType_data()
    {
        // Tells the case which field the code belongs to, so one table serves both subjects and
        // types.
        QTest::addColumn<bool>("isSubject");
        QTest::addColumn<QString>("code");
        for (const char *subject : {"math", "physics", "chemistry", "biology", "english", "chinese"})
            QTest::addRow("subject %s", subject) << true << QString::fromLatin1(subject);
        for (const char *type : {"single_choice", "multiple_choice", "true_false", "fill_blank", "short_answer"})
            QTest::addRow("type %s", type) << false << QString::fromLatin1(type);
    }

    void coversEverySubjectAndType()
    {
        QFETCH(bool, isSubject);
        QFETCH(QString, code);
        QVERIFY(anyItem([&](const QuestionItem &item) { return (isSubject ? item.subject : item.type) == code; }));
    }

    void holdsTheMarkupClientsRender()
    {
        // A lower bound, so questions can be added without touching this case.
        QVERIFY(m_bank->items().size() >= 30);
        // True if some item has an image reference beginning with the prefix; the three calls
        // below require one item for each form of reference.
        const auto imageForm = [this](const QString &prefix) {
            return anyItem([&](const QuestionItem &item) {
                return std::any_of(item.stemImages.begin(), item.stemImages.end(),
                                   [&](const QString &reference) { return reference.startsWith(prefix); });
            });
        };
        QVERIFY(anyItem([](const QuestionItem &item) { return item.stem.contains(QLatin1String("<b>")); }));
        QVERIFY(anyItem([](const QuestionItem &item) { return item.stem.contains(QLatin1String("$$")); }));
        // An inline formula needs two single dollar signs. Display formulas hold at least two as
        // well, so items with a double dollar are left out here; otherwise they would satisfy this
        // check on their own.
        QVERIFY(anyItem([](const QuestionItem &item) {
            return item.stem.count(QLatin1Char('$')) >= 2 && !item.stem.contains(QLatin1String("$$"));
        }));
        QVERIFY(anyItem([](const QuestionItem &item) { return item.stem.contains(QLatin1String("____")); }));
        QVERIFY(anyItem([](const QuestionItem &item) { return item.stemLatex.has_value(); }));
        QVERIFY(anyItem([](const QuestionItem &item) { return !item.optionsLatex.isEmpty(); }));
        QVERIFY(imageForm(QStringLiteral("/api/v0/question-images/")));
        QVERIFY(imageForm(QStringLiteral("https://oss-internal.sorvaly.invalid/")));
        QVERIFY(imageForm(QStringLiteral("/api/v0/tobrin/image-proxy?url=")));
    }

    // Every item's snapshot reads back through the client's own decoder unchanged.
    void snapshotDecodesWithTheClientDecoder()
    {
        // One parser serves the whole loop. A simdjson object refers to its parser's document, so
        // each snapshot is read from it before the next parse.
        json::DocumentParser parser;
        for (const QuestionItem &item : m_bank->items()) {
            const std::optional<QByteArray> text = m_bank->snapshotJson(item.id);
            QVERIFY(text);
            const QuestionSnapshot snapshot = QuestionSnapshot::fromSnapshotJson(item.id, parser.parseObject(*text));
            QCOMPARE(snapshot.type, item.type);
            QCOMPARE(snapshot.stem, item.stem);
            QCOMPARE(snapshot.stemImages, item.stemImages);
            QCOMPARE(snapshot.options, item.options);
            QCOMPARE(snapshot.stemLatex, item.stemLatex);
            QCOMPARE(snapshot.optionsLatex, item.optionsLatex);
        }
        // An unknown id must give no value at all, which a caller can tell apart from an empty
        // text.
        QVERIFY(!m_bank->snapshotJson(QStringLiteral("no-such-item")));
        QVERIFY(!m_bank->stemPreview(QStringLiteral("no-such-item")));
    }

    void stemPreview_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("preview");

        // Building blocks around the limit of 60 UTF-16 units: 55 leaves room for a formula that
        // crosses the limit, 60 reaches it exactly.
        const QString a55(55, QLatin1Char('a'));
        const QString x60(60, QLatin1Char('x'));
        const QString ellipsis = QStringLiteral("…");
        QTest::newRow("inline tags vanish")
            << QStringLiteral("<p>函数 $y=x^{3}$ 是<b>奇函数</b>。</p>") << QStringLiteral("函数 $y=x^{3}$ 是奇函数。");
        // The end of a paragraph and a line break each give one space, but the last paragraph
        // leaves none at the end.
        QTest::newRow("line breaks separate") << QStringLiteral("<p>床前明月光，</p><p>疑是地上霜。<br/>举头</p>")
                                              << QStringLiteral("床前明月光， 疑是地上霜。 举头");
        QTest::newRow("long text is cut") << x60 + QStringLiteral("0123456789") << x60 + ellipsis;
        QTest::newRow("exactly at the limit stays") << x60 << x60;
        // The formula takes units 55 to 69, so a cut at 60 would leave an unclosed dollar sign.
        // The cut moves back to 55, where the formula starts.
        QTest::newRow("cut before a formula it would split")
            << a55 + QStringLiteral("$x^{2}+y^{2}=1$ bbbbbbbbbb") << a55 + ellipsis;
        // The formula is closed after 3 units, so the cut stays at 60: 3 units of formula and 57
        // of text.
        QTest::newRow("closed formula before the cut")
            << QStringLiteral("$x$") + x60 << QStringLiteral("$x$") + x60.left(57) + ellipsis;
        // The closing dollars are units 59 and 60, so a cut at 60 would separate them. Here the
        // cut moves forward by one, keeping 61 units before the ellipsis.
        QTest::newRow("closing display delimiter kept whole")
            << a55.left(50) + QStringLiteral("$$x+y=z12$$tail of the stem")
            << a55.left(50) + QStringLiteral("$$x+y=z12$$…");
        // The emoji is two UTF-16 units, 59 and 60. Cutting at 60 would leave half a character, so
        // the text ends after 59.
        QTest::newRow("surrogate pair not split") << x60.left(59) + QStringLiteral("😀bbbbb") << x60.left(59) + ellipsis;
    }

    void stemPreview()
    {
        QFETCH(QString, stem);
        QFETCH(QString, preview);
        // Tags are removed first, so the limit counts visible text and formulas but no markup.
        QCOMPARE(server::stemPreviewText(server::plainStemText(stem)), preview);
    }

    void bankPreviewIsPlainAndShort()
    {
        for (const QuestionItem &item : m_bank->items()) {
            // A missing preview becomes an empty string and fails the check below, which then
            // names the item.
            const QString preview = m_bank->stemPreview(item.id).value_or(QString());
            // 61 is the limit of 60 plus one unit for the ellipsis.
            QVERIFY2(!preview.isEmpty() && preview.size() <= 61 && !preview.contains(QLatin1Char('<')),
                     qPrintable(item.id));
        }
    }

    void malformedDataFailsAtLoad_data()
    {
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("not JSON") << QByteArrayLiteral(R"({"items":[)");
        QTest::newRow("items not a list") << QByteArrayLiteral(R"({"items":{}})");
        QTest::newRow("no items") << QByteArrayLiteral(R"({"items":[]})");
        QTest::newRow("item not an object") << itemsFile("42");
        // The comma goes with the key, so the text stays well-formed JSON and only the missing id
        // can be the cause of the refusal.
        QTest::newRow("missing id") << itemsFile(validItemWith(R"("id":"m-1",)", ""));
        QTest::newRow("id with a slash") << itemsFile(validItemWith("m-1", "m/1"));
        QTest::newRow("duplicate id") << itemsFile(kValidItem + "," + kValidItem);
        QTest::newRow("unknown subject") << itemsFile(validItemWith("math", "history"));
        QTest::newRow("unknown type") << itemsFile(validItemWith("fill_blank", "essay"));
        // The value is still two, but written as a real number; the loader must insist on an
        // integer.
        QTest::newRow("difficulty as a real") << itemsFile(validItemWith(R"("difficulty":2)", R"("difficulty":2.0)"));
        QTest::newRow("difficulty out of range") << itemsFile(validItemWith(R"("difficulty":2)", R"("difficulty":9)"));
        QTest::newRow("stem of tags only") << itemsFile(validItemWith("<p>1+1=____</p>", "<p></p>"));
        QTest::newRow("fill-in without a blank") << itemsFile(validItemWith("1+1=____", "1+1=?"));
        // Changes the type and adds the options in one replacement, since a single-choice item
        // without options would be a different mistake.
        QTest::newRow("choice with one option")
            << itemsFile(validItemWith(R"("type":"fill_blank")", R"("type":"single_choice","options":["A"])"));
        // The valid item has no options, so a single formula is already one too many.
        QTest::newRow("more option formulas than options")
            << itemsFile(validItemWith(R"("difficulty":2)", R"("difficulty":2,"options_latex":["x"])"));
        QTest::newRow("image not in the store") << itemsFile(validItemWith("bar-chart.png", "missing.png"));
        QTest::newRow("image on another host")
            << itemsFile(validItemWith("/api/v0/question-images/", "https://example.com/question-images/"));
    }

    void malformedDataFailsAtLoad()
    {
        QFETCH(QByteArray, file);
        // Only a std::runtime_error, or a type derived from it, passes; a bank that loads or
        // throws something else fails the row.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 QuestionBank(file, QuestionImageStore::fromDirectory(kImagesResource)));
    }

    // The counterpart of the malformed rows: it shows that the unchanged item loads from the same
    // image store, so their failures come from the one change.
    void validDataLoads()
    {
        const QuestionBank bank(itemsFile(kValidItem), QuestionImageStore::fromDirectory(kImagesResource));
        QCOMPARE(bank.items().size(), std::size_t(1));
        QVERIFY(bank.find(QStringLiteral("m-1")));
    }

    void objectUrlKeys_data()
    {
        QTest::addColumn<QString>("url");
        // An empty key means that the URL must be refused.
        QTest::addColumn<QString>("key");

        const QString key = QStringLiteral("question-images/bar-chart.png");
        const QString host = QStringLiteral("oss-internal.sorvaly.invalid");
        QTest::newRow("https") << QStringLiteral("https://") + host + QLatin1Char('/') + key << key;
        QTest::newRow("http") << QStringLiteral("http://") + host + QLatin1Char('/') + key << key;
        // Host names ignore case, so this must give the same key; the path keeps its own case.
        QTest::newRow("host in capitals")
            << QStringLiteral("https://") + host.toUpper() + QLatin1Char('/') + key << key;
        // Each URL is close to an accepted one but differs in host, user, port, scheme, path,
        // query or fragment. Several would lead to the existing image once dots or escapes were
        // resolved, so the check must not tidy a URL before judging it.
        const QStringList refused = {
            QStringLiteral("https://example.com/") + key,
            QStringLiteral("https://evil.") + host + QLatin1Char('/') + key,
            QStringLiteral("https://evil-") + host + QLatin1Char('/') + key,
            QStringLiteral("https://") + host + QStringLiteral(".evil.com/") + key,
            QStringLiteral("https://") + host + QStringLiteral("./") + key,
            QStringLiteral("https://") + host + QStringLiteral("@evil.com/") + key,
            QStringLiteral("https://user@") + host + QLatin1Char('/') + key,
            QStringLiteral("https://") + host + QStringLiteral(":8443/") + key,
            QStringLiteral("ftp://") + host + QLatin1Char('/') + key,
            QStringLiteral("file:///") + key,
            QStringLiteral("//") + host + QLatin1Char('/') + key,
            key,
            QStringLiteral("https://") + host + QStringLiteral("/question-images/../") + key,
            QStringLiteral("https://") + host + QStringLiteral("/question-images/%2e%2e/") + key,
            QStringLiteral("https://") + host + QStringLiteral("/question-images/..%2f") + key,
            QStringLiteral("https://") + host + QStringLiteral("/question-images%2fbar-chart.png"),
            QStringLiteral("https://") + host + QStringLiteral("//") + key,
            QStringLiteral("https://") + host + QLatin1Char('/') + key + QStringLiteral("?x=1"),
            QStringLiteral("https://") + host + QLatin1Char('/') + key + QStringLiteral("#top"),
            QStringLiteral("https://") + host + QStringLiteral("/question-images/missing.png"),
            QStringLiteral("https://") + host + QStringLiteral("/question-images/"),
            QStringLiteral("https://") + host + QLatin1Char('/'),
            QStringLiteral("https://") + host + QStringLiteral("\\question-images\\bar-chart.png"),
            QString(),
        };
        // The URL itself names the row, so a failure shows which one was accepted.
        for (const QString &url : refused)
            QTest::newRow(qPrintable(url)) << url << QString();
    }

    void objectUrlKeys()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        // A refusal has no value and becomes the empty string that the refused rows expect.
        QCOMPARE(m_bank->images().keyOfObjectUrl(url).value_or(QString()), key);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestQuestionBank)
#include "test_question_bank.moc"
