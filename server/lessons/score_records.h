#pragma once

#include "lessons/lesson_records.h"
#include "wire/records/student_score.h"

#include <QList>

namespace server {

// A kept score as it is sent.
StudentScore studentScoreOf(const ScoreRecord &score);
QList<StudentScore> studentScoresOf(const QList<ScoreRecord> &scores);

} // namespace server
