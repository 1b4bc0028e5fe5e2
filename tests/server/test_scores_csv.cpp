/*
 * Pins down, byte for byte, the CSV text that scoresCsv builds from a list of scores and a map of
 * student ids to names. scoreWith supplies a record with a fixed time, scoresCsv turns it into
 * bytes, and the result is compared with kBom, kHeader and the expected rows joined together. The
 * download's file name is checked against fixed UTC times as well, so neither result may depend on
 * the local time zone.
 */
#include "lessons/scores_csv.h"

#include <QTest>

using namespace server;

namespace {

// Spreadsheet programs use these bytes to recognise UTF-8; without them the Chinese text may come
// out garbled.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kHeader = QStringLiteral("学生姓名,题目编号,题干摘要,得分,评语,评分时间（UTC）\r\n").toUtf8();
// 2024-05-06 14:03:05.120 UTC
constexpr qint64 kScoredAt = 1'715'004'185'120;

// The record takes the comment before the preview, while the file shows the preview first. Both
// are text, so a swap here would still compile.
ScoreRecord scoreWith(const QString &comment, const QString &stemPreview = QStringLiteral("题干"))
{
    return ScoreRecord{QStringLiteral("student-1"), QStringLiteral("math-001"), 90, comment, stemPreview, kScoredAt};
}

} // namespace

class TestScoresCsv : public QObject
{
    Q_OBJECT

private slots:
    void fileHasBomHeaderAndOneRowPerScore()
    {
        const QHash<QString, QString> names{{QStringLiteral("student-1"), QStringLiteral("张三")}};
        QList<ScoreRecord> scores{scoreWith(QStringLiteral("很好"))};
        // The name map lacks this id, so the name cell falls back to a general word. The two
        // absent texts become empty cells, but a score of 0 is still written as 0.
        ScoreRecord bare{
            QStringLiteral("student-gone"), QStringLiteral("retired"), 0, std::nullopt, std::nullopt, kScoredAt};
        scores.append(bare);

        const QByteArray expected = kBom + kHeader
            + QStringLiteral("张三,math-001,题干,90,很好,2024-05-06 14:03:05\r\n"
                             "学生,retired,,0,,2024-05-06 14:03:05\r\n")
                  .toUtf8();
        QCOMPARE(scoresCsv(scores, names), expected);
        // Client ids are credentials: never in the file.
        QVERIFY(!scoresCsv(scores, names).contains("student-"));
        QCOMPARE(scoresCsv({}, names), kBom + kHeader);
    }

    void cellsAreQuotedAndNeutralised_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("cell");

        QTest::newRow("plain") << QStringLiteral("好") << QStringLiteral("好");
        QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
        QTest::newRow("quote") << QStringLiteral("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
        QTest::newRow("line break") << QStringLiteral("a\r\nb") << QStringLiteral("\"a\r\nb\"");
        QTest::newRow("formula =") << QStringLiteral("=1+1") << QStringLiteral("'=1+1");
        QTest::newRow("formula +") << QStringLiteral("+1") << QStringLiteral("'+1");
        QTest::newRow("formula -") << QStringLiteral("-1") << QStringLiteral("'-1");
        QTest::newRow("formula @") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
        QTest::newRow("leading tab") << QStringLiteral("\tx") << QStringLiteral("'\tx");
        // A carriage return needs both steps: the apostrophe goes in front of the text, then the
        // quotes go around the whole. The leading tab above gets the apostrophe alone.
        QTest::newRow("leading carriage return") << QStringLiteral("\rx") << QStringLiteral("\"'\rx\"");
        QTest::newRow("formula with comma") << QStringLiteral("=HYPERLINK(\"http://x\",\"y\")")
                                            << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        QTest::newRow("sign inside is kept") << QStringLiteral("a=b") << QStringLiteral("a=b");
    }

    void cellsAreQuotedAndNeutralised()
    {
        QFETCH(QString, comment);
        QFETCH(QString, cell);
        // The same rule for every text cell: the name, the preview and the comment.
        const QHash<QString, QString> names{{QStringLiteral("student-1"), comment}};
        // A single arg call fills all three %1 places, so one expected cell covers three columns.
        const QByteArray row = QStringLiteral("%1,math-001,%1,90,%1,2024-05-06 14:03:05\r\n").arg(cell).toUtf8();
        QCOMPARE(scoresCsv({scoreWith(comment, comment)}, names), kBom + kHeader + row);
    }

    void fileNameHoldsCodeAndUtcDay()
    {
        QCOMPARE(scoresCsvFileName(QStringLiteral("012345"), kScoredAt), QStringLiteral("scores-012345-20240506.csv"));
        // 23:59:59.999 UTC is still that day.
        QCOMPARE(scoresCsvFileName(QStringLiteral("012345"), 1'715'039'999'999),
                 QStringLiteral("scores-012345-20240506.csv"));
    }
};

QTEST_GUILESS_MAIN(TestScoresCsv)
#include "test_scores_csv.moc"
