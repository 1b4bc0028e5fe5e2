#pragma once

#include "lessons/lesson_records.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace server {

// The room's scores as a CSV file for spreadsheets: UTF-8 with a byte-order
// mark, RFC 4180 quoting and CRLF line ends, a header row, then one row per
// score in the given order. Students appear by display name (client ids are
// credentials and never go into the file); a name not in the map is "学生".
// Every cell beginning with =, +, -, @, tab or carriage return is prefixed
// with ' so that no spreadsheet runs it as a formula.
QByteArray scoresCsv(const QList<ScoreRecord> &scores, const QHash<QString, QString> &displayNamesById);

// "scores-<code>-<yyyymmdd>.csv", the date being the UTC day of the time given.
QString scoresCsvFileName(const QString &roomCode, qint64 msecsSinceEpoch);

} // namespace server
