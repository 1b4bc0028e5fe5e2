#pragma once

#include "wire/json/json_read.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <simdjson.h>

#include <optional>

// The "room_joined" payload as the classroom controller applies it, decoded in
// full before anything is applied, so that a payload of the wrong form changes
// nothing. Absent and null keys take their defaults; a value of another kind
// than its key allows throws json::FormatError. Only the keys of the
// receiver's role are read.
struct RoomJoinedPayload
{
    // Both roles.
    std::optional<qint64> memberCount;
    std::optional<QuestionSnapshot> currentQuestion; // none unless shown to the room
    std::optional<int> protocolVersion; // none when absent or not a version
    std::optional<QSet<QString>> capabilities;
    std::optional<AgoraWhiteboardsSummary> agoraWhiteboards;
    std::optional<QMap<QString, QString>> memberDisplayNames;
    bool collaborationEnabled = false;
    qint64 maxWhiteboardPages = 10;
    qint64 currentPageIndex = 0;

    // Students.
    std::optional<QuestionSnapshot> myStudentQuestion;
    QList<WhiteboardPageSnapshot> myStudentWhiteboardPages;
    QList<StudentScore> myScores;

    // The teacher.
    std::optional<QString> focusedStudentClientId; // none keeps the current focus
    // The raw "student_questions" list for the answer cache (valid while the
    // payload's document lives), and the questions it assigns.
    std::optional<simdjson::dom::array> studentQuestionList;
    QMap<QString, QuestionSnapshot> studentQuestions;
    QList<StudentScore> scores;

    static RoomJoinedPayload fromJson(simdjson::dom::object payload, bool forTeacher);
};

// Reads a "member_display_names" object: keys and values in text form. None
// when absent or null; another kind throws json::FormatError.
std::optional<QMap<QString, QString>> displayNamesFrom(const json::ObjectReader &payload);
// Decodes every element of a list of score objects (absent or null: empty).
QList<StudentScore> scoresFrom(const json::ObjectReader &payload, std::string_view key);
