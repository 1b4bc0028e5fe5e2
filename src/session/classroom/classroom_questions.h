#pragma once

#include "session/classroom/classroom_events.h"
#include "session/classroom/classroom_slice.h"
#include "wire/records/question_snapshot.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class LessonSlice;
struct RoomSnapshot;

// Whom a question tapped in the question bank goes to.
enum class QuestionAudience { room, focusedStudent, selectedStudents };

// What the teacher's screen offers as a question's receivers: the students
// its member list selects for a batch (while it selects them), and, from a
// panel that assigns to the patrolled student, that student.
struct QuestionTargets
{
    bool multiSelect = false;
    QSet<QString> selectedStudentIds;
    bool toFocusedStudent = false;
    std::optional<QString> focusedStudentClientId;
};

// What pushQuestion() did: the audience, and how many students it reached
// there (0 when there was nobody to send to: no student selected or focused).
struct QuestionPushed
{
    QuestionAudience audience = QuestionAudience::room;
    qsizetype studentCount = 0;
};

// The questions of the lesson: the one shown to the whole room, and the
// students' own ones (every student's for the teacher, its own for a
// student), with the teacher's commands that show, assign and close them.
class QuestionsSlice : public ClassroomSlice
{
    Q_OBJECT

public:
    QuestionsSlice(ClassroomSliceContext context, const LessonSlice &lesson);

    const std::optional<QuestionSnapshot> &currentQuestion() const { return m_currentQuestion; }
    // A student's.
    const std::optional<QuestionSnapshot> &myStudentQuestion() const { return m_myStudentQuestion; }
    // The teacher's, by student.
    const QMap<QString, QuestionSnapshot> &studentQuestions() const { return m_studentQuestions; }
    // From level 3, when the server announced "batch_question".
    bool supportsBatchQuestion() const;

    void apply(const RoomJoinedPayload &joined);
    void apply(const RoomSnapshot &snapshot);
    void apply(const QuestionDisplayed &event);
    void apply(const QuestionClosed &event);
    // Returns whether the questions changed: the teacher ignores an event without a student.
    bool apply(const StudentQuestionDisplayed &event);
    bool apply(const StudentQuestionClosed &event);

    // --- The teacher's commands; request failures throw ApiException ---
    QCoro::Task<> displayQuestion(QString itemId);
    QCoro::Task<> assignQuestionToStudent(QString itemId, QString studentClientId);
    // An empty list does nothing at all.
    QCoro::Task<> assignQuestionBatch(QString itemId, QStringList studentClientIds);
    // The selected students while the member list selects them and the server
    // takes batches; else, from a panel that assigns to the patrolled student,
    // that student; else the room.
    QuestionAudience questionAudience(const QuestionTargets &targets) const;
    // Sends the question to its audience; nothing when that holds nobody.
    QCoro::Task<QuestionPushed> pushQuestion(QString itemId, QuestionTargets targets);
    QCoro::Task<> closeQuestion();

private:
    const LessonSlice &m_lesson;
    std::optional<QuestionSnapshot> m_currentQuestion;
    std::optional<QuestionSnapshot> m_myStudentQuestion;
    QMap<QString, QuestionSnapshot> m_studentQuestions;
};
