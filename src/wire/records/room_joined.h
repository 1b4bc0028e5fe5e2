#pragma once

#include "wire/json/json_read.h"
#include "wire/records/agora_whiteboard_token.h"
#include "wire/records/question_snapshot.h"
#include "wire/records/room_events.h"
#include "wire/records/room_records.h"
#include "wire/records/student_score.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>
#include <variant>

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

// What the lecture board's port takes from "room_joined": pages that are not
// objects are skipped.
struct JoinedLectureBoard
{
    qint64 currentPageIndex = 0;
    bool collaborationEnabled = false;
    QList<WhiteboardPageSnapshot> pages;

    static JoinedLectureBoard fromJson(simdjson::dom::object payload);
};

// What a student's answer-board port takes from "room_joined": its own pages,
// none when the payload has no such key (the teacher's payload).
struct JoinedAnswerBoard
{
    std::optional<QList<WhiteboardPageSnapshot>> pages;

    static JoinedAnswerBoard fromJson(simdjson::dom::object payload);
};

// The same payload as the server writes it for one member.
struct RoomJoinedText
{
    // The teacher's keys: the focus, every student's question and every score.
    struct TeacherKeys
    {
        std::optional<QString> focusedStudentClientId;
        QList<StudentQuestion> studentQuestions;
        QList<StudentScore> scores;
    };
    // A student's keys: its own question, answer pages and scores.
    struct StudentKeys
    {
        std::optional<StudentQuestion> myStudentQuestion;
        QList<StrokePageText> myStudentWhiteboardPages;
        QList<StudentScore> myScores;
    };

    qint64 memberCount = 0;
    std::optional<RoomQuestion> currentQuestion;
    // Neither "protocol_version" nor "capabilities" when none (a level 1 server).
    std::optional<int> protocolVersion;
    QStringList capabilities;
    QString sharedBoardUuid;
    ClientTexts answerBoardUuids;
    ClientTexts memberDisplayNames;
    bool collaborationEnabled = false;
    qint64 maxWhiteboardPages = 10;
    qint64 currentPageIndex = 0;
    QList<StrokePageText> pages;
    std::variant<TeacherKeys, StudentKeys> roleKeys;

    // Read back for the receiver's role; the texts keep their order.
    static RoomJoinedText fromJson(simdjson::dom::object payload, bool forTeacher);
    QByteArray toJson() const;
};
