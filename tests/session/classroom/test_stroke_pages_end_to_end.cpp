// The stroke pages end to end: real classroom controllers of a teacher and a
// student on a real sorvaly-server draw, undo, redo, clear and collaborate on
// their canvases, and every canvas ends up showing the same records.
#include "classroom_test_rig.h"
#include "tagged_strokes.h"

#include "session/whiteboard/student_answer_whiteboard_session.h"
#include "session/whiteboard/whiteboard_session.h"
#include "support/await_task.h"
#include "wire/strokes/drawing_content_codec.h"

#include <QTest>

#include <algorithm>

namespace {

constexpr int kWait = 10000;

// The visible strokes as the codec writes them, sorted (see visibleTags).
QList<QByteArray> contentTexts(const DrawingController &canvas)
{
    QList<QByteArray> texts;
    for (const PaintContentPtr &element : canvas.visibleElements())
        texts.append(paintContentToJson(*element));
    std::ranges::sort(texts);
    return texts;
}

// The records the teacher holds for a student's answer page, written as the
// canvas would write them, in page order.
QList<QByteArray> cachedAnswerTexts(const ClassroomSessionController &teacher, const QString &student)
{
    QList<QByteArray> texts;
    for (const PaintContentPtr &element :
         paintContentsFromJsonList(teacher.boards().answerCache()->strokesForPage(student, 0)))
        texts.append(paintContentToJson(*element));
    return texts;
}

QList<QByteArray> answerTexts(const DrawingController &canvas)
{
    QList<QByteArray> texts;
    for (const PaintContentPtr &element : canvas.visibleElements())
        texts.append(paintContentToJson(*element));
    return texts;
}

// Waits until both members hold their room_joined state, so a later
// initial page cannot overwrite what the test draws.
bool bothJoined(const ConnectedPair &pair)
{
    return QTest::qWaitFor(
        [&] {
            return pair.student->members().memberDisplayNames().contains(pair.studentArgs.clientId())
                && pair.teacher->members().studentMembers().size() == 1;
        },
        kWait);
}

} // namespace

class TestStrokePagesEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Teacher and a collaborating student on the lecture board; a student who
    // joins at the end gets the same page.
    void lectureBoardConverges()
    {
        ClassroomRig rig;
        QVERIFY(rig.start());
        const ConnectedPair pair = rig.openTeacherAndStudent();
        QVERIFY(bothJoined(pair));
        DrawingController &teacher = *pair.teacher->boards().whiteboardSession()->controller();
        DrawingController &student = *pair.student->boards().whiteboardSession()->controller();
        const auto bothShow = [&](const QList<int> &expected) {
            if (QTest::qWaitFor([&] { return visibleTags(teacher) == expected && visibleTags(student) == expected; },
                                kWait))
                return true;
            qWarning() << "teacher" << visibleTags(teacher) << "student" << visibleTags(student);
            return false;
        };

        // The teacher draws before the student may write: the student's
        // first stroke must not publish the teacher's again as its own.
        drawTagged(teacher, 10);
        QVERIFY(bothShow({10}));
        awaitTask(pair.teacher->boards().setCollaboration(true));
        QTRY_VERIFY_WITH_TIMEOUT(pair.student->boards().whiteboardSession()->canDrawOnBoard(), kWait);

        drawTagged(student, 20);
        QVERIFY(bothShow({10, 20}));

        // Each writer undoes and redoes its own strokes before a remote
        // repaint rebuilds its history.
        drawTagged(teacher, 30);
        drawTagged(teacher, 40);
        teacher.undo();
        QVERIFY(bothShow({10, 20, 30}));

        drawTagged(student, 50);
        drawTagged(student, 60);
        student.undo();
        student.undo();
        student.redo();
        QVERIFY(bothShow({10, 20, 30, 50}));

        // The teacher's clear empties the page for everybody.
        teacher.clear();
        QVERIFY(bothShow({}));
        QCOMPARE(student.historyLength(), 0);

        drawTagged(student, 70);
        QVERIFY(bothShow({70}));
        drawTagged(teacher, 80);
        QVERIFY(bothShow({70, 80}));
        QCOMPARE(contentTexts(teacher), contentTexts(student));
        QCOMPARE(contentTexts(teacher).size(), 2);

        const auto late = rig.open(rig.joinStudent(pair.teacherArgs));
        const DrawingController &lateCanvas = *late->boards().whiteboardSession()->controller();
        QTRY_COMPARE_WITH_TIMEOUT(visibleTags(lateCanvas), (QList<int>{70, 80}), kWait);
        QCOMPARE(contentTexts(lateCanvas), contentTexts(teacher));
    }

    // The student's answer board as the teacher's client holds it: drawing,
    // undo and the teacher's clear through the server.
    void answerBoardSeenByTheTeacher()
    {
        ClassroomRig rig;
        QVERIFY(rig.start());
        const ConnectedPair pair = rig.openTeacherAndStudent();
        QVERIFY(bothJoined(pair));
        const QString studentId = pair.studentArgs.clientId();
        DrawingController &answer = *pair.student->boards().answerSession()->controller();
        const auto teacherSeesTheCanvas = [&](qsizetype strokes) {
            return QTest::qWaitFor(
                [&] {
                    return answerTexts(answer).size() == strokes
                        && cachedAnswerTexts(*pair.teacher, studentId) == answerTexts(answer);
                },
                kWait);
        };

        drawTagged(answer, 10);
        drawTagged(answer, 20);
        answer.undo();
        answer.redo();
        answer.undo();
        QVERIFY(teacherSeesTheCanvas(1));
        drawTagged(answer, 30);
        QVERIFY(teacherSeesTheCanvas(2));

        awaitTask(pair.teacher->boards().clearStudentWhiteboard(studentId));
        QVERIFY(teacherSeesTheCanvas(0));
        QCOMPARE(answer.historyLength(), 0);

        drawTagged(answer, 40);
        QVERIFY(teacherSeesTheCanvas(1));
        QCOMPARE(std::get<SimpleLine>(*answer.visibleElements().front()).points.front().x(), 40.0);
    }
};

QTEST_MAIN(TestStrokePagesEndToEnd)
#include "test_stroke_pages_end_to_end.moc"
