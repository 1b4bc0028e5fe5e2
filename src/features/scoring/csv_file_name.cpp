/*
 * Cuts the name down to its last component first, then cleans that piece.
 */
#include "features/scoring/csv_file_name.h"

#include <QRegularExpression>

QString suggestedCsvFileName(const QString &serverFileName)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\:]"));
    static const QRegularExpression controls(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}]"));
    static const QRegularExpression leadingDots(QStringLiteral("^\\.+"));

    // "C:\tmp/a.csv" gives "a.csv"; a name ending in a separator gives an empty text.
    QString name = serverFileName.section(separators, -1);
    name.remove(controls);
    name = name.trimmed();
    name.remove(leadingDots);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("scores.csv") : name;
}
