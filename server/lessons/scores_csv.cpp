/*
 * Turns score records into the bytes of a CSV file and makes its name. scoresCsv sends the header
 * and each record through csvRow, which passes every cell through csvCell, so the formula guard
 * and the quoting cover names, ids, stems and comments alike. The rows grow in one QString that is
 * encoded once at the end.
 */
#include "lessons/scores_csv.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace server {
namespace {

const QStringList kHeader{QStringLiteral("学生姓名"), QStringLiteral("题目编号"), QStringLiteral("题干摘要"),
                          QStringLiteral("得分"),     QStringLiteral("评语"),     QStringLiteral("评分时间（UTC）")};

bool startsFormula(const QString &text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && kFormulaStarts.contains(text.front());
}

QString csvCell(const QString &text)
{
    // The apostrophe goes in before the quoting, so it lands inside the quotes: =A1,"x" is written
    // as "'=A1,""x""".
    QString cell = startsFormula(text) ? QLatin1Char('\'') + text : text;
    static const QString kNeedsQuotes = QStringLiteral(",\"\r\n");
    if (std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return kNeedsQuotes.contains(c); })) {
        // Inner quotes are doubled before the outer pair is added, or the outer pair would be
        // doubled too.
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString csvRow(const QStringList &cells)
{
    QStringList written;
    for (const QString &cell : cells)
        written.append(csvCell(cell));
    return written.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

QByteArray scoresCsv(const QList<ScoreRecord> &scores, const QHash<QString, QString> &displayNamesById)
{
    QString text = csvRow(kHeader);
    for (const ScoreRecord &score : scores) {
        // The cells must keep the order of kHeader; nothing else ties a value to its column.
        text += csvRow({
            displayNamesById.value(score.studentClientId, QStringLiteral("学生")),
            score.itemId,
            score.stemPreview.value_or(QString()),
            QString::number(score.score),
            score.comment.value_or(QString()),
            QDateTime::fromMSecsSinceEpoch(score.scoredAt, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        });
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString scoresCsvFileName(const QString &roomCode, qint64 msecsSinceEpoch)
{
    const QString day = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC).toString(QStringLiteral("yyyyMMdd"));
    return QStringLiteral("scores-%1-%2.csv").arg(roomCode, day);
}

} // namespace server
