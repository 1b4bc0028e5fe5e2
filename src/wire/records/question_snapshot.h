#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <simdjson.h>

#include <optional>

namespace json {
class Writer;
}

// A question as shown to the room or assigned to a student. Immutable; the
// factories throw json::FormatError when a key has the wrong JSON kind.
//
// The server keeps a question's snapshot as the JSON object text this record
// wrote, and the payload writers take it as such.
struct QuestionSnapshot
{
    QString itemId; // empty when the source has none
    QString type = QStringLiteral("unknown");
    QString stem;
    QStringList stemImages;
    QStringList options;
    std::optional<QString> stemLatex;
    QStringList optionsLatex;

    bool operator==(const QuestionSnapshot &) const = default;

    // The question's keys read from `snapshot`; the item id is given.
    static QuestionSnapshot fromSnapshotJson(QString itemId, simdjson::dom::object snapshot);
    // A room's current question: "item_id" plus its "snapshot" object when there is one.
    static QuestionSnapshot fromRoomQuestionJson(simdjson::dom::object json);
    // The same while it is shown ("is_visible" true or absent), else none.
    static std::optional<QuestionSnapshot> fromShownRoomQuestionJson(simdjson::dom::object json);
    // A question event payload: its "snapshot" object, else the payload itself.
    static QuestionSnapshot fromWsPayload(simdjson::dom::object payload);

    // The snapshot object (every key but the item id): "type", "stem",
    // "stem_images", "options", "stem_latex" when there is one, "options_latex".
    void writeSnapshotTo(json::Writer &writer) const;
    QByteArray snapshotJson() const;
    // The same keys inside an object the caller opened (a question-bank item's).
    void writeSnapshotKeysTo(json::Writer &writer) const;
};

// The question shown to the whole room, as the server keeps it. Closing it keeps it, hidden.
struct RoomQuestion
{
    QString itemId;
    // The item's snapshot as a JSON object text (QuestionSnapshot::snapshotJson), taken when it was displayed.
    QByteArray snapshotJson;
    bool isVisible = true;

    bool operator==(const RoomQuestion &) const = default;

    // {"is_visible","item_id","snapshot"} read back, the snapshot as the server's writer spells it.
    static RoomQuestion fromJson(simdjson::dom::object object);
    // {"item_id","snapshot"}: what "question_displayed" carries and its REST answer.
    QByteArray displayedJson() const;
    // {"is_visible","item_id","snapshot"}: a room's current question.
    void writeTo(json::Writer &writer) const;
    // The same, or null for a room without a question.
    static void writeTo(json::Writer &writer, const std::optional<RoomQuestion> &question);
};

// A question assigned to one student: "student_question_displayed" and the
// entries of "student_questions".
struct AssignedQuestion
{
    std::optional<QString> studentClientId;
    QuestionSnapshot question;

    bool operator==(const AssignedQuestion &) const = default;

    // As QuestionSnapshot::fromWsPayload, with the student.
    static AssignedQuestion fromJson(simdjson::dom::object payload);
    // The student of a list entry: none unless it is an object with a text "student_client_id".
    static std::optional<QString> studentOf(simdjson::dom::element entry);
    // A list entry that assigns a question: an object with a text
    // "student_client_id" and a "snapshot" object; none for any other entry.
    static std::optional<std::pair<QString, QuestionSnapshot>> entryOf(simdjson::dom::element entry);
};

// The question assigned to one student, as the server keeps it; a later
// assignment replaces it. Read back as an AssignedQuestion.
struct StudentQuestion
{
    QString studentClientId;
    QString itemId;
    QByteArray snapshotJson; // as in RoomQuestion

    bool operator==(const StudentQuestion &) const = default;

    // Read back as RoomQuestion::fromJson reads its keys.
    static StudentQuestion fromJson(simdjson::dom::object object);
    // {"student_client_id","item_id","snapshot"}
    void writeTo(json::Writer &writer) const;
    QByteArray toJson() const;
    // {"student_questions":[…]}: the answer to an assignment.
    static QByteArray listAnswerJson(const QList<StudentQuestion> &questions);
};

// "student_question_closed": whose question was closed.
struct AssignedQuestionClosed
{
    std::optional<QString> studentClientId;

    bool operator==(const AssignedQuestionClosed &) const = default;

    static AssignedQuestionClosed fromJson(simdjson::dom::object payload);
    QByteArray toJson() const;
};
