/*
 * Exercises the lesson commands (renaming, focus, questions, scores) against a real database
 * rather than mocks. Each test builds its own room, calls the service, and then reads the stored
 * state back through the service or the room repository, so a check covers what was written and
 * not just what was returned. Expected refusals are turned into values and compared by reason,
 * usually followed by a check that nothing was stored. Time comes from a number in the fixture
 * that moves only when a test adds to it, which makes timestamps and ordering exact.
 */
#include "lessons/lesson_repository.h"
#include "lessons/lesson_service.h"
#include "questions/question_bank.h"
#include "rooms/room_repository.h"
#include "rooms/room_service.h"
#include "storage/database.h"
#include "support/test_database.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace server;

namespace {

// Both ids have to exist in the built-in bank: tests display and assign them, and dereference
// their snapshots without a check.
const QString kItem = QStringLiteral("math-001");
const QString kOtherItem = QStringLiteral("physics-001");

// A room with a bound teacher and two students, over a fresh database and
// the built-in question bank, with a clock the test moves.
struct Fixture
{
    // Both services get a clock that reads the fixture's own number through this, so a later
    // change to it is seen by the next command. The lambdas hold the fixture's address, so a
    // copied or moved fixture would keep reading the old object's clock.
    Fixture()
        : database(DatabaseLocation::fromOption(testDatabase.connection(),
                                                directory.filePath(QStringLiteral("lessons.sqlite"))))
        , roomRepository(database)
        , lessonRepository(database)
        , rooms(roomRepository, RoomSettings(), [this] { return now; })
        , lessons(rooms, roomRepository, lessonRepository, bank, [this] { return now; })
    {
        const CreatedRoom created = rooms.createRoom();
        roomId = created.roomId;
        // The last argument but two is the part of wsPath after its final slash: a path ending in
        // "/abc" would give "abc". Admitting teacherId with it binds the teacher, which the tests
        // need before they can rename that member.
        rooms.admitToChannel(roomId, created.wsPath.section(QLatin1Char('/'), -1), teacherId, WhiteboardRole::teacher);
        first = rooms.joinRoom(created.code, QStringLiteral("张三")).clientId;
        second = rooms.joinRoom(created.code, QStringLiteral("李四")).clientId;
    }

    // Reads the record again on each call, so a test sees the stored state after a command. The
    // room must exist, since the result is dereferenced unchecked.
    RoomRecord room() const { return *roomRepository.findRoom(roomId); }
    QString studentName(const QString &clientId) const
    {
        for (const MemberRecord &student : roomRepository.listStudents(roomId)) {
            if (student.clientId == clientId)
                return student.displayName;
        }
        // An id that is not among the room's students gives an empty name, which cannot be
        // mistaken for either name used at joining.
        return QString();
    }

    // Members are built in this order and destroyed in reverse. The directory therefore exists
    // before the database opens a file in it and outlasts that database, and the clock, bank and
    // repositories are ready before the services that are given them.
    QTemporaryDir directory;
    // In milliseconds. It stands still between commands, so calls made in a row share one
    // timestamp.
    qint64 now = 1'700'000'000'000;
    TestDatabase testDatabase;
    Database database;
    RoomRepository roomRepository;
    LessonRepository lessonRepository;
    QuestionBank bank;
    RoomService rooms;
    LessonService lessons;
    QString roomId;
    QString teacherId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString first;
    QString second;
};

// The reason the action was refused for, or nothing when it succeeded.
std::optional<LessonRefusal::Reason> refusalOf(const std::function<void()> &action)
{
    // An exception of another type passes through to the caller, so an unexpected failure is not
    // mistaken for a refusal or a success.
    try {
        action();
    } catch (const LessonRefusal &refusal) {
        return refusal.reason();
    }
    return std::nullopt;
}

// Data tables hold plain strings while the service works with optionals; this maps an empty cell
// to "no value" so that the two can be compared.
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Writes each score as student/item=score, for example "abc/math-001=95", and keeps the order of
// the list, so a single comparison checks contents and order together.
QStringList scoreKeys(const QList<ScoreRecord> &scores)
{
    QStringList keys;
    for (const ScoreRecord &score : scores)
        keys.append(QStringLiteral("%1/%2=%3").arg(score.studentClientId, score.itemId).arg(score.score));
    return keys;
}

} // namespace

class TestLessonService : public QObject
{
    Q_OBJECT

private slots:
    void renameStoresTheCleanedNameOrRefusesAnEmptyOne_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored"); // empty: refused

        QTest::newRow("trimmed") << QStringLiteral("  王五 ") << QStringLiteral("王五");
        // Both the override U+202E and the U+202C that ends it are dropped, leaving the three
        // letters between them.
        QTest::newRow("bidi override removed") << QStringLiteral("\u202Eabc\u202C") << QStringLiteral("abc");
        QTest::newRow("control characters removed") << QStringLiteral("a\nb\tc\u0007") << QStringLiteral("abc");
        QTest::newRow("cut to 32 characters") << QString(40, QLatin1Char('x')) << QString(32, QLatin1Char('x'));
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
        // Once the two invisible characters are gone only a space is left, and trimming that
        // leaves an empty name, so the row expects a refusal.
        QTest::newRow("nothing left after removal") << QStringLiteral("\u202E\u0007 ") << QString();
    }

    void renameStoresTheCleanedNameOrRefusesAnEmptyOne()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        Fixture fixture;
        // Each row runs for a student and for the teacher, because their names are read from
        // different places: the student list and the room record.
        for (const QString &member : {fixture.first, fixture.teacherId}) {
            if (stored.isEmpty()) {
                QCOMPARE(refusalOf([&] { fixture.lessons.renameMember(fixture.roomId, member, given); }),
                         std::optional(LessonRefusal::Reason::emptyDisplayName));
            } else {
                QCOMPARE(fixture.lessons.renameMember(fixture.roomId, member, given), stored);
            }
        }
        const std::optional<QString> teacherName = fixture.room().teacherDisplayName;
        // A refused rename must leave the old name alone. The student keeps the one given at
        // joining, and the teacher, who has not been named yet, still has none.
        QCOMPARE(fixture.studentName(fixture.first), stored.isEmpty() ? QStringLiteral("张三") : stored);
        QCOMPARE(teacherName, textOrNone(stored));
        // The other student was never renamed, so a change here would mean the update reached too
        // many rows.
        QCOMPARE(fixture.studentName(fixture.second), QStringLiteral("李四"));
    }

    void commandsNameOnlyMembersOfTheRoom()
    {
        Fixture fixture;
        Fixture other;
        // A genuine student id, but from another fixture's room, so the refusals below depend on
        // membership and not on a malformed id.
        const QString stranger = other.first;
        LessonService &lessons = fixture.lessons;
        const QString &roomId = fixture.roomId;
        QCOMPARE(refusalOf([&] { lessons.renameMember(roomId, stranger, QStringLiteral("x")); }),
                 std::optional(LessonRefusal::Reason::unknownMember));
        // Another room's teacher is nobody here.
        QCOMPARE(refusalOf([&] { lessons.renameMember(roomId, other.teacherId, QStringLiteral("x")); }),
                 std::optional(LessonRefusal::Reason::unknownMember));
        QCOMPARE(refusalOf([&] { lessons.setFocus(roomId, stranger); }),
                 std::optional(LessonRefusal::Reason::unknownStudent));
        // Focus is for students: even this room's own teacher is refused, and as an unknown
        // student rather than an unknown member.
        QCOMPARE(refusalOf([&] { lessons.setFocus(roomId, fixture.teacherId); }),
                 std::optional(LessonRefusal::Reason::unknownStudent));
        QCOMPARE(refusalOf([&] {
                     lessons.submitScore(roomId, {stranger, kItem, 90, {}});
                 }),
                 std::optional(LessonRefusal::Reason::unknownStudent));
        // The refused commands must have left neither a focus nor a score behind.
        QVERIFY(!fixture.room().focusedStudentClientId);
        QVERIFY(lessons.scores(roomId).isEmpty());

        lessons.setFocus(roomId, fixture.second);
        QCOMPARE(fixture.room().focusedStudentClientId, std::optional(fixture.second));
        // Passing no student clears the focus.
        lessons.setFocus(roomId, std::nullopt);
        QVERIFY(!fixture.room().focusedStudentClientId);
    }

    void questionForTheRoomIsStoredAndHiddenOnClose()
    {
        Fixture fixture;
        LessonService &lessons = fixture.lessons;
        QCOMPARE(refusalOf([&] { lessons.displayQuestion(fixture.roomId, QStringLiteral("no-such-item")); }),
                 std::optional(LessonRefusal::Reason::unknownItem));
        // An empty id is refused as invalid, while a well-formed one that the bank lacks is
        // refused as unknown.
        QCOMPARE(refusalOf([&] { lessons.displayQuestion(fixture.roomId, QString()); }),
                 std::optional(LessonRefusal::Reason::invalidItemId));
        QVERIFY(!lessons.currentQuestion(fixture.roomId));

        const RoomQuestion shown = lessons.displayQuestion(fixture.roomId, kItem);
        QCOMPARE(shown.snapshotJson, *fixture.bank.snapshotJson(kItem));
        // Closing hides the question but keeps its record, so the item can still be read
        // afterwards with isVisible false. Displaying another item then replaces it and makes it
        // visible again.
        lessons.closeQuestion(fixture.roomId);
        const std::optional<RoomQuestion> stored = lessons.currentQuestion(fixture.roomId);
        QVERIFY(stored);
        QCOMPARE(stored->itemId, kItem);
        QVERIFY(!stored->isVisible);
        QCOMPARE(lessons.displayQuestion(fixture.roomId, kOtherItem).itemId, kOtherItem);
        QVERIFY(lessons.currentQuestion(fixture.roomId)->isVisible);
    }

    void assignmentReachesEveryListedStudentOrNone()
    {
        Fixture fixture;
        Fixture other;
        LessonService &lessons = fixture.lessons;
        const QString &roomId = fixture.roomId;
        QCOMPARE(refusalOf([&] {
                     // One listed student belongs here and one does not. The whole call is
                     // refused, and the empty list checked below shows that the valid student was
                     // not assigned anything either.
                     lessons.assignQuestion(roomId, {fixture.first, other.first}, kItem);
                 }),
                 std::optional(LessonRefusal::Reason::unknownStudent));
        QCOMPARE(refusalOf([&] { lessons.assignQuestion(roomId, {}, kItem); }),
                 std::optional(LessonRefusal::Reason::noStudents));
        QCOMPARE(refusalOf([&] { lessons.assignQuestion(roomId, {fixture.first}, QStringLiteral("no-such-item")); }),
                 std::optional(LessonRefusal::Reason::unknownItem));
        QVERIFY(lessons.lessonState(roomId).studentQuestions.isEmpty());

        // The second student is listed twice but gets one assignment, so three ids give two
        // results.
        const QList<StudentQuestion> assigned = lessons.assignQuestion(
            roomId, {fixture.second, fixture.first, fixture.second}, kItem);
        QCOMPARE(assigned.size(), 2);
        // A later assignment replaces the student's question.
        fixture.now += 1000;
        lessons.assignQuestion(roomId, {fixture.second}, kOtherItem);
        const QList<StudentQuestion> stored = lessons.lessonState(roomId).studentQuestions;
        QCOMPARE(stored.size(), 2);
        // The first student is listed first although the call named the second one before; the
        // checks by index rely on this order.
        QCOMPARE(stored.at(0).studentClientId, fixture.first);
        QCOMPARE(stored.at(0).itemId, kItem);
        QCOMPARE(stored.at(1).studentClientId, fixture.second);
        QCOMPARE(stored.at(1).itemId, kOtherItem);
        QCOMPARE(stored.at(1).snapshotJson, *fixture.bank.snapshotJson(kOtherItem));
    }

    void scoreRules_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("refusal"); // -1: accepted
        QTest::addColumn<QString>("storedComment");

        // Marks an accepted row. It must stay below every Reason value, because scoreRules takes
        // any number from 0 up as an expected refusal.
        const int accepted = -1;
        const int outOfRange = int(LessonRefusal::Reason::scoreOutOfRange);
        const int tooLong = int(LessonRefusal::Reason::commentTooLong);
        QTest::newRow("lowest") << qint64(0) << QString() << accepted << QString();
        QTest::newRow("highest") << qint64(100) << QString() << accepted << QString();
        QTest::newRow("below the range") << qint64(-1) << QString() << outOfRange << QString();
        QTest::newRow("above the range") << qint64(101) << QString() << outOfRange << QString();
        // Starting from qint64(1) makes the addition 64-bit, giving 2147483648 instead of
        // overflowing int. The value does not fit an int, so it checks that the range is tested
        // before any narrowing.
        QTest::newRow("far above the range")
            << qint64(1) + std::numeric_limits<int>::max() << QString() << outOfRange << QString();
        QTest::newRow("comment trimmed") << qint64(80) << QStringLiteral(" 很好 ") << accepted
                                         << QStringLiteral("很好");
        // Unlike a blank name, a blank comment is no reason for refusal; the score is stored
        // without one.
        QTest::newRow("blank comment is none") << qint64(80) << QStringLiteral("  \n") << accepted << QString();
        QTest::newRow("500 characters") << qint64(80) << QString(500, QChar(0x597D)) << accepted
                                        << QString(500, QChar(0x597D));
        // Each emoji takes two UTF-16 units, so this string has size 1000 yet counts as 500
        // characters. The row would be refused if the limit were compared with QString::size().
        QString emoji;
        for (int i = 0; i < 500; ++i)
            emoji += QStringLiteral("😀");
        QTest::newRow("500 characters in surrogate pairs") << qint64(80) << emoji << accepted << emoji;
        QTest::newRow("501 characters") << qint64(80) << QString(501, QLatin1Char('a')) << tooLong << QString();
    }

    void scoreRules()
    {
        QFETCH(qint64, score);
        QFETCH(QString, comment);
        QFETCH(int, refusal);
        QFETCH(QString, storedComment);
        Fixture fixture;
        // An empty cell is submitted as no comment at all, while a cell of blanks goes in as text
        // for the service to trim.
        const ScoreSubmission submission{fixture.first, kItem, score, textOrNone(comment)};
        const std::optional<LessonRefusal::Reason> refused = refusalOf(
            [&] { fixture.lessons.submitScore(fixture.roomId, submission); });
        if (refusal >= 0) {
            QCOMPARE(refused, std::optional(LessonRefusal::Reason(refusal)));
            QVERIFY(fixture.lessons.scores(fixture.roomId).isEmpty());
            return;
        }
        QVERIFY(!refused);
        const QList<ScoreRecord> stored = fixture.lessons.scores(fixture.roomId);
        QCOMPARE(stored.size(), 1);
        // Narrowing is harmless here, as accepted rows lie between 0 and 100.
        QCOMPARE(stored.front().score, int(score));
        QCOMPARE(stored.front().comment, textOrNone(storedComment));
    }

    void scoresAreKeptPerStudentAndItemInScoringOrder()
    {
        Fixture fixture;
        LessonService &lessons = fixture.lessons;
        const QString &roomId = fixture.roomId;
        // Not in the bank. Scoring accepts such an id, whereas displaying or assigning one is
        // refused.
        const QString unknownItem = QStringLiteral("retired-item");
        lessons.submitScore(roomId, {fixture.first, kItem, 60, QStringLiteral("再想想")});
        lessons.submitScore(roomId, {fixture.second, kItem, 70, {}});
        // Same millisecond: insertion order decides.
        lessons.submitScore(roomId, {fixture.first, unknownItem, 75, {}});
        fixture.now += 5000;
        // Scores the first student's first item again, now five seconds later: 95 takes the place
        // of 60 and moves behind the two scores made in between. Four submissions thus leave three
        // records, in the order 70, 75, 95.
        const ScoreRecord replaced = lessons.submitScore(roomId, {fixture.first, kItem, 95, {}});

        QCOMPARE(replaced.scoredAt, fixture.now);
        QCOMPARE(replaced.stemPreview, fixture.bank.stemPreview(kItem));
        // The comparison above would also hold if both previews were missing, so this makes sure
        // there is one.
        QVERIFY(replaced.stemPreview && !replaced.stemPreview->isEmpty());
        // The new score came without a comment, and the earlier one must not survive the
        // replacement.
        QVERIFY(!replaced.comment);
        const QList<ScoreRecord> stored = lessons.scores(roomId);
        QCOMPARE(scoreKeys(stored),
                 (QStringList{
                     QStringLiteral("%1/%2=70").arg(fixture.second, kItem),
                     QStringLiteral("%1/%2=75").arg(fixture.first, unknownItem),
                     QStringLiteral("%1/%2=95").arg(fixture.first, kItem),
                 }));
        // An item no longer in the bank is still scored, without a preview.
        QVERIFY(!stored.at(1).stemPreview);
        QCOMPARE(lessons.lessonState(roomId).scores.size(), 3);
    }

    void endedRoomTakesNoCommandsButKeepsItsScores()
    {
        Fixture fixture;
        LessonService &lessons = fixture.lessons;
        const QString &roomId = fixture.roomId;
        lessons.submitScore(roomId, {fixture.first, kItem, 88, {}});
        fixture.rooms.endRoom(roomId);

        // Kept as a list of calls so that each command is tried by itself; one being refused does
        // not stop the next from running.
        const std::function<void()> commands[] = {
            [&] { lessons.setFocus(roomId, fixture.first); },
            [&] { lessons.renameMember(roomId, fixture.first, QStringLiteral("x")); },
            [&] { lessons.displayQuestion(roomId, kItem); },
            [&] { lessons.closeQuestion(roomId); },
            [&] { lessons.assignQuestion(roomId, {fixture.first}, kItem); },
            [&] {
                lessons.submitScore(roomId, {fixture.first, kItem, 10, {}});
            },
        };
        for (const std::function<void()> &command : commands) {
            try {
                command();
                // Reached only when the command did not throw. QFAIL records the failure and
                // returns from the test.
                QFAIL("an ended room took a command");
            } catch (const RoomRefusal &refusal) {
                // An ended room is refused as not found, with a RoomRefusal. That is why this loop
                // has its own catch instead of using refusalOf, which handles LessonRefusal.
                QCOMPARE(refusal.reason(), RoomRefusal::Reason::roomNotFound);
            }
        }
        // Scores can still be read after the end, and the 88 shows that the late submission of 10
        // did not replace it.
        QCOMPARE(scoreKeys(lessons.scores(roomId)), QStringList{QStringLiteral("%1/%2=88").arg(fixture.first, kItem)});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLessonService)
#include "test_lesson_service.moc"
