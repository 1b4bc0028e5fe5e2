/*
 * Tracks the question shown to the room and the students' own ones, and sends the teacher's
 * requests to show, assign and close them. State changes only in the apply() overloads; the
 * commands leave it alone until the matching event comes back. pushQuestion() is the entry point
 * that picks the receivers through questionAudience() and then delegates to one of the sending
 * commands.
 */
#include "session/classroom/classroom_questions.h"

#include "session/classroom/classroom_lesson.h"
#include "session/classroom/room_api.h"
#include "wire/records/protocol_level.h"
#include "wire/records/room_records.h"

QuestionsSlice::QuestionsSlice(ClassroomSliceContext context, const LessonSlice &lesson)
    : ClassroomSlice(std::move(context), ClassroomChange::questions)
    , m_lesson(lesson)
{
}

bool QuestionsSlice::supportsBatchQuestion() const
{
    return m_lesson.offers(protocol_level::capabilitiesAndExport, capability::batchQuestion);
}

// The join is the full state: a question it lacks is cleared here. Only the field of this client's
// role is written.
void QuestionsSlice::apply(const RoomJoinedPayload &joined)
{
    m_currentQuestion = joined.currentQuestion;
    if (isTeacher())
        m_studentQuestions = joined.studentQuestions;
    else
        m_myStudentQuestion = joined.myStudentQuestion;
}

void QuestionsSlice::apply(const RoomSnapshot &snapshot)
{
    // A snapshot renews the room's question only; the students' own questions stay as they were.
    m_currentQuestion = snapshot.currentQuestion;
}

void QuestionsSlice::apply(const QuestionDisplayed &event)
{
    m_currentQuestion = event.question;
}

void QuestionsSlice::apply(const QuestionClosed &)
{
    m_currentQuestion.reset();
}

bool QuestionsSlice::apply(const StudentQuestionDisplayed &event)
{
    if (!isTeacher()) {
        // A student takes the event as its own without reading studentClientId.
        m_myStudentQuestion = event.question;
        return true;
    }
    if (!event.studentClientId)
        return false;
    m_studentQuestions.insert(*event.studentClientId, event.question);
    return true;
}

bool QuestionsSlice::apply(const StudentQuestionClosed &event)
{
    if (!isTeacher()) {
        m_myStudentQuestion.reset();
        return true;
    }
    // True only if an entry was really removed, so closing the same student's question twice
    // reports a change once.
    return event.studentClientId && m_studentQuestions.remove(*event.studentClientId) > 0;
}

// The commands rely on the room event that follows.

QCoro::Task<> QuestionsSlice::displayQuestion(QString itemId)
{
    co_await roomApi().displayQuestion(itemId);
}

QCoro::Task<> QuestionsSlice::assignQuestionToStudent(QString itemId, QString studentClientId)
{
    co_await roomApi().assignQuestion(itemId, studentClientId);
}

QCoro::Task<> QuestionsSlice::assignQuestionBatch(QString itemId, QStringList studentClientIds)
{
    if (studentClientIds.isEmpty())
        co_return;
    co_await roomApi().assignQuestionBatch(itemId, studentClientIds);
}

QuestionAudience QuestionsSlice::questionAudience(const QuestionTargets &targets) const
{
    // Multi-select without batch support falls through: with three students selected on a level 2
    // server and toFocusedStudent false, the question goes to the room.
    if (targets.multiSelect && supportsBatchQuestion())
        return QuestionAudience::selectedStudents;
    return targets.toFocusedStudent ? QuestionAudience::focusedStudent : QuestionAudience::room;
}

QCoro::Task<QuestionPushed> QuestionsSlice::pushQuestion(QString itemId, QuestionTargets targets)
{
    const QuestionAudience audience = questionAudience(targets);
    switch (audience) {
    case QuestionAudience::selectedStudents: {
        QStringList students = targets.selectedStudentIds.values();
        // QSet has no defined order; sorting gives the same selection the same request each time.
        students.sort();
        co_await assignQuestionBatch(itemId, students);
        co_return QuestionPushed{audience, students.size()};
    }
    case QuestionAudience::focusedStudent: {
        // Stops here rather than falling back to the room, which would show everyone a question
        // meant for one student.
        if (!targets.focusedStudentClientId)
            co_return QuestionPushed{audience, 0};
        co_await assignQuestionToStudent(itemId, *targets.focusedStudentClientId);
        co_return QuestionPushed{audience, 1};
    }
    case QuestionAudience::room:
        break;
    }
    co_await displayQuestion(itemId);
    // The count is 0 for the room as well, so a caller must read the audience before taking 0 to
    // mean that nobody was reached.
    co_return QuestionPushed{audience, 0};
}

QCoro::Task<> QuestionsSlice::closeQuestion()
{
    co_await roomApi().closeQuestion();
}
